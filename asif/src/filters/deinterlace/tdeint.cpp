/*
 * Implements TDeint. For each frame it decides whether to deinterlace, using hints, the full flag
 * or a combing detector; if so, it copies the kept field and rebuilds the other with one of six
 * interpolation types. Detection reads frames of the child, while the rebuilt frame takes its
 * samples from source_, which is clip2 when given. In mode 1 each input frame yields two outputs,
 * keeping each field in turn. After interpolation, samples whose neighbourhood stayed within the
 * thresholds over time are restored from the current frame, or moving ones are painted when map is
 * set.
 */
#include "filters/deinterlace/tdeint.h"

#include "core/environment.h"
#include "core/error.h"
#include "core/video_info.h"
#include "filters/deinterlace/comb_detect.h"
#include "filters/deinterlace/edge_interpolator.h"
#include "filters/deinterlace/field_common.h"
#include "filters/deinterlace/row_kernels.h"
#include "filters/hints.h"

#include <vector>

namespace asif::deint {

namespace {
const char* kName = "TDeint";
constexpr int kElaRadius = 2;
constexpr int kEla2Radius = 6;
} // namespace

TDeintClip::TDeintClip(ClipPtr child, TDeintOptions options)
    : FilterClip(std::move(child)), opt_(std::move(options))
{
    requireYV12OrYUY2(vi_, kName);
    checkRanges(kName, tdeintOptions(), opt_);
    // clip2 must match the child in size, format and frame count, so frame numbers and row layouts
    // agree between the two.
    source_ = opt_.clip2 ? opt_.clip2 : child_;
    if (opt_.clip2) {
        const VideoInfo& v2 = opt_.clip2->vi();
        if (v2.width != vi_.width || v2.height != vi_.height || v2.pixel_type != vi_.pixel_type ||
            v2.num_frames != vi_.num_frames)
            throw AsifError("TDeint: clip2 must have the same size, format and frame count");
    }
    if (opt_.mode == 1) {
        // Mode 1 doubles the frame count and rate; frame() maps output n back to input n / 2.
        vi_.num_frames *= 2;
        setFrameRate(vi_, vi_.fps_numerator * 2, vi_.fps_denominator);
    }
}

FramePtr TDeintClip::frame(int n)
{
    const int src = opt_.mode == 1 ? n / 2 : n;
    FramePtr input = child_->getFrame(src);
    bool process;
    const char* reason;
    // Hints are read only when enabled, and a hint of either kind decides without running
    // detection.
    HintVerdict hint = opt_.hints ? hintVerdict(*input) : HintVerdict::None;
    if (hint != HintVerdict::None) {
        process = hint == HintVerdict::Combed;
        reason = "hint";
    } else if (opt_.full) {
        process = true;
        reason = "full";
    } else {
        // The detector receives cthresh squared; for example, cthresh 6 becomes 36.
        process = isFrameCombed(*input, opt_.cthresh * opt_.cthresh, opt_.chroma, opt_.mi, opt_.blockx, opt_.blocky);
        reason = "detected";
    }
    if (opt_.debug)
        opt_.debugOutput(std::string(kName) + ": frame " + std::to_string(n) + ": " +
                                 (process ? "deinterlaced" : "clean") + " (" + reason + ")");
    if (!process) return input;

    // order -1 takes this frame's parity from source_; otherwise 1 means top field first and 0
    // bottom field first.
    const bool tff = opt_.order == -1 ? source_->getParity(src) : opt_.order == 1;
    bool keepTop;
    if (opt_.mode == 1)
        keepTop = (n % 2 == 0) == tff;
    else
        keepTop = opt_.field == -1 ? tff : opt_.field == 1;
    FramePtr out = deinterlace(src, keepTop, tff);
    carryHint(*input, *out);
    return out;
}

FramePtr TDeintClip::deinterlace(int n, bool keepTop, bool tff)
{
    FramePtr cur = source_->getFrame(n);
    FramePtr prev = source_->getFrame(n - 1);
    FramePtr next = source_->getFrame(n + 1);
    // The rebuilt field's nearest neighbours in time: when the kept field comes
    // first in its frame, the other parity was shot just before (frame n-1) and
    // just after (frame n); otherwise in frames n and n+1.
    const bool keptFirst = keepTop == tff;
    const Frame& before = keptFirst ? *prev : *cur;
    const Frame& after = keptFirst ? *cur : *next;
    const bool yuy2 = isYUY2(vi_);

    FramePtr out = newFrame(vi_);
    copyField(*cur, *out, keepTop);

    forEachRebuiltRow(*cur, keepTop, [&](int plane, int y) {
        thread_local std::vector<uint8_t> scratch;
        PlaneRows c = planeRows(*cur, plane), p = planeRows(*prev, plane), nx = planeRows(*next, plane);
        PlaneRows early = planeRows(before, plane), late = planeRows(after, plane);
        MutablePlaneRows o = writableRows(*out, plane);
        const int w = c.width;
        uint8_t* dst = o.row(y);
        const uint8_t* kept[4] = {c.row(y - 3), c.row(y - 1), c.row(y + 1), c.row(y + 3)};
        if (scratch.size() < size_t(w)) scratch.resize(size_t(w));
        uint8_t* mask = scratch.data();

        // scratch doubles as a temporary for type 5 before motionMask overwrites it below.
        switch (opt_.type) {
        case 0:
            rows_.cubicRow(dst, kept, w);
            break;
        case 1:
        case 3:
            // Types 1 and 3 share the edge-directed interpolator and differ only in search radius,
            // 2 or 6.
            edgeDirectedRow(dst, kept[0], kept[1], kept[2], kept[3], w, yuy2, opt_.type == 1 ? kElaRadius : kEla2Radius,
                            0);
            break;
        case 2: { // high-pass part from the average of the two nearest fields of this parity
            const uint8_t* a[5] = {early.row(y - 4), early.row(y - 2), early.row(y), early.row(y + 2), early.row(y + 4)};
            const uint8_t* b[5] = {late.row(y - 4), late.row(y - 2), late.row(y), late.row(y + 2), late.row(y + 4)};
            rows_.kernelRowAveraged(dst, kept, a, b, w, opt_.sharp);
            break;
        }
        case 4:
            // Type 4 blends the current frame's own row y, from the field being replaced, with its
            // two kept neighbours.
            rows_.blendRow(dst, kept[1], c.row(y), kept[2], w);
            break;
        default: // 5: spatial and temporal averages, averaged
            // Type 5 averages the spatial mean of the kept rows with the temporal mean of the
            // nearest opposite-parity rows; for example, spatial 100 and temporal 50 give 75.
            rows_.averageRow(mask, kept[1], kept[2], w);
            rows_.averageRow(dst, early.row(y), late.row(y), w);
            rows_.averageRow(dst, mask, dst, w);
            break;
        }

        // The first pair compares the two nearest fields of the rebuilt parity with each other;
        // the other four compare each adjacent kept row with the same row in the previous and next
        // frames.
        const RowPair pairs[5] = {{early.row(y), late.row(y)},
                                  {c.row(y - 1), p.row(y - 1)},
                                  {c.row(y - 1), nx.row(y - 1)},
                                  {c.row(y + 1), p.row(y + 1)},
                                  {c.row(y + 1), nx.row(y + 1)}};
        // YUY2 interleaves chroma with luma in one plane, so the luma threshold first applies to
        // the whole row.
        const int thr = plane == 0 || yuy2 ? opt_.mthreshL : opt_.mthreshC;
        const bool chromaBytesApart = yuy2 && opt_.mthreshC != opt_.mthreshL;
        if (!opt_.map && !chromaBytesApart) {
            rows_.keepStaticWhere(dst, c.row(y), pairs, 5, thr, w);
            return;
        }
        rows_.motionMask(mask, pairs, 5, thr, w);
        // Odd YUY2 bytes are chroma and take a mask computed with mthreshC. For example, with
        // mthreshL 6 and mthreshC 10, a chroma difference of 8 marks the luma mask moving but
        // leaves that byte static.
        if (chromaBytesApart) { // chroma bytes of YUY2 get their own threshold
            std::vector<uint8_t> chromaMask(static_cast<size_t>(w));
            rows_.motionMask(chromaMask.data(), pairs, 5, opt_.mthreshC, w);
            for (int x = 1; x < w; x += 2) mask[x] = chromaMask[size_t(x)];
        }
        // Map paints as in KernelDeint: 235 for moving luma and 128 for moving chroma.
        if (opt_.map)
            paintMask(dst, c.row(y), mask, w, plane == 0 ? 235 : 128, yuy2);
        else
            rows_.keepStatic(dst, c.row(y), mask, w);
    });
    return out;
}

} // namespace asif::deint
