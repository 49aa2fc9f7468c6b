/*
 * Removes one frame from each cycle of `cycle` input frames; mode 1 instead blends the chosen
 * frame with the next one and keeps the frame count. The choice rests on per-frame difference
 * metrics against the previous frame. ensureMetrics computes these lazily, in parallel batches,
 * and caches them through known_. droppedIn caches one decision per cycle from decide, and inputOf
 * maps output frames past the dropped one. Mode 2 weighs runs of duplicates across neighbouring
 * cycles, mode 3 blends five video frames into four, and an ovr file can force the dropped frame
 * of a cycle.
 */
#include "filters/decimate/decimate.h"

#include "core/environment.h"
#include "core/error.h"
#include "filters/fieldmatch/text_entries.h"
#include "filters/fieldmatch/text_overlay.h"
#include "filters/hints.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace asif {

namespace {
// quality 0: luma subsampled; 1: luma and chroma subsampled; 2: luma at full resolution; 3: luma
// and chroma at full resolution.
FrameDifference::Options differenceOptions(int quality, InstructionSet level)
{
    FrameDifference::Options o;
    o.instructionSet = level;
    o.cellWidth = o.cellHeight = 32;
    o.chroma = quality == 1 || quality == 3;
    o.subsample = quality < 2;
    return o;
}

std::string twoDecimals(double v)
{
    char buf[64];
    // Fixed notation with two decimals, so 3.14159 becomes "3.14".
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 2);
    return std::string(buf, r.ptr);
}

// Differences of noise alone stay within this ratio of each other.
constexpr double kNoiseRatio = 3.0;

// True when the top or the bottom field of `a` equals that of `b` (plane 0,
// a hint stamp left out).
bool repeatsAField(const Frame& a, const Frame& b)
{
    // Only plane 0 is compared; the rows of each field step by 2.
    const int rows = a.height(0), bytes = a.rowSize(0);
    for (int field = 0; field < 2; ++field) {
        bool same = true;
        for (int y = field; y < rows && same; y += 2) {
            // The first row skips its first kStampBytes, so a hint stamp there does not make
            // otherwise equal fields differ.
            const int skip = y == 0 ? std::min(kStampBytes, bytes) : 0;
            same = std::memcmp(a.read(0) + ptrdiff_t(y) * a.pitch(0) + skip, b.read(0) + ptrdiff_t(y) * b.pitch(0) + skip,
                               size_t(bytes - skip)) == 0;
        }
        if (same) return true;
    }
    return false;
}

} // namespace

Decimate::Decimate(ClipPtr child, const DecimateSettings& settings)
    : FilterClip(std::move(child)), s_(settings), inputFrames_(vi_.num_frames),
      difference_(vi_, differenceOptions(settings.quality, settings.instructionSet))
{
    if (!isYV12(vi_) && !isYUY2(vi_)) throw AsifError("Decimate: input must be YV12 or YUY2");
    checkRanges("Decimate", decimateOptions(), s_);
    if (s_.mode == 3 && s_.cycle != 5) throw AsifError("Decimate: mode=3 requires cycle=5");

    // Rounds up: 100 frames with cycle 5 give 20 cycles, while 101 frames give 21, the last one
    // partial.
    const int cycles = (inputFrames_ + s_.cycle - 1) / s_.cycle;
    metrics_.assign(size_t(inputFrames_), 0.0);
    known_.assign(size_t(inputFrames_), 0);
    repeatsField_.assign(size_t(inputFrames_), 0);
    printed_.assign(size_t(inputFrames_), 0);
    dropped_.assign(size_t(cycles), -1);
    override_.assign(size_t(cycles), -1);
    if (!s_.ovr.empty()) {
        for (const TextEntry& e : readTextEntries(s_.ovr, "Decimate: can't open ovr file")) {
            int f = 0;
            auto parts = splitText(e.text);
            if (parts.size() != 1 || !parseInt(parts[0], f))
                throw AsifError("Decimate: can't parse override entry " + std::to_string(e.lineNumber));
            // Frames out of range are ignored, and only the first valid entry for a cycle counts.
            if (f < 0 || f >= inputFrames_) continue;
            int& o = override_[size_t(f / s_.cycle)];
            if (o < 0) o = f;
        }
    }
    if (s_.mode != 1) {
        // Example: 100 frames with cycle 5 give 80 frames, and the rate is scaled by 4/5. The
        // int64 keeps the product from overflowing.
        vi_.num_frames = int(int64_t(inputFrames_) * (s_.cycle - 1) / s_.cycle);
        setFrameRate(vi_, vi_.fps_numerator * uint32_t(s_.cycle - 1), vi_.fps_denominator * uint32_t(s_.cycle));
    }
}

int Decimate::cycleEnd(int c) const { return std::min(cycleStart(c) + s_.cycle, inputFrames_); }

double Decimate::metric(int f)
{
    // Frame 0 has no previous frame, so its metric is always 0; out-of-range frames also give 0
    // without any computation.
    if (f <= 0 || f >= inputFrames_) return 0.0;
    ensureMetrics(f, f);
    return metrics_[size_t(f)];
}

// Computes the metrics of frames first..last that are not known yet.
void Decimate::ensureMetrics(int first, int last)
{
    // Clamping lets mode 2 look past either end of the clip.
    first = std::max(first, 0);
    last = std::min(last, inputFrames_ - 1);
    std::vector<int> todo;
    for (int f = first; f <= last; ++f)
        if (!known_[size_t(f)]) todo.push_back(f);
    if (todo.empty()) return;
    std::vector<FramePtr> frames; // frame f and f - 1 for every f to do
    for (int f : todo) {
        // Frames are fetched serially before the parallel work; slot 2i is frame f and slot 2i+1
        // is f - 1.
        frames.push_back(child_->getFrame(f));
        frames.push_back(child_->getFrame(f - 1));
    }
    // Only the modes that prefer a field repeat read it (not mode 2, the collector's metrics).
    const bool comparesFields = s_.repeats && s_.mode != 2;
    // Each task writes only its own frame's entries. known_ is set only after run returns, so a
    // metric still being computed is never taken as known.
    workers_.run(int(todo.size()), [&](int i) {
        int f = todo[size_t(i)];
        double value = 0.0;
        if (f > 0) {
            std::vector<uint64_t> cells;
            difference_.compute(*frames[size_t(2 * i)], *frames[size_t(2 * i + 1)], cells);
            uint64_t worst = cells.empty() ? 0 : *std::max_element(cells.begin(), cells.end());
            // The worst cell as a percentage of cellMaximum; a worst cell at half the maximum
            // gives 50.
            value = 100.0 * double(worst) / difference_.cellMaximum();
            if (comparesFields) repeatsField_[size_t(f)] = repeatsAField(*frames[size_t(2 * i)], *frames[size_t(2 * i + 1)]);
        }
        metrics_[size_t(f)] = value;
    });
    for (int f : todo) known_[size_t(f)] = 1;
}

// Lowest metric in [first, end), never frame 0 unless it is alone; earliest on ties.
int Decimate::lowestIn(int first, int end) const
{
    int best = -1;
    for (int f = first; f < end; ++f) {
        // Frame 0's metric is always 0, so without this skip it would always win the cycle.
        if (f == 0 && end - first > 1) continue;
        if (best < 0 || metrics_[size_t(f)] < metrics_[size_t(best)]) best = f;
    }
    return best;
}

int Decimate::preferFieldRepeat(int drop, int first, int end) const
{
    // Keeps the drop when repeats are off, when no frame was found, or when the chosen frame
    // already repeats a field.
    if (!s_.repeats || drop < 0 || repeatsField_[size_t(drop)]) return drop;
    int repeat = -1;
    for (int f = std::max(first, 1); f < end; ++f)
        if (repeatsField_[size_t(f)] && (repeat < 0 || metrics_[size_t(f)] < metrics_[size_t(repeat)])) repeat = f;
    // Example: with a drop metric of 1.0, a field repeat with 2.5 replaces it (2.5 ≤ 3.0), while
    // one with 3.5 does not.
    return repeat >= 0 && metrics_[size_t(repeat)] <= kNoiseRatio * metrics_[size_t(drop)] ? repeat : drop;
}

int Decimate::decide(int c)
{
    const int first = cycleStart(c), end = cycleEnd(c);
    const bool lookAround = s_.mode == 2;
    // Mode 2 needs the metrics of the neighbouring cycles to measure duplicate runs that cross
    // cycle edges.
    ensureMetrics(lookAround ? first - s_.cycle : first, lookAround ? end - 1 + s_.cycle : end - 1);

    int drop;
    if (override_[size_t(c)] >= 0) {
        drop = override_[size_t(c)];
    } else if (s_.mode == 2) {
        // Duplicates are frames below threshold2; the longest run of them
        // (counted across the neighbouring cycles) gives up its lowest frame.
        const int lo = std::max(first - s_.cycle, 0), hi = std::min(end + s_.cycle, inputFrames_);
        auto dup = [&](int f) { return f > 0 && metrics_[size_t(f)] < s_.threshold2; };
        drop = -1;
        int bestLength = 0;
        for (int f = first; f < end; ++f) {
            // Each run is examined once, from its first frame inside the cycle, and then extended
            // both ways within lo..hi.
            if (!dup(f) || (f > first && dup(f - 1))) continue; // start of a run inside the cycle
            int a = f, b = f;
            while (a - 1 >= lo && dup(a - 1)) --a;
            while (b + 1 < hi && dup(b + 1)) ++b;
            // The drop must still come from the part of the run that lies inside this cycle.
            int candidate = lowestIn(std::max(a, first), std::min(b + 1, end));
            int length = b - a + 1;
            // A longer run wins, and equal lengths go to the lower metric. The first candidate
            // always has length > 0, so `drop` is set before any tie compares against it.
            if (candidate >= 0 && (length > bestLength ||
                                   (length == bestLength && metrics_[size_t(candidate)] < metrics_[size_t(drop)]))) {
                bestLength = length;
                drop = candidate;
            }
        }
        // With no duplicates in the cycle, the lowest metric decides.
        if (drop < 0) drop = lowestIn(first, end);
    } else {
        drop = preferFieldRepeat(lowestIn(first, end), first, end);
    }

    if (s_.debug) {
        for (int f = first; f < end; ++f) {
            // printed_ makes each frame's metric print once, even when decisions for neighbouring
            // cycles cover it again.
            if (printed_[size_t(f)]) continue;
            printed_[size_t(f)] = 1;
            s_.debugOutput("Decimate: " + std::to_string(f) + ": " + twoDecimals(metrics_[size_t(f)]));
        }
        s_.debugOutput("Decimate: dropping frm " + std::to_string(drop) + " of " + std::to_string(first) +
                                 "-" + std::to_string(end - 1));
    }
    return drop;
}

int Decimate::droppedIn(int c)
{
    int& d = dropped_[size_t(c)];
    // -1 means undecided; caching keeps the metric batch and the debug output to one pass per
    // cycle.
    if (d < 0) d = decide(c);
    return d;
}

bool Decimate::isVideoCycle(int c)
{
    const int first = cycleStart(c), end = cycleEnd(c);
    // A partial last cycle is never treated as video.
    if (end - first < s_.cycle) return false;
    for (int f = first; f < end; ++f) {
        auto hint = readHint(*child_->getFrame(f), kDecombMagic);
        // Any frame carrying a decomb hint without the progressive flag marks the cycle as video.
        if (hint && !(*hint & kHintProgressive)) return true;
    }
    // Called only to fill the cycle's metrics.
    droppedIn(c); // metrics of the cycle
    // The cycle is video when even its lowest metric exceeds threshold, that is, when it has no
    // near-duplicate frame.
    return s_.threshold > 0 && metrics_[size_t(lowestIn(first, end))] > s_.threshold;
}

int Decimate::inputOf(int n)
{
    if (s_.mode == 1) return n;
    // Example with cycle 5: output 7 gives c = 1, j = 3 and f = 8; if frame 6 was dropped, f ≥ 6
    // moves it to 9.
    const int c = n / (s_.cycle - 1), j = n % (s_.cycle - 1);
    int f = cycleStart(c) + j;
    if (f >= droppedIn(c)) ++f;
    // Clamped for a partial last cycle, where the shift can run past the input.
    return std::min(f, inputFrames_ - 1);
}

bool Decimate::parity(int n) { return child_->getParity(inputOf(n)); }

FramePtr Decimate::frame(int n)
{
    FramePtr out;
    std::string note;
    if (s_.mode == 1) {
        const int c = n / s_.cycle;
        const int d = droppedIn(c);
        FramePtr f = child_->getFrame(n);
        // Only the chosen frame is blended, and never the last input frame, which has no next
        // frame.
        bool blend = n == d && n + 1 < inputFrames_;
        if (blend) {
            auto hint = readHint(*f, kDecombMagic);
            if (hint && !(*hint & kHintProgressive)) blend = false;
            // metrics_[d] is known here because droppedIn computed the cycle's metrics.
            if (s_.threshold > 0 && metrics_[size_t(d)] > s_.threshold) blend = false;
        }
        // A weight of 2 out of 4 gives an equal average.
        out = blend ? blendFrames(*f, *child_->getFrame(n + 1), 2) : f;
        note = blend ? "blended with " + std::to_string(n + 1) : "passed";
    } else {
        const int c = n / (s_.cycle - 1), j = n % (s_.cycle - 1);
        const int d = droppedIn(c);
        if (s_.mode == 3 && isVideoCycle(c)) {
            // Five video frames become four: output j sits at 5j/4 between its neighbours.
            int first = cycleStart(c), k = (5 * j) / 4, w = (5 * j) % 4;
            FramePtr a = child_->getFrame(first + k);
            out = w == 0 ? a : blendFrames(*a, *child_->getFrame(first + k + 1), w);
            note = "video cycle";
            if (s_.debug) s_.debugOutput("Decimate: blending video cycle " + std::to_string(first) + "-" + std::to_string(first + 4));
        } else {
            out = child_->getFrame(inputOf(n));
            note = "in frm " + std::to_string(inputOf(n)) + ", dropping " + std::to_string(d);
        }
    }
    if (s_.show) {
        // Draws on a copy, so the child's frame stays unchanged.
        FramePtr shown = copyFrame(*out);
        int c = s_.mode == 1 ? n / s_.cycle : n / (s_.cycle - 1);
        std::string metrics;
        for (int f = cycleStart(c); f < cycleEnd(c); ++f) metrics += twoDecimals(metrics_[size_t(f)]) + " ";
        drawTextLines(*shown, {"Decimate " + std::to_string(n), note, metrics});
        out = shown;
    }
    return out;
}

FramePtr blendFrames(const Frame& a, const Frame& b, int weightB)
{
    // Takes its size and pixel type from `a`; `b` is read with the same plane sizes.
    auto out = newFrame(a.width(), a.height(), a.pixelType());
    const int weightA = 4 - weightB;
    for (int i = 0; i < a.planeCount(); ++i) {
        int p = Frame::planeCode(i);
        for (int y = 0; y < a.height(p); ++y) {
            const uint8_t* ra = a.read(p) + ptrdiff_t(y) * a.pitch(p);
            const uint8_t* rb = b.read(p) + ptrdiff_t(y) * b.pitch(p);
            uint8_t* ro = out->write(p) + ptrdiff_t(y) * out->pitch(p);
            // The weights sum to 4 and +2 rounds. Example: a = 10, b = 13, weightB = 1 gives (30 +
            // 13 + 2) / 4 = 11.
            for (int x = 0; x < a.rowSize(p); ++x) ro[x] = uint8_t((weightA * ra[x] + weightB * rb[x] + 2) / 4);
        }
    }
    return out;
}

} // namespace asif
