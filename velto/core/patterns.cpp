/*
 * Applies the project's four repeating pattern strings to ranges of frames and derives decimation
 * marks from matches. PatternLetter maps a frame to a letter by its distance from an anchor frame,
 * taken modulo the pattern length. ApplyPattern uses it to set matches, postprocessing, freeze
 * ranges and decimation marks. ShiftPatterns moves every pattern's phase by one letter, and
 * MakeTryPattern previews the match letters around a frame.
 */
#include "velto/core/patterns.h"

#include <algorithm>
#include <cctype>

namespace velto {

char PatternLetter(const std::string& pattern, int64_t frame, int64_t anchor)
{
    if (pattern.empty()) return 0;
    const int64_t length = int64_t(pattern.size());
    // The % operator keeps the sign of a negative difference, so the index is wrapped. Example:
    // length 5, frame 3, anchor 5 gives -2, which becomes 3.
    int64_t index = (frame - anchor) % length;
    if (index < 0) index += length;
    return pattern[size_t(index)];
}

void ApplyPattern(Project& project, int32_t first, int32_t last)
{
    first = std::max(first, 0);
    last = std::min(last, project.LastFrame());
    for (int32_t f = first; f <= last; ++f) {
        TFrame& frame = project.Frames[size_t(f)];
        int match = MatchFromLetter(PatternLetter(project.MatchPattern, f, first));
        if (match >= 0) frame.Match = uint8_t(match);
        if (PatternLetter(project.DropPattern, f, first) == 'k') frame.Decimate = false;
        switch (PatternLetter(project.PostPattern, f, first)) {
        case '+': frame.PostProcess = true; break;
        case '-': frame.PostProcess = false; break;
        default: break;
        }
        switch (PatternLetter(project.FreezePattern, f, first)) {
        case 'n':
            if (f < project.LastFrame()) project.AddFreezeFrame(f, f, f + 1);
            break;
        case 'p':
            if (f > 0) project.AddFreezeFrame(f, f, f - 1);
            break;
        default: break;
        }
    }
    // The d letters are applied in a second pass, after the first pass has cleared marks on the k
    // letters across the whole range. CanDecimate refuses a frame whose cycle already holds a
    // mark, so a d checked in the first pass could be blocked by a mark that a later k still had
    // to clear.
    for (int32_t f = first; f <= last; ++f)
        if (PatternLetter(project.DropPattern, f, first) == 'd' && project.CanDecimate(f))
            project.Frames[size_t(f)].Decimate = true;
}

void ShiftPatterns(Project& project)
{
    // Rotating through reverse iterators moves the last letter to the front.
    for (std::string* pattern : {&project.MatchPattern, &project.DropPattern, &project.PostPattern,
                                 &project.FreezePattern})
        if (!pattern->empty()) std::rotate(pattern->rbegin(), pattern->rbegin() + 1, pattern->rend());
}

std::string MakeTryPattern(const Project& project, int32_t patternStart, int32_t current)
{
    std::string letters;
    // The window is clamped to the clip. An empty match pattern yields a letter of 0, which stops
    // the loop and returns "".
    const int32_t from = std::max(current - 10, 0);
    const int32_t to = std::min(current + 10, project.LastFrame());
    for (int32_t f = from; f <= to; ++f) {
        char letter = PatternLetter(project.MatchPattern, f, patternStart);
        if (letter == 0) break;
        if (f == current) letter = char(std::toupper((unsigned char)letter));
        letters += letter;
    }
    return letters;
}

void DecimateByPattern(Project& project, int32_t first, int32_t end)
{
    first = std::max(first, 0);
    end = std::min(end, project.LastFrame());
    // Stopping before `end` keeps f + 1 inside the range. Example: n at frame 12 followed by c at
    // 13 marks frame 12, unless its cycle already holds a mark.
    for (int32_t f = first; f < end; ++f) {
        TFrame& frame = project.Frames[size_t(f)];
        if (frame.Match == MatchN && project.Frames[size_t(f) + 1].Match == MatchC && project.CanDecimate(f))
            frame.Decimate = true;
    }
}

} // namespace velto
