/*
 * Thin wrappers over the shared vshared parsers and text-file helpers. TryStrToInt reports failure
 * through its result. StrToInt and StrToFloat turn a failed parse into EConvertError quoting the
 * echoed text. The line helpers split a whole file into lines and join lines back into one text.
 */
#include "harv/core/harv_text.h"
#include "harv/core/harv_exceptions.h"

#include "common/ini.h"
#include "common/text_file.h"
#include "common/vshared.h"

#include <cmath>

namespace harv {

bool TryStrToInt(std::string_view text, int32_t& value)
{
    std::optional<int32_t> parsed = vshared::parseInteger(text);
    // On failure value keeps what the caller put in, so a caller can load a default before the
    // call.
    if (parsed) value = *parsed;
    return parsed.has_value();
}

int32_t StrToInt(std::string_view text)
{
    int32_t value = 0;
    if (!TryStrToInt(text, value)) throw EConvertError("'" + vshared::echo(text) + "' is not a valid integer value");
    return value;
}

double StrToFloat(std::string_view text)
{
    std::optional<double> parsed = vshared::parseFloat(text);
    if (!parsed) throw EConvertError("'" + vshared::echo(text) + "' is not a valid floating point value");
    return *parsed;
}

double RoundHalfEven(double value)
{
    double down = std::floor(value);
    double diff = value - down;
    if (diff < 0.5) return down;
    if (diff > 0.5) return down + 1;
    // An exact half goes to the even neighbour: 2.5 has down 2 and fmod 0, giving 2; 3.5 has down
    // 3, giving 4; -2.5 has down -3 and fmod -1, giving -2.
    return std::fmod(down, 2.0) == 0 ? down : down + 1;
}

std::vector<std::string> ReadTextLines(const std::string& path)
{
    const std::string text = vshared::readTextFile(path);
    std::vector<std::string> lines;
    for (std::string_view line : vshared::splitLines(text)) lines.emplace_back(line);
    return lines;
}

std::string JoinLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) vshared::appendLine(text, line);
    return text;
}

} // namespace harv
