/*
 * Text helpers for output files and generated scripts: joining text entries with CRLF line ends
 * and counting their lines, changing and reading file extensions, case-insensitive replacement,
 * fixed-point formatting, quoting strings for a script, and writing a file with library errors
 * turned into Exception. ScriptString relies on WhyScriptCannotQuote to decide whether a string
 * can be quoted at all.
 */
#include "velto/core/output_text.h"

#include "common/text_file.h"
#include "common/vshared.h"
#include "velto/core/errors.h"

#include <cctype>
#include <charconv>
#include <stdexcept>

namespace velto {

// Every CR, LF or CRLF becomes CRLF and each entry ends with one: {"a\nb", "c"} gives
// "a\r\nb\r\nc\r\n".
std::string JoinEntries(const TextEntries& entries)
{
    size_t size = 0;
    for (const std::string& entry : entries) size += entry.size() + 2;
    std::string text;
    text.reserve(size);
    for (const std::string& entry : entries) {
        for (size_t i = 0; i < entry.size(); ++i) {
            char c = entry[i];
            if (c == '\r') {
                if (i + 1 < entry.size() && entry[i + 1] == '\n') ++i;
                text += "\r\n";
            } else if (c == '\n') {
                text += "\r\n";
            } else {
                text += c;
            }
        }
        text += "\r\n";
    }
    return text;
}

int EntryLineCount(std::string_view entry)
{
    // Breaks are counted as JoinEntries writes them, a CRLF once; an empty entry is one line and
    // "a\r\nb" is two.
    int lines = 1;
    for (size_t i = 0; i < entry.size(); ++i) {
        if (entry[i] == '\r') {
            if (i + 1 < entry.size() && entry[i + 1] == '\n') ++i;
            ++lines;
        } else if (entry[i] == '\n') {
            ++lines;
        }
    }
    return lines;
}

namespace {

// Position of the extension's "." in the file name part, or npos.
size_t extensionDot(const std::string& path)
{
    // Only '/' separates directories, so "dir.x/file" has no extension.
    size_t nameStart = path.find_last_of('/');
    nameStart = nameStart == std::string::npos ? 0 : nameStart + 1;
    size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || dot < nameStart) return std::string::npos;
    return dot;
}

} // namespace

std::string ChangeFileExt(const std::string& path, const std::string& extension)
{
    size_t dot = extensionDot(path);
    // The extension is appended as given, dot included: "a/b.txt" with ".tfm" gives "a/b.tfm".
    return (dot == std::string::npos ? path : path.substr(0, dot)) + extension;
}

std::string LowerFileExt(const std::string& path)
{
    size_t dot = extensionDot(path);
    if (dot == std::string::npos) return "";
    std::string ext = path.substr(dot);
    for (char& c : ext) c = char(std::tolower((unsigned char)c));
    return ext;
}

std::string ReplaceAllNoCase(std::string_view text, std::string_view from, std::string_view to)
{
    if (from.empty()) return std::string(text);
    auto lower = [](char c) { return char(std::tolower((unsigned char)c)); };
    std::string out;
    size_t i = 0;
    // Matches are found left to right without overlap, and inserted text is never searched again.
    while (i < text.size()) {
        bool match = i + from.size() <= text.size();
        for (size_t k = 0; match && k < from.size(); ++k) match = lower(text[i + k]) == lower(from[k]);
        if (match) {
            out += to;
            i += from.size();
        } else {
            out += text[i++];
        }
    }
    return out;
}

std::string FormatFixed(double value, int decimals)
{
    char buffer[400];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    std::string text(buffer, result.ptr);
    // "-0.00" reads as 0.
    if (text.front() == '-' && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);
    return text;
}

std::string WhyScriptCannotQuote(const std::string& text)
{
    if (text.find('\0') != std::string::npos) return "it holds a NUL byte";
    if (text.find_first_of("\r\n") != std::string::npos) return "it holds a line end";
    // An empty result means the text can be quoted.
    if (text.find('"') == std::string::npos) return {};
    // Triple quotes end at the first three quotes, a single quote at the first.
    if (text.find("\"\"\"") != std::string::npos) return "it holds three double quotes in a row";
    // A final quote would run into the closing triple quotes.
    if (text.back() == '"') return "it holds double quotes and ends with one";
    return {};
}

std::string ScriptString(const std::string& text)
{
    if (const std::string why = WhyScriptCannotQuote(text); !why.empty())
        throw Exception("\"" + vshared::echo(text, 1024) + "\" cannot be written in a script: " + why + ".");
    // Text holding quotes goes inside triple quotes, which the checks above allow.
    if (text.find('"') != std::string::npos) return "\"\"\"" + text + "\"\"\"";
    return "\"" + text + "\"";
}

void WriteOutputFile(const std::string& fileName, const std::string& text)
{
    try {
        vshared::writeFileReplacing(fileName, text);
    } catch (const std::runtime_error& error) {
        throw Exception(error.what());
    }
}

} // namespace velto
