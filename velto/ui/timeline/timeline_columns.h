#pragma once
#include "velto/core/project.h"

#include <cstdint>
#include <vector>

// The metric timeline's arithmetic, free of widgets: which frames it shows,
// which pixel column shows which frames, and what each column sums up. Work
// is bounded by the frames in view, never by the clip.
namespace velto {

// Fewest frames the timeline spans (unless the clip is shorter).
constexpr int32_t MinTimelineFrames = 50;

// Frames first .. first + frames - 1 shown across `width` pixel columns.
struct TimelineWindow {
    int32_t first = 0;
    int32_t frames = 0;
    int width = 0;

    // The first frame column x shows; clicks at x go there.
    int32_t FrameAt(int x) const;
    // Columns showing `frame`: several when zoomed in, one when a column holds
    // several frames; {first, last}, clamped to the width.
    struct Columns {
        int first = 0;
        int last = -1;
    };
    Columns ColumnsOf(int32_t frame) const;
    // Frames shown in column x: [FrameAt(x), end).
    int32_t EndOfColumn(int x) const;
};

// Frames the timeline spans for a wanted span: at least MinTimelineFrames, at
// most the clip.
int32_t ClampTimelineFrames(int32_t wanted, int32_t frameCount);

// `frames` frames around `current` (centred, pushed inside the clip).
TimelineWindow WindowAround(int32_t current, int32_t frames, int32_t frameCount, int width);

// The match whose metrics stand beside the chosen one: c for n and p, and for
// c whichever of n and p matches better (the lower match metric).
inline uint8_t AlternativeMatch(const TFrame& frame)
{
    if (frame.Match != MatchC) return MatchC;
    return frame.MMetric[MatchP] < frame.MMetric[MatchN] ? MatchP : MatchN;
}

// One pixel column: the largest metrics of its frames and whether any of
// them carries a mark.
struct ColumnSummary {
    int32_t mChosen = 0;
    int32_t mAlternative = 0;
    int32_t vChosen = 0;
    int32_t vAlternative = 0;
    int32_t dMetric = 0;
    bool decimate = false;
    bool postProcess = false;
    bool combed = false; // a frame's vmetric of its match exceeds VThreshold
    // Timing-exact mode: the fewest and most frames a cycle of the column keeps
    // (0 when the mode is off).
    int32_t exactKeptMin = 0;
    int32_t exactKeptMax = 0;
};

// Largest values over the window, the lanes' scales.
struct ColumnPeaks {
    int32_t m = 0;
    int32_t v = 0;
    int32_t d = 0;
};

// Fills `columns` (one entry per pixel column) for the window; returns the peaks.
ColumnPeaks SummarizeColumns(const Project& project, const TimelineWindow& window, std::vector<ColumnSummary>& columns);

} // namespace velto
