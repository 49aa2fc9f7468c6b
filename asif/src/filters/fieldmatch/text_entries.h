#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace asif {

// One meaningful line of an override file.
struct TextEntry {
    int lineNumber = 0; // from 1
    std::string text;   // without the line end and surrounding blanks
};

// The lines of a text file that are neither blank nor start with '#'
// (CR LF or LF line ends, an UTF-8 byte-order mark is skipped). A file that
// cannot be read throws AsifError: `failure`, the path and the reason.
std::vector<TextEntry> readTextEntries(const std::string& path, const std::string& failure);

// Splits at runs of any of the delimiters; no empty pieces.
std::vector<std::string_view> splitText(std::string_view text, std::string_view delimiters = " \t,");

// Whole-text decimal integer (optional sign).
bool parseInt(std::string_view text, int& value);
// Whole-text decimal number with '.' as separator.
bool parseNumber(std::string_view text, double& value);

// Writes a whole file in one piece; false on failure.
bool writeTextFile(const std::string& path, const std::string& text);
// True when the file exists or can be created (an existing one is left as it is).
bool canCreateFile(const std::string& path);

// CRC-32 (IEEE) of a byte string, used to tag the output files with the settings.
uint32_t crc32(std::string_view bytes);

} // namespace asif
