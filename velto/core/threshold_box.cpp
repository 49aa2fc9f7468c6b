/*
 * Maps each threshold kind to the title of its input box and reads an integer from that box.
 * InputThreshold prefills the box with the current value and writes back only an answer that
 * parses as an integer.
 */
#include "velto/core/threshold_box.h"

#include "common/ini.h"

namespace velto {

const char* ThresholdTitle(int kind)
{
    switch (kind) {
    case ThresholdVThresh: return "VThresh";
    case ThresholdDMetric: return "DMetric Threshold";
    case ThresholdPreviousFreeze: return "Previous Freeze Distance";
    case ThresholdNextFreeze: return "Next Freeze Distance";
    default: return "";
    }
}

std::optional<int32_t> ParseInputInteger(const std::string& text)
{
    // Leading and trailing spaces and tabs are cut off before parsing. For "  42 ", begin is 2 and
    // end is 3, so the two-character "42" goes to the parser. An all-blank answer yields nothing.
    size_t begin = text.find_first_not_of(" \t");
    if (begin == std::string::npos) return std::nullopt;
    size_t end = text.find_last_not_of(" \t");
    return vshared::parseInteger(std::string_view(text).substr(begin, end - begin + 1));
}

bool InputThreshold(vshared::UserPrompt& prompt, int kind, int32_t& value)
{
    std::optional<std::string> answer = prompt.askText(ThresholdTitle(kind), "Limit:", std::to_string(value));
    if (!answer) return false;
    std::optional<int32_t> number = ParseInputInteger(*answer);
    if (!number) return false;
    value = *number;
    return true;
}

} // namespace velto
