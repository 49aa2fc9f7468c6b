/*
 * Chooses match codes for one section of the clip by trying each phase of up to three fixed
 * telecine sequences. ScorePatternFamily sums, for each phase, how far the chosen match's metrics
 * exceed those of an alternative match over the section without its edges. HeapSortPatterns puts
 * the lowest deviation first. PatternGuidance keeps the best candidate across the enabled families
 * and writes it over every frame of the section. It then adjusts the end frames and can mark
 * decimation. Its work is tied to the section's start frame: log lines keyed by that frame are
 * removed at the start and added on failure.
 */
#include "velto/core/pattern_guidance.h"

#include "velto/core/errors.h"
#include "velto/core/patterns.h"

#include <algorithm>
#include <climits>
#include <utility>

namespace velto {

namespace {

// The match a code is compared against: c is measured against n, and every other code against c.
int32_t alternativeOf(int32_t match)
{
    return match == MatchC ? MatchN : MatchC;
}

// Moves x down from slot k into a max-heap on MMDev that holds the first `size` slots. Between two
// equal children the left one is taken, and x stops above a child equal to it. These choices fix
// the order of equal scores after sorting.
void siftDown(std::vector<TPatternInfo>& a, TPatternInfo x, size_t k, size_t size)
{
    size_t c = 2 * k + 1;
    while (c < size) {
        if (c + 1 < size && a[c].MMDev < a[c + 1].MMDev) ++c;
        if (x.MMDev >= a[c].MMDev) break;
        a[k] = std::move(a[c]);
        k = c;
        c = 2 * k + 1;
    }
    a[k] = std::move(x);
}

} // namespace

// The sequences are function statics, so the returned reference stays valid for the program's
// lifetime. PatternGuidance keeps a pointer to one beyond the loop that found it. Every value
// other than the first two families gives the one-letter c sequence.
const std::vector<int32_t>& PatternFamilySequence(PatternFamily family)
{
    static const std::vector<int32_t> cccnn = {MatchC, MatchC, MatchC, MatchN, MatchN};
    static const std::vector<int32_t> ccnnn = {MatchC, MatchC, MatchN, MatchN, MatchN};
    static const std::vector<int32_t> c = {MatchC};
    switch (family) {
    case FamilyCCCNN: return cccnn;
    case FamilyCCNNN: return ccnnn;
    default: return c;
    }
}

std::vector<TPatternInfo> ScorePatternFamily(const Project& project, const std::vector<int32_t>& sequence,
                                             int32_t first, int32_t last)
{
    const int32_t length = int32_t(sequence.size());
    std::vector<TPatternInfo> candidates(static_cast<size_t>(length));
    // The scored frames are clamped to the clip. If nothing is left, every candidate keeps scores
    // of zero.
    first = std::max(first, 0);
    last = std::min(last, project.LastFrame());
    for (int32_t offset = 0; offset < length; ++offset) {
        TPatternInfo& info = candidates[size_t(offset)];
        info.Pattern = sequence;
        info.Offset = offset;
        if (first > last) continue;
        // This start index gives frame j the letter sequence[(offset + j) mod length], the same
        // phase that PatternGuidance writes. Example: length 5, offset 2, first 13 gives index 0
        // for frame 13.
        int32_t index = int32_t((int64_t(offset) + first) % length);
        for (int32_t j = first; j <= last; ++j) {
            const TFrame& frame = project.Frames[size_t(j)];
            const int32_t m = sequence[size_t(index)];
            const int32_t a = alternativeOf(m);
            info.MMSum += frame.MMetric[m];
            // Only an excess counts. For a c frame with MMetric[c] = 40 and MMetric[n] = 25, the
            // sum grows by 15; with MMetric[c] = 20 it grows by 0. A lower MMDev means a better
            // fit.
            info.MMDev += std::max<int64_t>(0, int64_t(frame.MMetric[m]) - frame.MMetric[a]);
            info.VMSum += frame.VMetric[m];
            info.VMax = std::max(info.VMax, frame.VMetric[m]);
            info.VMDev += std::max<int64_t>(0, int64_t(frame.VMetric[m]) - frame.VMetric[a]);
            if (++index == length) index = 0;
        }
    }
    return candidates;
}

void HeapSortPatterns(std::vector<TPatternInfo>& a)
{
    const size_t length = a.size();
    if (length < 2) return;
    // Builds the heap from the last parent down to slot 0. Each following step swaps the current
    // maximum to the end of the shrinking heap, which leaves the vector ascending by MMDev. The
    // sort is not stable.
    for (size_t k = length / 2; k-- > 0;) {
        TPatternInfo x = std::move(a[k]);
        siftDown(a, std::move(x), k, length);
    }
    for (size_t size = length - 1; size >= 1; --size) {
        TPatternInfo x = std::move(a[size]);
        a[size] = std::move(a[0]);
        siftDown(a, std::move(x), 0, size);
    }
}

void PatternGuidance(Project& project, const PatternGuidanceOptions& options, int32_t startFrame, int32_t endFrame,
                     int32_t edgeCutoff, int32_t frameLimit, double /*cPenalty*/)
{
    // The check comes before any change, so nothing is cleared or logged when no family is
    // enabled.
    if (!options.UseCCCNN && !options.UseCCNNN && !options.UseC) throw Exception("No patterns selected");
    const int32_t s = startFrame, e = endFrame;
    // Older log lines for this section are removed so that a rerun leaves only its own messages.
    project.DeleteLogMessage(s);

    const int64_t n = int64_t(e) - s + 1;
    // The length test runs before the range test, in 64 bits. Example: a section 0..99 with cutoff
    // 10 keeps 80 frames, and 80 >= a limit of 50 lets it through.
    if (n - 2 * int64_t(edgeCutoff) < frameLimit) {
        if (options.TooShortWarning)
            project.AddLogMessage("Matching impossible (too short section): " + std::to_string(s), s);
        return;
    }
    if (s < 0 || e > project.LastFrame() || s > e) return; // not a section of this clip

    // Scored frames: the section without its edges (a negative cutoff scores the whole section).
    const int32_t cutoff = std::max(edgeCutoff, 0);
    // 64-bit sums clamped to the int32 range keep a large cutoff from overflowing. If first ends
    // up past last, the candidates all score zero.
    const int32_t first = int32_t(std::min<int64_t>(int64_t(s) + cutoff, INT32_MAX));
    const int32_t last = int32_t(std::max<int64_t>(int64_t(e) - cutoff, INT32_MIN));

    const std::vector<int32_t>* bestPattern = nullptr;
    int64_t bestMMDev = INT64_MAX, bestVMDev = INT64_MAX;
    int32_t bestOffset = 0;
    const std::pair<bool, PatternFamily> families[] = {
        {options.UseCCCNN, FamilyCCCNN}, {options.UseCCNNN, FamilyCCNNN}, {options.UseC, FamilyC}};
    for (const auto& [used, family] : families) {
        if (!used) continue;
        const std::vector<int32_t>& sequence = PatternFamilySequence(family);
        std::vector<TPatternInfo> candidates = ScorePatternFamily(project, sequence, first, last);
        HeapSortPatterns(candidates);
        // The comparison is strict, so on equal MMDev the earlier family in the list wins: cccnn,
        // then ccnnn, then c. VMDev is taken from the same winning candidate.
        if (candidates.front().MMDev < bestMMDev) {
            bestPattern = &sequence;
            bestOffset = candidates.front().Offset;
            bestMMDev = candidates.front().MMDev;
            bestVMDev = candidates.front().VMDev;
        }
    }
    // The best candidate is also rejected when its VMDev exceeds the section's frame count n.
    // Example: a 100-frame section whose best VMDev is 150 is logged as a failure and left
    // unchanged.
    if (!bestPattern || n < bestVMDev) {
        project.AddLogMessage("Matching failure at: " + std::to_string(s), s);
        return;
    }

    const std::vector<int32_t>& pattern = *bestPattern;
    const int32_t length = int32_t(pattern.size());
    // The whole section is written, edges included, using the same phase formula as the scoring.
    // Decimate and PostProcess marks in the section are cleared.
    int32_t index = int32_t((int64_t(s) + bestOffset) % length);
    for (int32_t j = s; j <= e; ++j) {
        TFrame& frame = project.Frames[size_t(j)];
        frame.Decimate = false;
        frame.PostProcess = false;
        frame.Match = uint8_t(pattern[size_t(index)]);
        if (++index == length) index = 0;
    }
    // Example: a chosen match metric of 300 against a p metric of 180 exceeds 1.5 * 180 = 270, so
    // the last frame is switched to p.
    TFrame& lastOfSection = project.Frames[size_t(e)];
    if (double(lastOfSection.MMetric[lastOfSection.Match]) > 1.5 * double(lastOfSection.MMetric[MatchP]))
        lastOfSection.Match = MatchP;
    // DecimateByPattern runs after the p fix and before the clip-end fixes below. Only frames with
    // no mark in their cycle can be marked, and that check also sees frames outside the section.
    if (options.WithDecimation) DecimateByPattern(project, s, e);
    // A match with the next frame cannot exist at the clip's last frame, nor a match with the
    // previous frame at frame 0, so these become c.
    if (e == project.LastFrame() && project.Frames[size_t(e)].Match == MatchN) project.Frames[size_t(e)].Match = MatchC;
    if (s == 0 && project.Frames[0].Match == MatchP) project.Frames[0].Match = MatchC;
}

void PatternGuidanceAllSections(Project& project, const PatternGuidanceOptions& options, int32_t edgeCutoff,
                                int32_t frameLimit, double cPenalty)
{
    // Checking up front fails the whole run before the log is cleared. An Exception thrown by any
    // one section stops the loop.
    if (!options.UseCCCNN && !options.UseCCNNN && !options.UseC) throw Exception("No patterns selected");
    project.ClearLog();
    const int count = project.GetSectionCount();
    for (int i = 0; i < count; ++i) {
        const int32_t start = project.GetSection(i)->FStartFrame;
        // Each section ends just before the next one in list order starts; the last section runs
        // to the clip's end.
        const int32_t end = i + 1 < count ? project.GetSection(i + 1)->FStartFrame - 1 : project.LastFrame();
        PatternGuidance(project, options, start, end, edgeCutoff, frameLimit, cPenalty);
    }
}

} // namespace velto
