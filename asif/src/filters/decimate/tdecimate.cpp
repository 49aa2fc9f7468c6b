/*
 * Drops cycleR frames from every cycle of cycle input frames, choosing the frames that differ
 * least from their predecessor. Per-frame metrics (the largest 2 x 2-cell window sum and the luma
 * total) are measured lazily in batches, and frames are fetched while the worker pool measures.
 * Each cycle is decided once, on its first request, and cached. Output frame n maps to a kept
 * frame of cycle n / keptPerCycle_. An ovr file can force frames kept or dropped, and an output
 * file receives the metrics once the last frame is delivered, or at destruction.
 */
#include "filters/decimate/tdecimate.h"

#include "core/environment.h"
#include "core/error.h"
#include "filters/fieldmatch/text_entries.h"
#include "filters/fieldmatch/text_overlay.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <functional>

namespace asif {

namespace {
// v & (v - 1) clears the lowest set bit, so it is zero only for a single-bit value: 8 passes and
// 12 gives 8, so it fails.
bool isPowerOfTwo(int v) { return v > 0 && (v & (v - 1)) == 0; }

// The settings, when they are valid for the clip (checked before the block sizes are used).
const TDecimateSettings& checked(const TDecimateSettings& s, const VideoInfo& vi)
{
    if (!isYV12(vi) && !isYUY2(vi)) throw AsifError("TDecimate: YV12 and YUY2 data only");
    if (s.mode != 0 && s.mode != 1)
        throw AsifError("TDecimate: mode " + std::to_string(s.mode) + " is not supported (use 0 or 1)");
    checkRanges("TDecimate", tdecimateOptions(), s);
    // At least one frame per cycle must stay, because keptPerCycle_ = cycle - cycleR divides the
    // output frame number in inputOf.
    if (s.cycleR < 1 || s.cycleR >= s.cycle) throw AsifError("TDecimate: cycleR must be at least 1 and less than cycle");
    if (!isPowerOfTwo(s.blockx) || s.blockx < 4 || s.blockx > 2048)
        throw AsifError("TDecimate: blockx must be a power of 2 from 4 to 2048");
    if (!isPowerOfTwo(s.blocky) || s.blocky < 4 || s.blocky > 2048)
        throw AsifError("TDecimate: blocky must be a power of 2 from 4 to 2048");
    return s;
}

FrameDifference::Options differenceOptions(const TDecimateSettings& s)
{
    FrameDifference::Options o;
    // Cells are half a block in each direction, so measure's 2 x 2-cell windows are full blocks
    // that overlap by half. For example, blockx 32 gives 16-wide cells.
    o.cellWidth = s.blockx / 2;
    o.cellHeight = s.blocky / 2;
    o.chroma = s.chroma;
    o.noise = s.nt;
    o.squared = s.ssd;
    o.instructionSet = s.instructionSet;
    return o;
}

std::string percentText(double v)
{
    char buf[64];
    // Fixed notation with two decimals, so 3.5 prints as "3.50".
    auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, 2);
    return std::string(buf, r.ptr);
}
} // namespace

TDecimate::TDecimate(ClipPtr child, const TDecimateSettings& settings)
    : FilterClip(std::move(child)), s_(checked(settings, vi_)), inputFrames_(vi_.num_frames),
      keptPerCycle_(settings.cycle - settings.cycleR), difference_(vi_, differenceOptions(settings)),
      windowMaximum_(4 * difference_.cellMaximum())
{
    // Fails when the filter is built rather than when the metrics are written.
    if (!s_.output.empty() && !canCreateFile(s_.output))
        throw AsifError("TDecimate: can't create Output file " + s_.output);

    metrics_.assign(size_t(inputFrames_), Metrics{});
    known_.assign(size_t(inputFrames_), 0);
    // Rounded up so that a partial last cycle counts: 103 frames with cycle 5 give 21 cycles.
    const int cycles = (inputFrames_ + s_.cycle - 1) / s_.cycle;
    kept_.resize(size_t(cycles));
    decided_.assign(size_t(cycles), 0);

    if (!s_.ovr.empty()) {
        const auto entries = readTextEntries(s_.ovr, "TDecimate: can't open ovr file");
        // One value per input frame: -1 means no override, 1 means keep ('+') and 0 means drop
        // ('-').
        override_.assign(size_t(inputFrames_), -1);
        for (const TextEntry& e : entries) {
            auto bad = [&] { return AsifError("TDecimate: can't parse override entry " + std::to_string(e.lineNumber)); };
            auto parts = splitText(e.text);
            int first = 0, last = 0;
            // An entry is either "frame code" or "first last code".
            if (parts.size() < 2 || !parseInt(parts[0], first)) throw bad();
            size_t codeAt = 1;
            if (parts.size() == 3) {
                if (!parseInt(parts[1], last) || last < first) throw bad();
                codeAt = 2;
            } else if (parts.size() != 2) {
                throw bad();
            }
            std::string_view code = parts[codeAt];
            if (code == "v" || code == "f") continue; // film/video marks matter only to hybrid modes
            if (code.empty() || code.find_first_not_of("+-") != std::string_view::npos) throw bad();
            // With a single frame number, the code covers as many frames as it has characters, so
            // "10 +-+" sets frames 10 to 12. With a range, the code repeats: "10 19 +----" keeps
            // frames 10 and 15 and drops the rest.
            if (codeAt == 1) last = first + int(code.size()) - 1;
            // Frames outside the input are skipped; a negative first frame starts at 0.
            for (int f = std::max(first, 0); f <= last && f < inputFrames_; ++f)
                override_[size_t(f)] = code[size_t(f - first) % code.size()] == '+' ? 1 : 0;
        }
    }

    // Rounded down, with a 64-bit product: 103 frames with cycle 5 and cycleR 1 give 103 * 4 / 5 =
    // 82.
    const int64_t total = int64_t(inputFrames_) * keptPerCycle_ / s_.cycle;
    vi_.num_frames = int(total);
    // The rate is scaled by the kept share of a cycle, for example 4/5 of the input rate.
    setFrameRate(vi_, vi_.fps_numerator * uint32_t(keptPerCycle_), vi_.fps_denominator * uint32_t(s_.cycle));
}

TDecimate::~TDecimate()
{
    // Writes metrics measured since the last successful write; here a failed write goes
    // unreported.
    if (outputDirty_) writeOutput();
}

int TDecimate::dropsIn(int c) const
{
    const int first = cycleStart(c), end = cycleEnd(c);
    if (end - first == s_.cycle) return s_.cycleR;
    // A partial last cycle keeps what the frame count leaves for it.
    int keptBefore = c * keptPerCycle_;
    // vi_.num_frames is the output count here. With 103 frames, cycle 5 and cycleR 1, cycle 20
    // holds 3 frames, and 82 - 80 = 2 are left to keep, so 1 is dropped.
    return (end - first) - (vi_.num_frames - keptBefore);
}

TDecimate::Metrics TDecimate::metricsOf(int f)
{
    // Frames outside the input get zero metrics.
    if (f < 0 || f >= inputFrames_) return {};
    ensureMetrics(f, f);
    return metrics_[size_t(f)];
}

TDecimate::Metrics TDecimate::measure(const Frame& frame, const Frame& previous) const
{
    std::vector<uint64_t> cells;
    Metrics m;
    m.scene = int64_t(difference_.compute(frame, previous, cells));
    // Windows of 2 x 2 cells, one cell apart: blocks that overlap by half.
    const int cols = difference_.columns(), rows = difference_.rows();
    uint64_t worst = 0;
    // Windows on the last row or column take only the cells that exist, so edge windows sum fewer
    // cells.
    for (int y = 0; y < rows; ++y) {
        const uint64_t* r0 = cells.data() + size_t(y) * size_t(cols);
        const uint64_t* r1 = y + 1 < rows ? r0 + cols : nullptr;
        for (int x = 0; x < cols; ++x) {
            uint64_t sum = r0[x] + (x + 1 < cols ? r0[x + 1] : 0);
            if (r1) sum += r1[x] + (x + 1 < cols ? r1[x + 1] : 0);
            worst = std::max(worst, sum);
        }
    }
    m.difference = int64_t(worst);
    return m;
}

void TDecimate::ensureMetrics(int first, int last)
{
    first = std::max(first, 0);
    last = std::min(last, inputFrames_ - 1);
    std::vector<int> todo;
    for (int f = first; f <= last; ++f)
        if (!known_[size_t(f)]) todo.push_back(f);
    if (todo.empty()) return;
    // Frames are asked for in the order f, f - 1 for each frame to measure; each
    // difference is measured on the pool while the caller makes the next frames.
    const int count = int(todo.size());
    std::vector<FramePtr> frames(2 * size_t(count));
    auto fetch = [&](int i) {
        frames[size_t(2 * i)] = child_->getFrame(todo[size_t(i)]);
        frames[size_t(2 * i + 1)] = child_->getFrame(todo[size_t(i)] - 1);
    };
    fetch(0);
    for (int i = 0; i < count; ++i) {
        // i is captured by value, so each task measures its own pair. The task frees the pair once
        // measured, so frames do not pile up over a batch.
        const std::function<void(int)> task = [&, i](int) {
            const int f = todo[size_t(i)];
            // Frame 0 has no predecessor and keeps zero metrics.
            metrics_[size_t(f)] = f > 0 ? measure(*frames[size_t(2 * i)], *frames[size_t(2 * i + 1)]) : Metrics{};
            frames[size_t(2 * i)].reset();
            frames[size_t(2 * i + 1)].reset();
        };
        workers_.start(1, task);
        workers_.finishAfter([&] {
            if (i + 1 < count) fetch(i + 1);
        });
    }
    // Frames are marked known only after every task of the batch has finished.
    for (int f : todo) known_[size_t(f)] = 1;
    outputDirty_ = !s_.output.empty();
}

std::vector<int> TDecimate::decide(int c)
{
    const int first = cycleStart(c), end = cycleEnd(c);
    // The clamp keeps a partial cycle's drop count between 0 and its frame count.
    const int drops = std::clamp(dropsIn(c), 0, end - first);
    // Mode 1 also measures one cycle on each side, because the duplicate runs it compares may
    // extend across cycle boundaries.
    ensureMetrics(s_.mode == 1 ? first - s_.cycle : first, s_.mode == 1 ? end - 1 + s_.cycle : end - 1);

    std::vector<char> dropped(size_t(end - first), 0);
    auto isDropped = [&](int f) { return dropped[size_t(f - first)] != 0; };
    auto forced = [&](int f) { return override_.empty() ? -1 : int(override_[size_t(f)]); };
    int left = drops;
    // Forced drops go first, in frame order. Forced drops beyond the cycle's drop count are not
    // honoured.
    for (int f = first; f < end && left > 0; ++f)
        if (forced(f) == 0) {
            dropped[size_t(f - first)] = 1;
            --left;
        }
    // Frames that may still go: not kept by an override, frame 0 only when nothing else can.
    auto eligible = [&](int f) { return !isDropped(f) && forced(f) != 1 && !(f == 0 && end - first > 1); };
    auto lowest = [&](auto&& accept) {
        int best = -1;
        for (int f = first; f < end; ++f)
            if (eligible(f) && accept(f) && (best < 0 || metrics_[size_t(f)].difference < metrics_[size_t(best)].difference))
                best = f;
        return best;
    };
    const int lo = std::max(first - s_.cycle, 0), hi = std::min(end + s_.cycle, inputFrames_);
    std::vector<char> dup(size_t(hi - lo), 0);
    // Frame 0 is never a duplicate.
    for (int f = lo; f < hi; ++f) dup[size_t(f - lo)] = f > 0 && percent(metrics_[size_t(f)].difference) <= s_.dupThresh;
    auto isDup = [&](int f) { return f >= lo && f < hi && dup[size_t(f - lo)] != 0; };

    for (; left > 0; --left) {
        int pick = -1;
        if (s_.mode == 1) {
            // The longest run of duplicates that still has a frame to give in this cycle.
            int bestLength = 0;
            for (int f = first; f < end; ++f) {
                // Starts only at a run's first frame inside the cycle, or at the cycle's first
                // frame when a run enters from the previous cycle. Each run is then extended both
                // ways, possibly past the cycle.
                if (!isDup(f) || (f > first && isDup(f - 1))) continue;
                int a = f, b = f;
                while (isDup(a - 1)) --a;
                while (isDup(b + 1)) ++b;
                int candidate = lowest([&](int g) { return g >= a && g <= b; });
                // A longer run wins; between runs of equal length, the candidate with the lower
                // difference wins.
                if (candidate >= 0 && (b - a + 1 > bestLength ||
                                       (b - a + 1 == bestLength &&
                                        metrics_[size_t(candidate)].difference < metrics_[size_t(pick)].difference))) {
                    bestLength = b - a + 1;
                    pick = candidate;
                }
            }
        }
        // Without a usable run, this takes the eligible frame with the lowest difference.
        if (pick < 0) pick = lowest([](int) { return true; });
        if (pick < 0) // only kept frames left: overrides cannot all be honoured
            for (int f = end - 1; f >= first && pick < 0; --f)
                if (!isDropped(f)) pick = f;
        dropped[size_t(pick - first)] = 1;
        if (isDup(pick)) dup[size_t(pick - lo)] = 0; // splits its run
    }

    std::vector<int> kept;
    for (int f = first; f < end; ++f)
        if (!isDropped(f)) kept.push_back(f);
    if (s_.debug) {
        for (int f = first; f < end; ++f)
            s_.debugOutput("TDecimate: frame " + std::to_string(f) + ": diff " +
                                     std::to_string(metrics_[size_t(f)].difference) + " (" +
                                     percentText(percent(metrics_[size_t(f)].difference)) + "%) scene " +
                                     std::to_string(metrics_[size_t(f)].scene) + (isDropped(f) ? " dropped" : ""));
    }
    return kept;
}

const std::vector<int>& TDecimate::keptIn(int c)
{
    // decided_ tells an undecided cycle from one whose kept list is empty, because every frame of
    // a cycle may be dropped.
    if (!decided_[size_t(c)]) {
        kept_[size_t(c)] = decide(c);
        decided_[size_t(c)] = 1;
    }
    return kept_[size_t(c)];
}

int TDecimate::inputOf(int n)
{
    // With keptPerCycle_ 4, n = 9 gives cycle 2 and j = 1, which is the second kept frame of input
    // frames 10 to 14.
    const int c = n / keptPerCycle_, j = n % keptPerCycle_;
    const auto& kept = keptIn(c);
    // An empty cycle falls back to its first frame. A j past a short kept list, as in a partial
    // last cycle, takes the last kept frame.
    return kept.empty() ? std::min(cycleStart(c), inputFrames_ - 1) : kept[size_t(std::min<int>(j, int(kept.size()) - 1))];
}

bool TDecimate::parity(int n) { return child_->getParity(inputOf(n)); }

FramePtr TDecimate::frame(int n)
{
    const int input = inputOf(n);
    FramePtr out = child_->getFrame(input);
    if (s_.display) {
        out = copyFrame(*out);
        Metrics m = metricsOf(input);
        drawTextLines(*out, {"TDecimate " + std::to_string(n) + " in frm " + std::to_string(input),
                             "diff " + std::to_string(m.difference) + " (" + percentText(percent(m.difference)) + "%)",
                             "scene " + std::to_string(m.scene)});
    }
    // Batches of 64 frames keep each ensureMetrics call's frame list bounded. A failed write
    // throws here.
    if (n == vi_.num_frames - 1 && !s_.output.empty()) {
        // The whole input is in the file once the last frame is out.
        for (int f = 0; f < inputFrames_; f += 64) ensureMetrics(f, f + 63);
        if (!writeOutput()) throw AsifError("TDecimate: can't write Output file " + s_.output);
    }
    return out;
}

bool TDecimate::writeOutput()
{
    // The settings that shape the metrics are hashed with crc32 into the header.
    std::string settings = "mode=" + std::to_string(s_.mode) + " cycleR=" + std::to_string(s_.cycleR) +
                           " cycle=" + std::to_string(s_.cycle) + " nt=" + std::to_string(s_.nt) +
                           " blockx=" + std::to_string(s_.blockx) + " blocky=" + std::to_string(s_.blocky) +
                           " chroma=" + std::to_string(int(s_.chroma)) + " ssd=" + std::to_string(int(s_.ssd));
    char header[160];
    std::snprintf(header, sizeof header, "#TDecimate 1.0 (asif)\n#crc32 = %08x, blockx = %d, blocky = %d, chroma = %c\n",
                  crc32(settings), s_.blockx, s_.blocky, s_.chroma ? 'T' : 'F');
    std::string text = header;
    for (int f = 0; f < inputFrames_; ++f) {
        // Only measured frames are written, one line each: frame number, difference and scene.
        if (!known_[size_t(f)]) continue;
        text += std::to_string(f) + " " + std::to_string(metrics_[size_t(f)].difference) + " " +
                std::to_string(metrics_[size_t(f)].scene) + "\n";
    }
    if (!writeTextFile(s_.output, text)) return false;
    // The flag is cleared only on success, so the destructor tries again after a failure.
    outputDirty_ = false;
    return true;
}

} // namespace asif
