#pragma once
#include "common/prompt.h"

#include <cstdint>
#include <optional>
#include <string>

// The shared threshold input box: a one-line query titled by its kind, with
// the prompt "Limit:", prefilled with the current value.
namespace velto {

enum ThresholdKind : int {
    ThresholdVThresh = 0,          // "VThresh"
    ThresholdDMetric = 1,          // "DMetric Threshold"
    ThresholdPreviousFreeze = 2,   // "Previous Freeze Distance"
    ThresholdNextFreeze = 3,       // "Next Freeze Distance"
};

const char* ThresholdTitle(int kind);

// Asks for an integer and stores it in `value`. False (value unchanged) on
// Cancel or when the answer is not an integer: the caller then aborts silently.
bool InputThreshold(vshared::UserPrompt& prompt, int kind, int32_t& value);

// An integer of the kind the input boxes take (blanks around it allowed), or nothing.
std::optional<int32_t> ParseInputInteger(const std::string& text);

} // namespace velto
