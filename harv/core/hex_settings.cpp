/*
 * Converts raw bytes to hexadecimal text and back, one pair of digits per byte, so fixed-size
 * settings records can be written into project text and read from it.
 */
#include "harv/core/hex_settings.h"
#include "harv/core/harv_exceptions.h"

#include "common/vshared.h"

#include <cstdint>

namespace harv {

namespace {
int hexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}
} // namespace

std::string BytesToHex(const void* data, size_t size)
{
    static const char digits[] = "0123456789ABCDEF";
    const auto* bytes = static_cast<const uint8_t*>(data);
    std::string text;
    text.reserve(size * 2);
    for (size_t i = 0; i < size; ++i) {
        // The high nibble comes first, so the byte 0x3A becomes "3A".
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

void HexToBytes(std::string_view text, void* data, size_t size)
{
    auto* bytes = static_cast<uint8_t*>(data);
    // Stops when either the record or the complete pairs run out: the text "ABC" with a 4-byte
    // record fills only byte 0.
    for (size_t i = 0; i < size && 2 * i + 1 < text.size(); ++i) {
        int high = hexDigit(text[2 * i]), low = hexDigit(text[2 * i + 1]);
        // Bytes before the bad pair are already written when this throws.
        if (high < 0 || low < 0)
            throw EConvertError("'$" + vshared::echo(text.substr(2 * i, 2)) +
                                "' is not a valid integer value (a settings text is two hexadecimal digits per byte)");
        bytes[i] = uint8_t(high << 4 | low);
    }
}

} // namespace harv
