/*
 * Scalar reference kernels for deinterlacing rows, and the choice of the kernel table. The
 * arithmetic is done in int after the bytes are promoted, so differences can be negative and sums
 * cannot overflow. rebuildKernels() passes this plain table to chooseKernels together with the
 * SSE2 and AVX2 tables, either of which may be null.
 */
#include "filters/fieldmatch/rebuild_kernels.h"

#include "core/instruction_set.h"

#include <algorithm>
#include <cstdlib>

namespace asif {

namespace {
uint8_t limitByte(int v) { return uint8_t(std::clamp(v, 0, 255)); }
} // namespace

void motionRowPlain(const uint8_t* cur, const uint8_t* prev, const uint8_t* next, uint8_t* mask, int width,
                    int threshold)
{
    // The bytes are promoted to int, so for example 10 - 250 is -240 and abs gives 240 rather than
    // a wrapped byte.
    for (int x = 0; x < width; ++x)
        mask[x] = (std::abs(cur[x] - prev[x]) > threshold || std::abs(cur[x] - next[x]) > threshold) ? 0xFF : 0;
}

void spikeRowPlain(const uint8_t* up, const uint8_t* cur, const uint8_t* down, uint8_t* mask, int width,
                   int threshold)
{
    for (int x = 0; x < width; ++x) {
        int hi = std::max(up[x], down[x]), lo = std::min(up[x], down[x]);
        // Example: up 100, down 120, cur 150, threshold 20. Then hi = 120, and 150 - 120 = 30 >
        // 20, so the mask byte is 0xFF.
        mask[x] = (cur[x] - hi > threshold || lo - cur[x] > threshold) ? 0xFF : 0;
    }
}

void blendRowPlain(const uint8_t* up, const uint8_t* cur, const uint8_t* down, uint8_t* out, int width, int rounding)
{
    // Example with rounding 2: up 10, cur 20, down 11 gives (10 + 40 + 11 + 2) / 4 = 63 / 4 = 15.
    for (int x = 0; x < width; ++x) out[x] = uint8_t((up[x] + 2 * cur[x] + down[x] + rounding) / 4);
}

void averageRowPlain(const uint8_t* up, const uint8_t* down, uint8_t* out, int width, int rounding)
{
    for (int x = 0; x < width; ++x) out[x] = uint8_t((up[x] + down[x] + rounding) / 2);
}

void cubicRowPlain(const uint8_t* up3, const uint8_t* up1, const uint8_t* down1, const uint8_t* down3, uint8_t* out,
                   int width)
{
    for (int x = 0; x < width; ++x) {
        int v = 9 * (up1[x] + down1[x]) - up3[x] - down3[x] + 8;
        // Integer division truncates toward zero, so negative sums are floored by hand: v = -17
        // gives -((17 + 15) / 16) = -2. limitByte then clamps that to 0.
        out[x] = limitByte(v >= 0 ? v / 16 : -((-v + 15) / 16));
    }
}

void keepUnmaskedPlain(const uint8_t* keep, const uint8_t* mask, uint8_t* out, int width)
{
    // A nonzero mask byte leaves the value already in out.
    for (int x = 0; x < width; ++x)
        if (!mask[x]) out[x] = keep[x];
}

void orRowPlain(uint8_t* a, const uint8_t* b, int width)
{
    for (int x = 0; x < width; ++x) a[x] |= b[x];
}

RebuildKernels rebuildKernels(InstructionSet level)
{
    const RebuildKernels plain{motionRowPlain, spikeRowPlain,     blendRowPlain, averageRowPlain,
                               cubicRowPlain,  keepUnmaskedPlain, orRowPlain};
    return chooseKernels(level, plain, sse2RebuildKernels(), avx2RebuildKernels());
}

} // namespace asif
