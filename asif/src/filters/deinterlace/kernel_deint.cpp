/*
 * Produces each output frame of KernelDeint and LeakKernelDeint. It copies the kept field of the
 * current frame and rebuilds every row of the other field with a vertical kernel whose high-pass
 * taps come from the neighbouring frame. Row work goes through the RowKernels table chosen at
 * construction, whose plain and vector versions give equal bytes. After the kernel, samples that
 * moved by no more than the threshold against the neighbour are put back from the current frame;
 * with map, moving samples are painted instead. In linked mode, luma motion masks are recorded per
 * rebuilt row so that YV12 chroma rows can reuse them.
 */
#include "filters/deinterlace/kernel_deint.h"

#include "core/environment.h"
#include "core/error.h"
#include "core/video_info.h"
#include "filters/deinterlace/field_common.h"
#include "filters/deinterlace/row_kernels.h"
#include "filters/hints.h"

#include <vector>

namespace asif::deint {

KernelDeintClip::KernelDeintClip(ClipPtr child, KernelDeintOptions options)
    : FilterClip(std::move(child)), opt_(std::move(options))
{
    requireYV12OrYUY2(vi_, opt_.name);
    checkRanges(opt_.name, kernelDeintOptions(opt_.name), opt_);
}

FramePtr KernelDeintClip::frame(int n)
{
    FramePtr cur = child_->getFrame(n);
    if (hintVerdict(*cur) == HintVerdict::Clean) {
        if (opt_.debug) opt_.debugOutput(opt_.name + ": frame " + std::to_string(n) + ": clean (hint)");
        return cur;
    }
    // Frame 0 has no predecessor, so it uses frame 1 as its neighbour.
    FramePtr prev = child_->getFrame(n > 0 ? n - 1 : n + 1);
    const bool keepTop = opt_.order == 1;
    const bool yuy2 = isYUY2(vi_);
    FramePtr out = newFrame(vi_);
    copyField(*cur, *out, keepTop);

    // Luma masks by rebuilt row, for chroma that follows luma.
    const int lumaWidth = cur->rowSize(0);
    const bool linkChroma = opt_.linked && opt_.threshold > 0;
    std::vector<uint8_t> lumaMasks;
    // One slot per rebuilt luma row: those rows share one parity, so y / 2 gives distinct slots,
    // and height / 2 + 1 covers the last one.
    if (linkChroma) lumaMasks.assign(size_t(lumaWidth) * size_t(cur->height(0) / 2 + 1), 0);

    forEachRebuiltRow(*cur, keepTop, [&](int plane, int y) {
        thread_local std::vector<uint8_t> scratch;
        PlaneRows c = planeRows(*cur, plane), p = planeRows(*prev, plane);
        MutablePlaneRows o = writableRows(*out, plane);
        const int w = c.width;
        const uint8_t* kept[4] = {c.row(y - 3), c.row(y - 1), c.row(y + 1), c.row(y + 3)};
        // High-pass part from the previous frame's rebuilt field (with twoway averaged with this frame's).
        const uint8_t* prevRows[5] = {p.row(y - 4), p.row(y - 2), p.row(y), p.row(y + 2), p.row(y + 4)};
        const uint8_t* curRows[5] = {c.row(y - 4), c.row(y - 2), c.row(y), c.row(y + 2), c.row(y + 4)};
        uint8_t* dst = o.row(y);
        if (opt_.twoway)
            rows_.kernelRowAveraged(dst, kept, prevRows, curRows, w, opt_.sharp);
        else
            rows_.kernelRow(dst, kept, prevRows, w, opt_.sharp);
        // With threshold 0 every rebuilt sample stays, so unless map needs painting the kernel
        // result is final.
        if (opt_.threshold == 0 && !opt_.map) return;

        const RowPair pairs[3] = {{c.row(y), p.row(y)}, {c.row(y - 1), p.row(y - 1)}, {c.row(y + 1), p.row(y + 1)}};
        const bool needMask = opt_.map || linkChroma || (yuy2 && opt_.linked);
        // With no mask to store, share or paint, the combined test-and-restore call avoids
        // building a mask at all.
        if (opt_.threshold > 0 && !needMask) {
            rows_.keepStaticWhere(dst, c.row(y), pairs, 3, opt_.threshold, w);
            return;
        }

        if (scratch.size() < size_t(w)) scratch.resize(size_t(w));
        uint8_t* mask = scratch.data();
        if (opt_.threshold == 0) {
            std::fill(mask, mask + w, uint8_t(0xFF));
        } else if (plane > 0 && linkChroma) {
            // Chroma row y of field f covers luma rows 2y - f and 2y - f + 2 of the same field.
            int f = y & 1;
            int lumaHeight = cur->height(0);
            // Reads masks written when luma rows ran, so chroma here depends on this frame's luma
            // rows having been processed first. Each chroma column x covers luma columns 2x and 2x
            // + 1 in both luma rows; for example, chroma row 5 (f = 1) ORs the masks of luma rows
            // 9 and 11.
            const uint8_t* m0 = &lumaMasks[size_t(fieldRow(2 * y - f, lumaHeight) / 2) * size_t(lumaWidth)];
            const uint8_t* m1 = &lumaMasks[size_t(fieldRow(2 * y - f + 2, lumaHeight) / 2) * size_t(lumaWidth)];
            for (int x = 0; x < w; ++x) mask[x] = m0[2 * x] | m0[2 * x + 1] | m1[2 * x] | m1[2 * x + 1];
        } else {
            rows_.motionMask(mask, pairs, 3, opt_.threshold, w);
            // YUY2 bytes run Y U Y V, so both chroma bytes of a pair move when either luma byte
            // does: mask 0, 0, 0xFF, 0 becomes 0, 0xFF, 0xFF, 0xFF.
            if (yuy2 && opt_.linked)
                for (int x = 0; x + 3 < w; x += 4) mask[x + 1] = mask[x + 3] = mask[x] | mask[x + 2];
            // Stored after the YUY2 linking step, in the slot that the chroma branch later reads
            // for this luma row.
            if (linkChroma && plane == 0) std::copy(mask, mask + w, &lumaMasks[size_t(y / 2) * size_t(lumaWidth)]);
        }
        // Map output marks moving luma with 235 and moving chroma with 128; for YUY2 the
        // interleaved flag keeps odd (chroma) bytes at 128.
        if (opt_.map)
            paintMask(dst, c.row(y), mask, w, plane == 0 ? 235 : 128, yuy2);
        else
            rows_.keepStatic(dst, c.row(y), mask, w);
    });

    carryHint(*cur, *out);
    if (opt_.debug) opt_.debugOutput(opt_.name + ": frame " + std::to_string(n) + ": deinterlaced");
    return out;
}

} // namespace asif::deint
