#pragma once
#include "velto/core/editor.h"

#include <cstdint>

// The Tools window's "Find" page (searches for frames whose combing metric
// stands out, and for stretches that should not be decimated) and the custom
// list made from the vmetric.
namespace velto {

// The "Value to use" choices (Project::VSetting).
enum FindValueChoice : int32_t {
    FindV = 0,                        // "&V"
    FindVDifferencePrevious = 1,      // "V &Difference from previous"
    FindPercentDifferencePrevious = 2, // "&% Difference from previous"
    FindVDifferenceBothSides = 3,     // "V &Difference on both sides"
    FindPercentDifferenceBothSides = 4, // "&% Difference on both sides"
};

// The value of frame f under the choice; V is 0 outside the clip.
double FindValue(const Project& project, int32_t frame, int32_t choice);

// "&Next" / "&Previous": go to the first frame after / before the current one
// whose value exceeds VThreshold; false (nothing happens) when none does.
bool FindNextV(Editor& editor);
bool FindPreviousV(Editor& editor);

// "Find Method 1": the first i after the current frame (up to last - W) whose
// frames i .. i + W all have a DMetric above the VFR threshold.
bool FindVfrMethod1(Editor& editor);
// "Find Method 2": the first such i whose frames i .. i + W share one match.
bool FindVfrMethod2(Editor& editor);
// "Set Thresholds": asks for the window length, then the threshold.
void SetVfrThresholds(Editor& editor);

// "New List" -> "From VMetric": asks for a name, the upper limit and the run
// length, and appends a list with every closed run of frames whose V exceeds
// the limit and that is longer than the run length. Returns the list, or
// nullptr when the user cancelled or gave no name. A non-integer answer
// throws EConvertError.
TCustomList* CustomListFromVMetric(Editor& editor);

} // namespace velto
