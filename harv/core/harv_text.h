#pragma once
// Number conversion and text files for the collector's parsers and writers.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace harv {

// A 32-bit integer: optional sign, decimal digits, or hexadecimal after "$" or "0x".
bool TryStrToInt(std::string_view text, int32_t& value);
// As TryStrToInt; raises EConvertError "'text' is not a valid integer value".
int32_t StrToInt(std::string_view text);
// A decimal number with "." as separator; raises EConvertError
// "'text' is not a valid floating point value".
double StrToFloat(std::string_view text);
// Rounds to the nearest integer, halves to even.
double RoundHalfEven(double value);

// Reads a text file as lines (CR LF, LF or CR ends a line). Accepts a UTF-8 or
// UTF-16 byte-order mark, else UTF-8 with Windows-1252 for invalid bytes; the
// result is UTF-8. Raises EHarvException when the file cannot be read.
std::vector<std::string> ReadTextLines(const std::string& path);
// Decodes file bytes as ReadTextLines does, into UTF-8 text.
std::string DecodeText(const std::string& bytes);
// The lines joined, every line ending with CR LF.
std::string JoinLines(const std::vector<std::string>& lines);
// Writes the text to path through a temporary file beside it that is renamed
// over the target, so a reader never sees half a file. Raises EHarvException.
void WriteFileReplacing(const std::string& path, const std::string& text);

} // namespace harv
