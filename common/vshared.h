#pragma once
#include <string>
#include <string_view>

namespace vshared {

// Token `index` (from 0) of `text` split at runs of any of `delimiters`;
// leading delimiters are skipped. Empty when there is no such token.
std::string token(std::string_view text, int index, std::string_view delimiters = " \r\n");

// Strips one pair of enclosing double quotes and collapses doubled quotes
// inside; text without enclosing quotes is returned unchanged.
std::string dequote(std::string_view text);

// Decimal text of value, left-padded with zeros to at least `width` digits
// (the sign of a negative value comes first).
std::string zeroPad(long long value, int width);

} // namespace vshared
