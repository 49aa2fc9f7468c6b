#include "filters/fieldmatch/field_order.h"

#include "filters/fieldmatch/field_kernels.h"
#include "filters/fieldmatch/weave.h"

#include <algorithm>
#include <vector>

namespace asif {

namespace {
constexpr int kFramesLooked = 48;
constexpr int kNoiseFloor = 3;

// How badly the rows of a weave fit between their neighbours (luma, every other row pair).
int64_t misfit(const Frame& top, const Frame& bottom, const std::vector<uint8_t>& mask, const FieldKernels& kernels)
{
    Weave w{&top, &bottom};
    const int rows = top.height(PLANAR_Y), bytes = top.rowSize(PLANAR_Y);
    int64_t sum = 0;
    for (int y = 2; y + 2 < rows; y += 4)
        for (int r : {y, y + 1})
            sum += kernels.deviationRow(w.row(PLANAR_Y, r - 2), w.row(PLANAR_Y, r - 1), w.row(PLANAR_Y, r),
                                w.row(PLANAR_Y, r + 1), w.row(PLANAR_Y, r + 2), mask.data(), bytes, true, kNoiseFloor)
                       .counted;
    return sum;
}
} // namespace

bool fieldOrderKnown(const VideoInfo& vi) { return (vi.image_type & (IT_TFF | IT_BFF)) != 0; }

bool guessTopFieldFirst(Clip& clip, InstructionSet level)
{
    const VideoInfo& vi = clip.vi();
    const int frames = std::min(vi.num_frames, kFramesLooked);
    if (frames < 3 || vi.height < 8) return true;
    // YUY2 rows interleave chroma: only the luma bytes count.
    std::vector<uint8_t> mask(size_t(isYUY2(vi) ? 2 * vi.width : vi.width), 0xFF);
    if (isYUY2(vi))
        for (size_t x = 1; x < mask.size(); x += 2) mask[x] = 0;

    const FieldKernels kernels = fieldKernels(level);
    std::vector<FramePtr> f;
    for (int i = 0; i < frames; ++i) f.push_back(clip.getFrame(i));
    // own[i]: frame i as it is; topLater[i]: top of i with bottom of i-1 (p
    // top field first); topEarlier[i]: top of i-1 with bottom of i (p bottom first).
    const size_t count = f.size();
    std::vector<int64_t> own(count, 0), topLater(count, 0), topEarlier(count, 0);
    for (int i = 0; i < frames; ++i) {
        own[size_t(i)] = misfit(*f[size_t(i)], *f[size_t(i)], mask, kernels);
        if (i == 0) continue;
        topLater[size_t(i)] = misfit(*f[size_t(i)], *f[size_t(i - 1)], mask, kernels);
        topEarlier[size_t(i)] = misfit(*f[size_t(i - 1)], *f[size_t(i)], mask, kernels);
    }
    // Each order's best weave per frame among c, p and n (n of i is p of i + 1).
    int64_t tff = 0, bff = 0;
    for (int i = 1; i + 1 < frames; ++i) {
        tff += std::min({own[size_t(i)], topLater[size_t(i)], topLater[size_t(i + 1)]});
        bff += std::min({own[size_t(i)], topEarlier[size_t(i)], topEarlier[size_t(i + 1)]});
    }
    return tff <= bff;
}

} // namespace asif
