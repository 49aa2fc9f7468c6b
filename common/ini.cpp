/*
 * Parses INI text into two forms: a read-only IniDocument of string views and an editable IniFile
 * of owned strings, plus the number parsing and formatting both use. IniDocument keeps the whole
 * text behind a pointer, cuts it into kept lines and groups them under lower-cased section names.
 * Its readers find a section, take the first matching NAME=VALUE line and convert it. IniFile is
 * built by copying a document, edited through obtain and writeString, and turned back into text by
 * toText for save. Numeric readers on both return the fallback when a key is missing or does not
 * parse.
 */
#include "common/ini.h"

#include "common/text_file.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <sys/stat.h>

namespace vshared {

namespace {

// Folds only ASCII A to Z; every other byte, including bytes of UTF-8 sequences, passes unchanged.
char lowerAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
}

std::string lowerCopy(std::string_view text)
{
    std::string out(text);
    for (char& c : out) c = lowerAscii(c);
    return out;
}

std::string_view trimSpaces(std::string_view text)
{
    return trimBlanks(text);
}

// A kept line: trimmed, not empty, not a comment. Empty view when dropped.
bool keptLine(std::string_view raw, std::string_view& line)
{
    // Trimming comes first, so a ";" after leading blanks still marks a comment.
    line = trimBlanks(raw);
    return !line.empty() && line.front() != ';';
}

bool sectionHeader(std::string_view line, std::string_view& name)
{
    // "[]" still counts as a header with an empty name, while "[a" is no header and becomes an
    // ordinary line of the current section.
    if (line.size() < 2 || line.front() != '[' || line.back() != ']') return false;
    name = trimBlanks(line.substr(1, line.size() - 2));
    return true;
}

} // namespace

bool equalsIgnoreCase(std::string_view a, std::string_view b)
{
    // Strings of different length never match; equal-length strings compare byte by byte after
    // ASCII folding only.
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    return true;
}

std::optional<int32_t> parseInteger(std::string_view text)
{
    // Short plain decimal numbers, the common case, directly.
    if (!text.empty() && text.size() <= 9) {
        // Nine characters hold at most nine digits, so value stays below 10^9 and cannot overflow.
        // For example, "-42" starts at i = 1, builds 42 and returns -42. "0x1F" stops at 'x' short
        // of the end and falls through.
        size_t i = text[0] == '-' ? 1 : 0;
        // A lone "-" fails this test; the slow path strips the sign, finds nothing left and
        // returns nothing.
        if (i < text.size()) {
            int32_t value = 0;
            for (; i < text.size(); ++i) {
                char c = text[i];
                if (c < '0' || c > '9') break;
                value = value * 10 + (c - '0');
            }
            if (i == text.size()) return text[0] == '-' ? -value : value;
        }
    }
    bool negative = false;
    if (!text.empty() && text.front() == '-') {
        negative = true;
        text.remove_prefix(1);
    }
    int base = 10;
    if (!text.empty() && text.front() == '$') {
        base = 16;
        text.remove_prefix(1);
    } else if (text.size() >= 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        text.remove_prefix(2);
    }
    if (text.empty()) return std::nullopt;
    // This check rejects blanks, signs and a second "-" before from_chars sees them, so "--5"
    // leaves "-5" and fails here.
    for (char c : text) {
        bool digit = (c >= '0' && c <= '9') || (base == 16 && ((c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F')));
        if (!digit) return std::nullopt;
    }
    uint64_t magnitude = 0;
    // Values too large for 64 bits come back as an error and also give nothing.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), magnitude, base);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    if (base == 16) {
        // Hexadecimal values fill the 32 bits, as $FFFFFFFF = -1.
        if (magnitude > 0xFFFFFFFFull) return std::nullopt;
        uint32_t bits = uint32_t(magnitude);
        // A minus negates the 32-bit pattern, so "-$1" becomes 0xFFFFFFFF and is read as -1.
        if (negative) bits = uint32_t(0u - bits);
        return int32_t(bits);
    }
    if (negative) {
        // The negative limit is one larger than the positive one: "-2147483648" gives INT32_MIN,
        // while "2147483648" gives nothing.
        if (magnitude > 2147483648ull) return std::nullopt;
        return int32_t(-int64_t(magnitude));
    }
    if (magnitude > 2147483647ull) return std::nullopt;
    return int32_t(magnitude);
}

std::optional<double> parseFloat(std::string_view text)
{
    if (text.empty()) return std::nullopt;
    // The character filter shuts out blanks, "inf", "nan" and hexadecimal forms before from_chars
    // runs.
    for (char c : text) {
        bool allowed = (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E';
        if (!allowed) return std::nullopt;
    }
    // "+1.5" passes the filter and is rejected here.
    if (text.front() == '+') return std::nullopt;
    double value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
    return value;
}

std::string formatFloat(double value)
{
    // NaN and infinities are handled before to_chars, whose text for them has no exponent for the
    // split below.
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
    // -0.0 compares equal to zero, so it becomes "0" rather than "-0".
    if (value == 0) return "0";
    char buffer[64];
    // Fourteen digits after the point give 15 significant digits. For example, 1500 becomes
    // 1.50000000000000e+03, and dropping the point and trailing zeros leaves digits "15" with
    // exponent 3.
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific, 14);
    std::string_view text(buffer, size_t(result.ptr - buffer));
    bool negative = text.front() == '-';
    if (negative) text.remove_prefix(1);
    size_t ePos = text.find('e');
    std::string digits;
    for (char c : text.substr(0, ePos))
        if (c != '.') digits += c;
    int exponent = 0;
    std::string_view expText = text.substr(ePos + 1);
    if (!expText.empty() && expText.front() == '+') expText.remove_prefix(1);
    std::from_chars(expText.data(), expText.data() + expText.size(), exponent);
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

    std::string out = negative ? "-" : "";
    // Very small or large values take mantissa and E form: 1e-6 has digits "1" and exponent -6,
    // giving "1E-6". to_string writes no "+", so 1e20 gives "1E20".
    if (exponent < -5 || exponent >= 15) {
        out += digits[0];
        if (digits.size() > 1) {
            out += '.';
            out.append(digits, 1);
        }
        out += 'E';
        out += std::to_string(exponent);
    } else if (exponent < 0) {
        out += "0.";
        out.append(size_t(-exponent - 1), '0');
        out += digits;
    } else {
        // The first exponent+1 digits form the integer part. 1500 pads "15" with two zeros, and
        // 29.97002997003 has exponent 1, so "29" precedes the point.
        size_t integerDigits = size_t(exponent) + 1;
        if (digits.size() <= integerDigits) {
            out += digits;
            out.append(integerDigits - digits.size(), '0');
        } else {
            out.append(digits, 0, integerDigits);
            out += '.';
            out.append(digits, integerDigits);
        }
    }
    return out;
}

bool splitKeyValue(std::string_view line, std::string_view& key, std::string_view& value)
{
    // Only the first "=" splits, so a value may itself hold "="; "=x" gives an empty key. The
    // outer blanks were already removed by trimming the kept line.
    size_t equals = line.find('=');
    if (equals == std::string_view::npos) return false;
    key = line.substr(0, equals);
    while (!key.empty() && (key.back() == ' ' || key.back() == '\t')) key.remove_suffix(1);
    value = line.substr(equals + 1);
    while (!value.empty() && (value.front() == ' ' || value.front() == '\t')) value.remove_prefix(1);
    return true;
}

// ---- IniDocument ----

IniDocument::IniDocument() : text_(std::make_unique<std::string>()) {}

IniDocument IniDocument::fromText(std::string utf8Text)
{
    IniDocument doc;
    // The string sits behind a unique_ptr so its characters keep one address when the document is
    // moved or returned. Every line view in sections_ points into it.
    doc.text_ = std::make_unique<std::string>(std::move(utf8Text));
    Section* current = nullptr;
    const std::string& text = *doc.text_;
    const char* data = text.data();
    const size_t size = text.size();
    size_t start = 0;
    while (start < size) {
        // The next line end: CR LF, LF or a lone CR.
        size_t end = start;
        // A byte above CR cannot end a line, so most bytes cost one comparison; only LF and CR
        // stop the scan.
        while (end < size && (static_cast<unsigned char>(data[end]) > '\r' || (data[end] != '\n' && data[end] != '\r')))
            ++end;
        std::string_view raw(data + start, end - start);
        // A CR LF pair is skipped as one line end. After the last line, start passes size and the
        // loop ends.
        start = end + ((end + 1 < size && data[end] == '\r' && data[end + 1] == '\n') ? 2 : 1);
        std::string_view line;
        if (!keptLine(raw, line)) continue;
        std::string_view name;
        if (sectionHeader(line, name)) {
            // A repeated header such as "[FOO]" after "[Foo]" finds the existing index entry. Its
            // lines then join the first section, which keeps the first spelling.
            std::string lowered = lowerCopy(name);
            auto found = doc.index_.find(lowered);
            if (found == doc.index_.end()) {
                found = doc.index_.emplace(std::move(lowered), doc.sections_.size()).first;
                doc.sections_.push_back(Section{std::string(name), {}});
            }
            // current is taken after push_back, since a push may move the vector's storage; each
            // header refreshes it.
            current = &doc.sections_[found->second];
            continue;
        }
        // Lines before the first header have no section and are dropped.
        if (current) current->lines.push_back(line);
    }
    return doc;
}

IniDocument IniDocument::fromFile(const std::string& path)
{
    return fromText(readTextFile(path));
}

const IniDocument::Section* IniDocument::find(std::string_view section) const
{
    // Requested names are trimmed and lower-cased to match the index keys.
    auto found = index_.find(lowerCopy(trimSpaces(section)));
    return found == index_.end() ? nullptr : &sections_[found->second];
}

bool IniDocument::hasSection(std::string_view section) const
{
    return find(section) != nullptr;
}

const std::vector<std::string_view>& IniDocument::sectionLines(std::string_view section) const
{
    // A static empty vector lets a missing section still return a reference that outlives the
    // call.
    static const std::vector<std::string_view> none;
    const Section* found = find(section);
    return found ? found->lines : none;
}

size_t IniDocument::lineNumber(std::string_view keptLine) const
{
    const std::string& text = *text_;
    if (keptLine.data() < text.data() || keptLine.data() > text.data() + text.size()) return 0;
    const size_t offset = size_t(keptLine.data() - text.data());
    size_t number = 1;
    for (size_t i = 0; i < offset; ++i) {
        if (text[i] == '\n') ++number;
        else if (text[i] == '\r' && (i + 1 >= text.size() || text[i + 1] != '\n')) ++number;
    }
    return number;
}

std::vector<std::string> IniDocument::sectionNames() const
{
    std::vector<std::string> names;
    for (const Section& section : sections_) names.push_back(section.name);
    return names;
}

std::optional<std::string_view> IniDocument::value(std::string_view section, std::string_view key) const
{
    const Section* found = find(section);
    if (!found) return std::nullopt;
    // The first line with the key wins, and lines without "=" are skipped. The view returned
    // points into text_ and lives as long as the document.
    for (std::string_view line : found->lines) {
        std::string_view name, text;
        if (splitKeyValue(line, name, text) && equalsIgnoreCase(name, key)) return text;
    }
    return std::nullopt;
}

std::string IniDocument::readString(std::string_view section, std::string_view key, std::string_view fallback) const
{
    auto text = value(section, key);
    return std::string(text ? *text : fallback);
}

int32_t IniDocument::readInteger(std::string_view section, std::string_view key, int32_t fallback) const
{
    auto text = value(section, key);
    if (!text) return fallback;
    return parseInteger(*text).value_or(fallback);
}

bool IniDocument::readBool(std::string_view section, std::string_view key, bool fallback) const
{
    // The fallback is passed as 1 or 0, so a missing or unparsable value returns it unchanged. Any
    // nonzero integer, such as "-1" or "$FF", reads as true.
    return readInteger(section, key, fallback ? 1 : 0) != 0;
}

double IniDocument::readFloat(std::string_view section, std::string_view key, double fallback) const
{
    auto text = value(section, key);
    if (!text) return fallback;
    return parseFloat(*text).value_or(fallback);
}

// ---- IniFile ----

IniFile IniFile::fromDocument(const IniDocument& document)
{
    IniFile file;
    // The document has already merged repeated sections, so each name yields one Section holding
    // owned copies of its kept lines.
    for (const std::string& name : document.sectionNames()) {
        Section section{name, {}};
        for (std::string_view line : document.sectionLines(name)) section.lines.emplace_back(line);
        file.sections_.push_back(std::move(section));
    }
    return file;
}

IniFile IniFile::fromText(std::string utf8Text)
{
    return fromDocument(IniDocument::fromText(std::move(utf8Text)));
}

IniFile IniFile::load(const std::string& path)
{
    struct stat info {};
    // Only a missing file gives an empty result. An existing file, or any other stat failure, goes
    // on to fromFile.
    if (::stat(path.c_str(), &info) != 0 && errno == ENOENT) return IniFile();
    return fromDocument(IniDocument::fromFile(path));
}

std::string IniFile::toText() const
{
    std::string out;
    for (const Section& section : sections_) {
        // Each section is written as its header, then its lines as stored, then an empty line.
        appendLine(out, "[" + section.name + "]");
        for (const std::string& line : section.lines) appendLine(out, line);
        appendLine(out, "");
    }
    return out;
}

void IniFile::save(const std::string& path) const
{
    writeFileReplacing(path, toText());
}

IniFile::Section* IniFile::find(std::string_view section)
{
    // Unlike IniDocument's lookup, the name here is matched without case but not trimmed.
    for (Section& s : sections_)
        if (equalsIgnoreCase(s.name, section)) return &s;
    return nullptr;
}

const IniFile::Section* IniFile::find(std::string_view section) const
{
    for (const Section& s : sections_)
        if (equalsIgnoreCase(s.name, section)) return &s;
    return nullptr;
}

IniFile::Section& IniFile::obtain(std::string_view section)
{
    if (Section* found = find(section)) return *found;
    // A new section goes to the end. The returned reference points into sections_ and is
    // invalidated when another section is added.
    sections_.push_back(Section{std::string(section), {}});
    return sections_.back();
}

bool IniFile::hasSection(std::string_view section) const
{
    return find(section) != nullptr;
}

std::vector<std::string> IniFile::sectionLines(std::string_view section) const
{
    const Section* found = find(section);
    // Returns a copy, which stays valid across later edits.
    return found ? found->lines : std::vector<std::string>{};
}

void IniFile::setSectionLines(std::string_view section, std::vector<std::string> lines)
{
    // Replaces all lines of the section, creating it at the end when missing.
    obtain(section).lines = std::move(lines);
}

void IniFile::eraseSection(std::string_view section)
{
    // Removes every section whose name matches; nothing happens when none does.
    sections_.erase(std::remove_if(sections_.begin(), sections_.end(),
                                   [&](const Section& s) { return equalsIgnoreCase(s.name, section); }),
                    sections_.end());
}

std::optional<std::string> IniFile::value(std::string_view section, std::string_view key) const
{
    const Section* found = find(section);
    if (!found) return std::nullopt;
    for (const std::string& line : found->lines) {
        std::string_view name, text;
        if (splitKeyValue(line, name, text) && equalsIgnoreCase(name, key)) return std::string(text);
    }
    return std::nullopt;
}

std::string IniFile::readString(std::string_view section, std::string_view key, std::string_view fallback) const
{
    auto text = value(section, key);
    return text ? *text : std::string(fallback);
}

int32_t IniFile::readInteger(std::string_view section, std::string_view key, int32_t fallback) const
{
    auto text = value(section, key);
    if (!text) return fallback;
    return parseInteger(*text).value_or(fallback);
}

bool IniFile::readBool(std::string_view section, std::string_view key, bool fallback) const
{
    return readInteger(section, key, fallback ? 1 : 0) != 0;
}

double IniFile::readFloat(std::string_view section, std::string_view key, double fallback) const
{
    auto text = value(section, key);
    if (!text) return fallback;
    return parseFloat(*text).value_or(fallback);
}

void IniFile::writeString(std::string_view section, std::string_view key, std::string_view value)
{
    // Line ends inside a value would break the file into extra lines.
    std::string clean(value);
    std::replace(clean.begin(), clean.end(), '\r', ' ');
    std::replace(clean.begin(), clean.end(), '\n', ' ');
    // The key is written as given, so writing "width" over "Width=3" leaves "width=..." in the
    // same place.
    std::string line = std::string(key) + "=" + clean;
    Section& target = obtain(section);
    // Only the first matching line is replaced, keeping its position. Otherwise the line is
    // appended to the section, which obtain creates if needed.
    for (std::string& existing : target.lines) {
        std::string_view name, text;
        if (splitKeyValue(existing, name, text) && equalsIgnoreCase(name, key)) {
            existing = std::move(line);
            return;
        }
    }
    target.lines.push_back(std::move(line));
}

void IniFile::writeInteger(std::string_view section, std::string_view key, int64_t value)
{
    // A value beyond 32 bits is written, but readInteger returns its fallback for it.
    writeString(section, key, std::to_string(value));
}

void IniFile::writeBool(std::string_view section, std::string_view key, bool value)
{
    writeString(section, key, value ? "1" : "0");
}

void IniFile::writeFloat(std::string_view section, std::string_view key, double value)
{
    // NaN and infinities are written as "NAN", "INF" or "-INF". parseFloat rejects these, so
    // reading them back gives the fallback.
    writeString(section, key, formatFloat(value));
}

} // namespace vshared
