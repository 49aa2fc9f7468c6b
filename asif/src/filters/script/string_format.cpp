/*
 * Turns script values into text for String(). formatNumber checks a script-supplied printf format
 * before any snprintf call. It requires exactly one conversion, with optional flags, width and
 * precision, and caps both numbers. Integer conversions are then printed from a long long with an
 * inserted "ll", and floating ones from a double. printf1 measures the output first and refuses
 * anything over the cap before printing.
 */
#include "filters/script/string_format.h"
#include "core/error.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

namespace asif {

namespace {

// Caps both the output length and any width or precision.
constexpr int maxFormattedLength = 1 << 16;

std::string printf1(const std::string& format, auto value)
{
    // A null buffer makes snprintf return only the needed length. The +1 below is for the
    // terminator, which the resize then drops.
    int n = std::snprintf(nullptr, 0, format.c_str(), value);
    if (n < 0 || n > maxFormattedLength) fail("String: the formatted text is too long");
    std::string out(size_t(n) + 1, '\0');
    std::snprintf(out.data(), out.size(), format.c_str(), value);
    out.resize(size_t(n));
    return out;
}

long long toInteger(const Value& v)
{
    if (v.isInt()) return v.asInt();
    float f = v.asFloat();
    if (!std::isfinite(f)) return 0;
    // Just below the long long limit of about 9.22e18, so the cast after clamping cannot overflow.
    constexpr float limit = 9.2e18f;
    return (long long)std::trunc(std::fmax(-limit, std::fmin(limit, f)));
}

} // namespace

std::string valueToString(const Value& v)
{
    if (!v.defined()) return "";
    if (v.isString()) return v.asString();
    if (v.isBool()) return v.asBool() ? "true" : "false";
    if (v.isInt()) return std::to_string(v.asInt());
    // %f gives six decimals: 1.5 becomes "1.500000".
    if (v.isFloat()) return printf1("%f", double(v.asFloat()));
    fail(std::string("String: cannot convert a ") + v.typeName() + " to text");
}

std::string formatNumber(const Value& v, const std::string& format)
{
    // Values that are not numbers ignore the format.
    if (!v.isNumber()) return valueToString(v);
    // Find the single conversion; "%%" is a literal percent sign.
    size_t conversion = std::string::npos;
    char kind = 0;
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') continue;
        if (i + 1 < format.size() && format[i + 1] == '%') {
            ++i;
            continue;
        }
        if (conversion != std::string::npos) fail("String: the format may hold only one conversion");
        size_t j = i + 1;
        while (j < format.size() && std::strchr("-+ #0", format[j])) ++j;
        // Width and precision beyond the longest text are refused before printf sees them.
        auto number = [&](const char* what) {
            size_t value = 0;
            for (; j < format.size() && std::isdigit(static_cast<unsigned char>(format[j])); ++j)
                value = std::min<size_t>(value * 10 + size_t(format[j] - '0'), maxFormattedLength + 1);
            if (value > maxFormattedLength)
                fail(std::string("String: the ") + what + " in the format \"" + echoed(format) + "\" is larger than " +
                     std::to_string(maxFormattedLength));
        };
        number("width");
        if (j < format.size() && format[j] == '.') {
            ++j;
            number("precision");
        }
        // The letter must follow width and precision directly, so length modifiers and conversions
        // such as %s or %n are refused.
        if (j >= format.size() || !std::strchr("diouxXcfFeEgGaA", format[j]))
            fail("String: unsupported format \"" + echoed(format) + "\"");
        conversion = j;
        kind = format[j];
        i = j;
    }
    // Without a conversion the format is literal text with "%%" collapsed: "100%%" gives "100%".
    if (conversion == std::string::npos) {
        std::string text;
        for (size_t i = 0; i < format.size(); ++i) {
            text.push_back(format[i]);
            if (format[i] == '%') ++i; // "%%"
        }
        return text;
    }
    if (std::strchr("diouxXc", kind)) {
        std::string f = format;
        // "ll" goes before the letter, so %5d becomes %5lld and matches the long long. %c takes an
        // int instead.
        if (kind != 'c') f.insert(conversion, "ll");
        return kind == 'c' ? printf1(f, int(toInteger(v))) : printf1(f, toInteger(v));
    }
    return printf1(format, double(v.asFloat()));
}

} // namespace asif
