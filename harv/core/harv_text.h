#pragma once
// Number conversion and text files for the collector's parsers and writers.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace harv {

// A 32-bit integer: optional "-", decimal digits, or hexadecimal after "$" or "0x".
bool TryStrToInt(std::string_view text, int32_t& value);
// As TryStrToInt; raises EConvertError "'text' is not a valid integer value".
int32_t StrToInt(std::string_view text);
// A decimal number with "." as separator; raises EConvertError
// "'text' is not a valid floating point value".
double StrToFloat(std::string_view text);
// Rounds to the nearest integer, halves to even.
double RoundHalfEven(double value);

// Reads a text file (any of the accepted encodings) as UTF-8 lines.
// Raises std::runtime_error with the user's message when it cannot be read.
std::vector<std::string> ReadTextLines(const std::string& path);
// The lines joined, every line ending with CR LF.
std::string JoinLines(const std::vector<std::string>& lines);

} // namespace harv
