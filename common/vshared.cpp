/*
 * Small string helpers for parsing and messages. token picks a delimited field, dequote undoes
 * quoting with doubled quotes, and zeroPad pads numbers. echo makes arbitrary bytes readable
 * within a length limit. errorMessage turns allocation failures into a sentence for the user.
 */
#include "common/vshared.h"

#include <new>

namespace vshared {

std::string token(std::string_view text, int index, std::string_view delimiters)
{
    if (index < 0) return {};
    size_t pos = 0;
    for (int i = 0;; ++i) {
        // Runs of delimiters count as one, and leading ones are skipped: token("a,,b", 1, ",") is
        // "b". A negative index, or one past the last field, gives an empty string.
        pos = text.find_first_not_of(delimiters, pos);
        if (pos == std::string_view::npos) return {};
        size_t end = text.find_first_of(delimiters, pos);
        if (end == std::string_view::npos) end = text.size();
        if (i == index) return std::string(text.substr(pos, end - pos));
        pos = end;
    }
}

std::string dequote(std::string_view text)
{
    if (text.size() < 2 || text.front() != '"' || text.back() != '"') return std::string(text);
    std::string out;
    std::string_view inner = text.substr(1, text.size() - 2);
    for (size_t i = 0; i < inner.size(); ++i) {
        out += inner[i];
        // Doubled quotes inside become one: "a""b" in quotes gives a"b; a lone inner quote is
        // kept.
        if (inner[i] == '"' && i + 1 < inner.size() && inner[i + 1] == '"') ++i;
    }
    return out;
}

std::string zeroPad(long long value, int width)
{
    bool negative = value < 0;
    // Negating through unsigned also works for the smallest long long. The width counts digits
    // only: zeroPad(-5, 3) is "-005".
    std::string digits = std::to_string(negative ? -(unsigned long long)value : (unsigned long long)value);
    if (int(digits.size()) < width) digits.insert(0, size_t(width) - digits.size(), '0');
    return negative ? "-" + digits : digits;
}

} // namespace vshared

namespace vshared {

namespace {

// Length of the valid UTF-8 sequence at text[pos], 0 when there is none.
size_t utf8SequenceLength(std::string_view text, size_t pos)
{
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(pos);
    size_t length = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 0;
    if (length == 0 || pos + length > text.size()) return 0;
    for (size_t i = 1; i < length; ++i)
        if ((byte(pos + i) & 0xC0) != 0x80) return 0;
    // Overlong forms, surrogates and code points above U+10FFFF.
    if (lead == 0xE0 && byte(pos + 1) < 0xA0) return 0;
    if (lead == 0xED && byte(pos + 1) >= 0xA0) return 0;
    if (lead == 0xF0 && byte(pos + 1) < 0x90) return 0;
    if (lead == 0xF4 && byte(pos + 1) >= 0x90) return 0;
    return length;
}

} // namespace

std::string echo(std::string_view text, size_t limit)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    size_t pos = 0;
    // The limit is checked before each item, so the result can pass it by one escape or one
    // sequence of up to four bytes before "..." marks the cut.
    while (pos < text.size() && out.size() < limit) {
        const unsigned char c = static_cast<unsigned char>(text[pos]);
        if (c >= 0x20 && c < 0x7F) {
            out += char(c);
            ++pos;
        } else if (size_t length = c >= 0x80 ? utf8SequenceLength(text, pos) : 0) {
            out.append(text.substr(pos, length));
            pos += length;
        } else {
            // Control characters, and bytes that start no valid sequence, are shown as hex: a tab
            // becomes \x09.
            out += "\\x";
            out += digits[c >> 4];
            out += digits[c & 15];
            ++pos;
        }
    }
    if (pos < text.size()) out += "...";
    return out;
}

} // namespace vshared

namespace vshared {

namespace {
constexpr std::string_view BadAllocText = "std::bad_alloc";
constexpr std::string_view OutOfMemoryText = "Out of memory (the input may be damaged or too large for this machine)";
} // namespace

std::string errorMessage(const std::exception& error)
{
    // An allocation failure is recognised by its type, whatever its what() text says.
    if (dynamic_cast<const std::bad_alloc*>(&error)) return std::string(OutOfMemoryText);
    return errorMessage(std::string_view(error.what()));
}

std::string errorMessage(std::string_view text)
{
    std::string message(text);
    const size_t at = message.find(BadAllocText);
    // Only the first occurrence in a relayed message is replaced.
    if (at != std::string::npos) message.replace(at, BadAllocText.size(), OutOfMemoryText);
    return message;
}

} // namespace vshared
