/*
 * Timeline arithmetic with integer proportions computed in 64 bits: column x shows the frames
 * [FrameAt(x), EndOfColumn(x)), ColumnsOf inverts that mapping, WindowAround picks the frames in
 * view, and SummarizeColumns walks exactly each column's frames, so its work follows the window
 * rather than the clip.
 */
#include "velto/ui/timeline/timeline_columns.h"

#include "velto/core/exact_timing.h"

#include <algorithm>
#include <climits>

namespace velto {

namespace {

// Rounds up for a non-negative a and positive b.
int64_t ceilDiv(int64_t a, int64_t b) { return (a + b - 1) / b; }

} // namespace

int32_t TimelineWindow::FrameAt(int x) const
{
    if (width <= 0 || frames <= 0) return first;
    x = std::clamp(x, 0, width - 1);
    // Example: 500 frames over 800 columns, x = 3 gives 1500 / 800 = 1, so first + 1.
    return first + int32_t(int64_t(x) * frames / width);
}

int32_t TimelineWindow::EndOfColumn(int x) const
{
    const int32_t start = FrameAt(x);
    const int32_t next = x + 1 >= width ? first + frames : FrameAt(x + 1);
    // At least one frame: with 100 frames over 800 columns, columns 0..7 all start at frame 0 and
    // each ends at 1.
    return std::max(next, start + 1);
}

TimelineWindow::Columns TimelineWindow::ColumnsOf(int32_t frame) const
{
    Columns c;
    // Frames outside the window give the empty {0, -1}.
    if (width <= 0 || frames <= 0 || frame < first || frame >= first + frames) return c;
    const int64_t d = frame - first;
    // Column x shows frame d when floor(x * frames / width) == d, or when it is
    // the last column whose first frame lies at or before d.
    c.last = int(ceilDiv((d + 1) * width, frames)) - 1;
    // Example, 100 frames over 800: d = 5 gives last = 48 - 1 = 47 and first = 40. With 8000
    // frames over 800, d = 15 gives last 1 and first 2, lowered to 1, the column whose span 10..19
    // holds it.
    c.first = std::min(int(ceilDiv(d * width, frames)), c.last);
    c.last = std::min(c.last, width - 1);
    c.first = std::clamp(c.first, 0, c.last);
    return c;
}

int32_t ClampTimelineFrames(int32_t wanted, int32_t frameCount)
{
    if (frameCount <= 0) return 0;
    // The floor is 50 frames unless the clip is shorter: a 30-frame clip with 500 wanted gives 30.
    return std::clamp(wanted, std::min(MinTimelineFrames, frameCount), frameCount);
}

TimelineWindow WindowAround(int32_t current, int32_t frames, int32_t frameCount, int width)
{
    TimelineWindow w;
    w.frames = ClampTimelineFrames(frames, frameCount);
    // Example: current 10, 500 frames in a 10000-frame clip give first = clamp(-240, 0, 9500) = 0.
    w.first = std::clamp(current - w.frames / 2, 0, std::max(0, frameCount - w.frames));
    w.width = std::max(width, 0);
    return w;
}

ColumnPeaks SummarizeColumns(const Project& project, const TimelineWindow& window, std::vector<ColumnSummary>& columns)
{
    // Every call starts each column at zero.
    columns.assign(size_t(std::max(window.width, 0)), ColumnSummary{});
    ColumnPeaks peaks;
    // Caps the walk at the clip's end.
    const int32_t end = std::min(window.first + window.frames, project.FrameCount());
    const int32_t threshold = project.VThreshold;
    const bool exact = project.ExactTiming && project.DecimationApplies();
    for (int x = 0; x < window.width; ++x) {
        ColumnSummary& c = columns[size_t(x)];
        const TFrame* frame = project.Frames.data() + window.FrameAt(x);
        const TFrame* stop = project.Frames.data() + std::min(window.EndOfColumn(x), end);
        for (; frame < stop; ++frame) {
            const uint8_t m = frame->Match < 3 ? frame->Match : MatchC;
            const uint8_t alt = AlternativeMatch(*frame);
            c.mChosen = std::max(c.mChosen, frame->MMetric[m]);
            c.mAlternative = std::max(c.mAlternative, frame->MMetric[alt]);
            c.vChosen = std::max(c.vChosen, frame->VMetric[m]);
            c.vAlternative = std::max(c.vAlternative, frame->VMetric[alt]);
            c.dMetric = std::max(c.dMetric, frame->DMetric);
            c.decimate |= frame->Decimate;
            c.postProcess |= frame->PostProcess;
        }
        // Uses the column's largest vmetric, so one combed frame marks the whole column.
        c.combed = c.vChosen > threshold;
        if (exact) {
            // One look per cycle the column touches.
            const int32_t d = std::max(project.Distance, 1);
            const int32_t from = window.FrameAt(x), to = std::min(window.EndOfColumn(x), end) - 1;
            c.exactKeptMin = INT32_MAX;
            // Starts at the cycle holding the column's first frame: Distance 5 and frames 12..13
            // look only at the cycle from 10.
            for (int32_t s = from / d * d; s <= to; s += d) {
                const int32_t kept = ExactCycleKept(project, s);
                c.exactKeptMin = std::min(c.exactKeptMin, kept);
                c.exactKeptMax = std::max(c.exactKeptMax, kept);
            }
            // A column with no frames has looked at no cycle and reports 0.
            if (c.exactKeptMin == INT32_MAX) c.exactKeptMin = 0;
        }
        // Alternatives count too, so the gray line fits inside its lane.
        peaks.m = std::max({peaks.m, c.mChosen, c.mAlternative});
        peaks.v = std::max({peaks.v, c.vChosen, c.vAlternative});
        peaks.d = std::max(peaks.d, c.dMetric);
    }
    return peaks;
}

} // namespace velto
