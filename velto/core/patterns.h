#pragma once
#include "velto/core/project.h"

#include <cstdint>
#include <string>

// The four repeating patterns (matches, decimation, postprocessing, freeze
// frames) and the decimation marks derived from the matches.
namespace velto {

// The letter of a repeating pattern that applies to `frame` when phase 0 lies
// at `anchor`; 0 for an empty pattern.
char PatternLetter(const std::string& pattern, int64_t frame, int64_t anchor);

// Writes the four patterns over first..last (phase 0 at `first`): matches,
// the "k" letters, postprocessing and freeze ranges in a first pass, then the
// "d" letters where CanDecimate allows. Freeze ranges that cannot be added,
// or whose replacing frame lies outside the clip, are skipped.
void ApplyPattern(Project& project, int32_t first, int32_t last);

// Rotates each of the four patterns right by one letter ("ccnnc" -> "cccnn").
void ShiftPatterns(Project& project);

// The match letters of the pattern test for the frames current - 10 ..
// current + 10 inside the clip, the current frame's in upper case.
std::string MakeTryPattern(const Project& project, int32_t patternStart, int32_t current);

// Marks the n frame of every n -> c transition in first <= f < end where
// CanDecimate allows; existing marks stay.
void DecimateByPattern(Project& project, int32_t first, int32_t end);

} // namespace velto
