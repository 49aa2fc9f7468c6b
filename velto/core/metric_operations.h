#pragma once
#include "velto/core/editor.h"
#include "velto/core/pattern_guidance.h"

#include <cstdint>

// Bulk operations that recompute matches, marks and ranges from the collected
// metrics (the pop-up menu's "Recalculate Matches", "Additional" and "Pattern
// Guidance" entries). Each asks its questions through the project's prompt and
// ends with a redraw; a cancelled question changes nothing.
namespace velto {

// The warning every operation over the whole project asks first.
inline constexpr const char* WholeProjectQuestion =
    "This operation changes the whole project (Undo takes it back).\rContinue?";

// Per frame first..last: the match with the clearly lowest vmetric.
void MatchByVMetric(Project& project, int32_t first, int32_t last, int32_t pWeight);

void SameAsLog(Editor& editor);                          // "Same As Log (Matches only)"
void GuideZeroPostZero(Editor& editor);                  // "Guide=0, Post=0"
void MatchByVMetricCommand(Editor& editor);              // "Match by VMetric"
void OnlyCNWithVThresh(Editor& editor);                  // "Only C/N With VThresh Interlacing Considered"
// "Combined V and M metric"; a sum or product beyond 32 bits fails with
// Exception("Integer overflow") before any frame changes.
void CombinedVAndMMetric(Editor& editor);
void ClearDecimated(Editor& editor);                     // "Clear Decimated"
void RecalculatePostprocessed(Editor& editor);           // "Recalculate Postprocessed"
void ClearPostprocessed(Editor& editor);                 // "Clear Postprocessed"
void CMatchesToVFR(Editor& editor);                      // "C Matches to VFR"
void SelectLowestVMetricAtSectionBounds(Editor& editor); // "Select Lowest Vmetric at Section bounds"
void SceneChangeFreezeframe(Editor& editor);             // "Scene Change Freezeframe"
void SceneChangeFreezeframeWithoutThresholds(Editor& editor); // "... (without thresholds)"

// ---- pattern guidance from the editor ----
PatternGuidanceOptions PatternGuidanceOptionsOf(const Editor& editor);
// The menu's "Pattern Guidance": asks, clears the log, runs every section.
void PatternGuidanceCommand(Editor& editor);
// "Pattern Guidance On Section": the section of the current frame, no question.
void PatternGuidanceOnSection(Editor& editor);
// "Set minimal length", "Set edge cutoff", "Set c penalty".
void SetPatternGuidanceMinimalLength(Editor& editor);
void SetPatternGuidanceEdgeCutoff(Editor& editor);
void SetPatternGuidanceCPenalty(Editor& editor);

} // namespace velto
