/*
 * Turns field-matching and decimation debug output into per-frame tables. Debug lines arrive as
 * vectors of strings; the output files are read with readLines. Fields are picked by token index,
 * and numbers go through strict parsers that throw std::runtime_error on any malformed text. The
 * Telecide, TFM and Decimate parsers allow frames up to 24 past frameCount and then cut the tables
 * back to frameCount; TDecimate allows none past the end.
 */
#include "collector_parsers.h"

#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace fieldmatch_test {

namespace {
// Accepts one leading '+', which from_chars does not take, and requires the whole text to be
// consumed: "", "+" and "12a" all throw.
int toInt(const std::string& text)
{
    int v = 0;
    const char* b = text.data();
    const char* e = b + text.size();
    if (b != e && *b == '+') ++b;
    auto [p, ec] = std::from_chars(b, e, v);
    if (text.empty() || ec != std::errc() || p != e) throw std::runtime_error("'" + text + "' is not a valid integer value");
    return v;
}

// On failure v keeps its old value, because the throw happens before the assignment.
bool isInt(const std::string& text, int& v)
{
    try {
        v = toInt(text);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Unlike toInt, a leading '+' is rejected; trailing characters also throw.
double toNumber(const std::string& text)
{
    double v = 0;
    auto [p, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || ec != std::errc() || p != text.data() + text.size())
        throw std::runtime_error("'" + text + "' is not a valid floating point value");
    return v;
}

int roundHalfEven(double v)
{
    double r = std::nearbyint(v); // default rounding mode: halves to even
    // Values outside int range throw rather than wrap; 2.5 rounds to 2 and 3.5 to 4.
    if (r > 2147483647.0 || r < -2147483648.0) throw std::runtime_error("metric out of range");
    return int(r);
}

bool contains(const std::string& s, const char* what) { return s.find(what) != std::string::npos; }
} // namespace

// Runs of delimiters count as one separator and leading ones are skipped: token(" a  b", 1) is
// "b". An index past the last token, or a negative index, gives "".
std::string token(std::string_view text, int index, std::string_view delimiters)
{
    size_t pos = 0;
    for (int k = 0;; ++k) {
        size_t start = text.find_first_not_of(delimiters, pos);
        if (start == std::string_view::npos) return {};
        size_t end = text.find_first_of(delimiters, start);
        if (end == std::string_view::npos) end = text.size();
        if (k == index) return std::string(text.substr(start, end - start));
        pos = end;
    }
}

std::vector<std::string> readLines(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot open " + path);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        // Removing a trailing CR makes CRLF files give the same lines as LF files.
        if (!line.empty() && line.back() == '\r') line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

FieldMatchData parseTelecideLog(const std::vector<std::string>& lines, int frameCount, bool post)
{
    const size_t table = size_t(frameCount + 25);
    FieldMatchData d;
    d.match.assign(table, 0);
    d.metrics.assign(table, {});
    d.postprocess.assign(table, false);
    for (const std::string& line : lines) {
        if (!contains(line, "Telecide:")) continue;
        std::string t2 = token(line, 2);
        // Token 2 minus its final character must be the frame number; an empty token makes toInt
        // throw.
        int f = toInt(t2.substr(0, t2.empty() ? 0 : t2.size() - 1));
        if (f < 0 || size_t(f) >= table) throw std::runtime_error("frame out of range");
        if (contains(line, "using")) {
            std::string t4 = token(line, 4);
            // Token 4 sets the match, and any other value leaves the previous one.
            if (t4 == "c]") d.match[size_t(f)] = 1;
            else if (t4 == "n]") d.match[size_t(f)] = 0;
            else if (t4 == "p]") d.match[size_t(f)] = 2;
        } else if (contains(line, "matches")) {
            // Tokens 6, 5 and 4 are stored in reverse into slots 0 to 2, and vmetrics lines do the
            // same for slots 3 to 5.
            d.metrics[size_t(f)][0] = toInt(token(line, 6));
            d.metrics[size_t(f)][1] = toInt(token(line, 5));
            d.metrics[size_t(f)][2] = toInt(token(line, 4));
        } else if (contains(line, "vmetrics")) {
            d.metrics[size_t(f)][3] = toInt(token(line, 6));
            d.metrics[size_t(f)][4] = toInt(token(line, 5));
            d.metrics[size_t(f)][5] = toInt(token(line, 4));
        }
        // Every Telecide line for a frame overwrites this flag, so the last such line decides.
        d.postprocess[size_t(f)] = post && contains(line, "interlaced");
    }
    d.match.resize(size_t(frameCount));
    d.metrics.resize(size_t(frameCount));
    d.postprocess.resize(size_t(frameCount));
    return d;
}

FieldMatchData parseTfmOutput(const std::string& path, int frameCount, bool differentField, int pp)
{
    const size_t table = size_t(frameCount + 25);
    FieldMatchData d;
    d.match.assign(table, 0);
    d.metrics.assign(table, {});
    d.postprocess.assign(table, false);
    for (const std::string& line : readLines(path)) {
        if (line.empty()) continue;
        int f = -1;
        // Lines whose first token is not a non-negative integer, such as headers, are skipped.
        if (!isInt(token(line, 0), f) || f < 0) continue;
        if (size_t(f) >= table) throw std::runtime_error("frame out of range");
        char m = token(line, 1).empty() ? ' ' : token(line, 1)[0];
        if (m == 'p' || m == 'b') d.match[size_t(f)] = 2;
        else if (m == 'c' || m == 'h' || m == 'l') d.match[size_t(f)] = 1;
        else if (m == 'n' || m == 'u') d.match[size_t(f)] = 0;
        else throw std::runtime_error(std::string("'") + m + "' is an unknown match");
        // When a tenth token exists, every metric sits one place further on.
        int k = token(line, 9).empty() ? 9 : 10;
        const char* delims = " \r\n()";
        int b = toInt(token(line, k - 4, delims));
        int a = toInt(token(line, differentField ? k - 3 : k - 1, delims));
        // With nine tokens and the same field, b is token 5, a is token 8 and c is token 4; only
        // the vmetrics slots are filled.
        int c = toInt(token(line, differentField ? k - 2 : k - 5, delims));
        d.metrics[size_t(f)] = {0, 0, 0, a, b, c};
        // Post-processing is recorded only when pp is positive and token 2 is exactly "+".
        d.postprocess[size_t(f)] = pp > 0 && token(line, 2) == "+";
    }
    d.match.resize(size_t(frameCount));
    d.metrics.resize(size_t(frameCount));
    d.postprocess.resize(size_t(frameCount));
    return d;
}

std::vector<int> parseDecimateLog(const std::vector<std::string>& lines, int frameCount)
{
    std::vector<int> metrics(size_t(frameCount + 25), 0);
    for (const std::string& line : lines) {
        if (line.rfind("Decimate:", 0) != 0) continue;
        std::string t1 = token(line, 1);
        int f = -1;
        if (t1.empty() || !isInt(t1.substr(0, t1.size() - 1), f) || f < 0) continue;
        std::string t2 = token(line, 2);
        int asInt = 0;
        // An integer other than -1 in token 2 skips the line; -1 and decimal values are read as
        // numbers.
        if (isInt(t2, asInt) && asInt != -1) continue;
        if (size_t(f) >= metrics.size()) throw std::runtime_error("frame out of range");
        // Percent times 100, rounded: "12.34" gives 1234.
        metrics[size_t(f)] = roundHalfEven(toNumber(t2) * 100.0);
    }
    metrics.resize(size_t(frameCount));
    return metrics;
}

std::vector<int> parseTDecimateOutput(const std::string& path, int frameCount)
{
    std::vector<int> metrics(size_t(frameCount), 0);
    for (const std::string& line : readLines(path)) {
        if (line.empty()) continue;
        int f = -1;
        if (!isInt(token(line, 0), f) || f < 0) continue;
        int value = toInt(token(line, 1));
        // Token 2 must parse as an integer even though its value is discarded.
        toInt(token(line, 2));
        // This check runs after the tokens parse, and any frame at or past frameCount throws.
        if (f >= frameCount) throw std::runtime_error("frame out of range");
        metrics[size_t(f)] = value;
    }
    return metrics;
}

} // namespace fieldmatch_test
