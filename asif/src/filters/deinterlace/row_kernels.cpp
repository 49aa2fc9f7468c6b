/*
 * Implements the plain row operations that define the deinterlacers' results, and builds the
 * RowKernels table that chooses between them and vector versions. Both vertical kernels run
 * through one template whose Ref parameter supplies reference samples either from one frame or as
 * a rounded average of two, so each weighted sum is written once. Motion tests compare every
 * sample across a list of row pairs. The masking functions then either store that result as a mask
 * or restore the woven sample directly.
 */
#include "filters/deinterlace/row_kernels.h"

#include "core/instruction_set.h"

#include <algorithm>

namespace asif::deint {

namespace {

inline uint8_t clampByte(int v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }

// Integer weights of the kernels (sum 16 and 64).
constexpr int kNormalKept = 8, kNormalCentre = 2, kNormalSide = -1;
// Normal weights: 8 + 8 + 2 - 1 - 1 = 16. Sharp weights: 34·2 + 10 - 7·2 - 2·2 + 2·2 = 64.
constexpr int kSharpKept1 = 34, kSharpCentre = 10, kSharpRef2 = -7, kSharpKept3 = -2, kSharpRef4 = 2;

// Ref rows from one frame, or averaged from two.
struct OneRef {
    const uint8_t* const* rows;
    int at(int i, int x) const { return rows[i][x]; }
};

struct TwoRefs {
    const uint8_t* const* a;
    const uint8_t* const* b;
    // Rounds halves up: 3 and 4 average to 4.
    int at(int i, int x) const { return (a[i][x] + b[i][x] + 1) >> 1; }
};

template <typename Ref>
void kernelRowWith(uint8_t* dst, const uint8_t* const kept[4], const Ref& ref, int width, bool sharp)
{
    if (!sharp) {
        for (int x = 0; x < width; ++x) {
            // A flat area of 100 gives v = 1600 + 200 - 200 = 1600 and (1600 + 8) >> 4 = 100, so
            // flat input passes unchanged. The negative taps can push sums below 0 or above
            // 255·16, hence clampByte.
            int v = kNormalKept * (kept[1][x] + kept[2][x]) + kNormalCentre * ref.at(2, x) +
                    kNormalSide * (ref.at(1, x) + ref.at(3, x));
            dst[x] = clampByte((v + 8) >> 4);
        }
    } else {
        for (int x = 0; x < width; ++x) {
            int v = kSharpKept1 * (kept[1][x] + kept[2][x]) + kSharpCentre * ref.at(2, x) +
                    kSharpRef2 * (ref.at(1, x) + ref.at(3, x)) + kSharpKept3 * (kept[0][x] + kept[3][x]) +
                    kSharpRef4 * (ref.at(0, x) + ref.at(4, x));
            // Adding 32 before shifting by 6 rounds to nearest, as adding 8 before shifting by 4
            // does above.
            dst[x] = clampByte((v + 32) >> 6);
        }
    }
}

bool moving(const RowPair* pairs, int pairCount, int threshold, int x)
{
    // Every pair is tested without stopping early, and any one beyond threshold marks the sample
    // moving. A difference equal to the threshold counts as static: with threshold 10, a
    // difference of 10 is static and 11 moves.
    bool moved = false;
    for (int i = 0; i < pairCount; ++i) {
        int d = pairs[i].a[x] - pairs[i].b[x];
        moved |= (d < 0 ? -d : d) > threshold;
    }
    return moved;
}

} // namespace

void kernelRowPlain(uint8_t* dst, const uint8_t* const kept[4], const uint8_t* const ref[5], int width, bool sharp)
{
    kernelRowWith(dst, kept, OneRef{ref}, width, sharp);
}

void kernelRowAveragedPlain(uint8_t* dst, const uint8_t* const kept[4], const uint8_t* const refA[5],
                            const uint8_t* const refB[5], int width, bool sharp)
{
    kernelRowWith(dst, kept, TwoRefs{refA, refB}, width, sharp);
}

void motionMaskPlain(uint8_t* mask, const RowPair* pairs, int pairCount, int threshold, int width)
{
    // Clamped so that out-of-range thresholds behave the same here as in the vector version, which
    // also clamps to a byte.
    threshold = std::clamp(threshold, 0, 255);
    for (int x = 0; x < width; ++x) mask[x] = moving(pairs, pairCount, threshold, x) ? 0xFF : 0;
}

void keepStaticWherePlain(uint8_t* dst, const uint8_t* self, const RowPair* pairs, int pairCount, int threshold,
                          int width)
{
    threshold = std::clamp(threshold, 0, 255);
    for (int x = 0; x < width; ++x)
        if (!moving(pairs, pairCount, threshold, x)) dst[x] = self[x];
}

void cubicRowPlain(uint8_t* dst, const uint8_t* const kept[4], int width)
{
    for (int x = 0; x < width; ++x)
        dst[x] = clampByte((9 * (kept[1][x] + kept[2][x]) - kept[0][x] - kept[3][x] + 8) >> 4);
}

void averageRowPlain(uint8_t* dst, const uint8_t* a, const uint8_t* b, int width)
{
    for (int x = 0; x < width; ++x) dst[x] = uint8_t((a[x] + b[x] + 1) >> 1);
}

void blendRowPlain(uint8_t* dst, const uint8_t* up, const uint8_t* self, const uint8_t* down, int width)
{
    for (int x = 0; x < width; ++x) dst[x] = uint8_t((up[x] + 2 * self[x] + down[x] + 2) >> 2);
}

void keepStaticPlain(uint8_t* dst, const uint8_t* self, const uint8_t* mask, int width)
{
    for (int x = 0; x < width; ++x)
        if (!mask[x]) dst[x] = self[x];
}

void paintMask(uint8_t* dst, const uint8_t* self, const uint8_t* mask, int width, uint8_t paint, bool interleaved)
{
    // With interleaved, the odd bytes (chroma in YUY2) of moving samples get 128 whatever paint
    // is.
    for (int x = 0; x < width; ++x) dst[x] = mask[x] ? (interleaved && (x & 1) ? uint8_t(128) : paint) : self[x];
}

RowKernels rowKernels(InstructionSet level)
{
    const RowKernels plain{kernelRowPlain,  kernelRowAveragedPlain, cubicRowPlain,        averageRowPlain,
                           blendRowPlain,   motionMaskPlain,        keepStaticWherePlain, keepStaticPlain};
    // The vector tables arrive as pointers that may be null when the build lacks them; plain is
    // passed alongside as the fallback.
    return chooseKernels(level, plain, sse2RowKernels(), avx2RowKernels());
}

} // namespace asif::deint
