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
    if (opt_.order != 0 && opt_.order != 1) throw AsifError(opt_.name + ": order must be 0 or 1");
    if (opt_.threshold < 0 || opt_.threshold > 255) throw AsifError(opt_.name + ": threshold must be 0 to 255");
}

FramePtr KernelDeintClip::frame(int n)
{
    FramePtr cur = child_->getFrame(n);
    if (hintVerdict(*cur) == HintVerdict::Clean) {
        if (opt_.debug) Environment::debugOutput(opt_.name + ": frame " + std::to_string(n) + ": clean (hint)");
        return cur;
    }
    FramePtr prev = child_->getFrame(n > 0 ? n - 1 : n + 1);
    const bool keepTop = opt_.order == 1;
    const bool yuy2 = isYUY2(vi_);
    FramePtr out = newFrame(vi_);
    copyField(*cur, *out, keepTop);

    // Reference field for the kernel's high-pass part.
    FramePtr twowayRef;
    if (opt_.twoway) {
        twowayRef = newFrame(vi_);
        for (int i = 0; i < cur->planeCount(); ++i) {
            PlaneRows c = planeRows(*cur, i), p = planeRows(*prev, i);
            MutablePlaneRows r = writableRows(*twowayRef, i);
            for (int y = keepTop ? 1 : 0; y < c.height; y += 2) averageRow(r.row(y), c.row(y), p.row(y), c.width);
        }
    }
    const Frame& ref = opt_.twoway ? *twowayRef : *prev;

    // Luma masks by rebuilt row, for chroma that follows luma.
    const int lumaWidth = cur->rowSize(0);
    const bool linkChroma = opt_.linked && opt_.threshold > 0;
    std::vector<uint8_t> lumaMasks;
    if (linkChroma) lumaMasks.assign(size_t(lumaWidth) * size_t(cur->height(0) / 2 + 1), 0);

    forEachRebuiltRow(*cur, keepTop, [&](int plane, int y) {
        thread_local std::vector<uint8_t> scratch;
        PlaneRows c = planeRows(*cur, plane), p = planeRows(*prev, plane), r = planeRows(ref, plane);
        MutablePlaneRows o = writableRows(*out, plane);
        const int w = c.width;
        const uint8_t* kept[4] = {c.row(y - 3), c.row(y - 1), c.row(y + 1), c.row(y + 3)};
        const uint8_t* refRows[5] = {r.row(y - 4), r.row(y - 2), r.row(y), r.row(y + 2), r.row(y + 4)};
        uint8_t* dst = o.row(y);
        kernelRow(dst, kept, refRows, w, opt_.sharp);
        if (opt_.threshold == 0 && !opt_.map) return;

        if (scratch.size() < size_t(w)) scratch.resize(size_t(w));
        uint8_t* mask = scratch.data();
        if (opt_.threshold == 0) {
            std::fill(mask, mask + w, uint8_t(0xFF));
        } else if (plane > 0 && linkChroma) {
            // Chroma row y of field f covers luma rows 2y - f and 2y - f + 2 of the same field.
            int f = y & 1;
            int lumaHeight = cur->height(0);
            const uint8_t* m0 = &lumaMasks[size_t(fieldRow(2 * y - f, lumaHeight) / 2) * size_t(lumaWidth)];
            const uint8_t* m1 = &lumaMasks[size_t(fieldRow(2 * y - f + 2, lumaHeight) / 2) * size_t(lumaWidth)];
            for (int x = 0; x < w; ++x) mask[x] = m0[2 * x] | m0[2 * x + 1] | m1[2 * x] | m1[2 * x + 1];
        } else {
            motionRow(mask, c.row(y), p.row(y), opt_.threshold, w, false);
            motionRow(mask, c.row(y - 1), p.row(y - 1), opt_.threshold, w, true);
            motionRow(mask, c.row(y + 1), p.row(y + 1), opt_.threshold, w, true);
            if (yuy2 && opt_.linked)
                for (int x = 0; x + 3 < w; x += 4) mask[x + 1] = mask[x + 3] = mask[x] | mask[x + 2];
            if (linkChroma && plane == 0) std::copy(mask, mask + w, &lumaMasks[size_t(y / 2) * size_t(lumaWidth)]);
        }
        if (opt_.map)
            paintMask(dst, c.row(y), mask, w, plane == 0 ? 235 : 128, yuy2);
        else
            keepStatic(dst, c.row(y), mask, w);
    });

    carryHint(*cur, *out);
    if (opt_.debug) Environment::debugOutput(opt_.name + ": frame " + std::to_string(n) + ": deinterlaced");
    return out;
}

} // namespace asif::deint
