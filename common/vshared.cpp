#include "common/vshared.h"

namespace vshared {

std::string token(std::string_view text, int index, std::string_view delimiters)
{
    if (index < 0) return {};
    size_t pos = 0;
    for (int i = 0;; ++i) {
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
        if (inner[i] == '"' && i + 1 < inner.size() && inner[i + 1] == '"') ++i;
    }
    return out;
}

std::string zeroPad(long long value, int width)
{
    bool negative = value < 0;
    std::string digits = std::to_string(negative ? -(unsigned long long)value : (unsigned long long)value);
    if (int(digits.size()) < width) digits.insert(0, size_t(width) - digits.size(), '0');
    return negative ? "-" + digits : digits;
}

} // namespace vshared
