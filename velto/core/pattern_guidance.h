#pragma once
#include "velto/core/project.h"

#include <cstdint>
#include <vector>

// Pattern guidance: every phase of a few fixed telecine match sequences is
// scored against a section's match metrics, and the best one is written over
// the section.
namespace velto {

// One candidate: a family's sequence at one phase, with its scores.
struct TPatternInfo {
    std::vector<int32_t> Pattern; // match codes
    int32_t Offset = 0;           // frame j gets Pattern[(Offset + j) mod length]
    int32_t VMax = 0;
    int64_t MMDev = 0;
    int64_t MMSum = 0;
    int64_t VMDev = 0;
    int64_t VMSum = 0;
};

// The candidate families, in the order in which they compete.
enum PatternFamily { FamilyCCCNN = 0, FamilyCCNNN = 1, FamilyC = 2 };
const std::vector<int32_t>& PatternFamilySequence(PatternFamily family);

// Settings of a run besides its three tuning values.
struct PatternGuidanceOptions {
    bool UseCCCNN = true;            // "Use cccnn"
    bool UseCCNNN = true;            // "Use ccnnn"
    bool UseC = true;                // "Use c"
    bool TooShortWarning = true;     // "Show too short warning"
    bool WithDecimation = true;      // "Pattern guidance with dec."
};

// The candidates of one sequence, Offset 0 .. length - 1, scored over the
// frames first..last (no frame when first > last).
std::vector<TPatternInfo> ScorePatternFamily(const Project& project, const std::vector<int32_t>& sequence,
                                             int32_t first, int32_t last);

// Sorts candidates ascending by MMDev with the heap sort whose tie order
// decides between equal scores.
void HeapSortPatterns(std::vector<TPatternInfo>& candidates);

// One run over the section startFrame..endFrame. Throws Exception("No patterns
// selecteed") when no family is used. Writes log lines keyed by startFrame.
// `cPenalty` is carried for the settings but does not enter the scores.
void PatternGuidance(Project& project, const PatternGuidanceOptions& options, int32_t startFrame, int32_t endFrame,
                     int32_t edgeCutoff, int32_t frameLimit, double cPenalty);

// Every section in list order (the log is cleared first); an error stops the
// remaining sections.
void PatternGuidanceAllSections(Project& project, const PatternGuidanceOptions& options, int32_t edgeCutoff,
                                int32_t frameLimit, double cPenalty);

} // namespace velto
