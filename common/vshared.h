#pragma once
#include <exception>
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

namespace vshared {

// Input text shown in a message: cut to about `limit` bytes (marked with
// "..."), with control bytes and bytes that are not valid UTF-8 written as
// \xNN, so that a damaged line cannot flood or garble the terminal.
std::string echo(std::string_view text, size_t limit = 60);

// The message of an exception for the user; running out of memory, which
// only says "std::bad_alloc", is said in words.
std::string errorMessage(const std::exception& error);
// The same for an error text passed on from elsewhere (e.g. the engine).
std::string errorMessage(std::string_view text);

} // namespace vshared
