#pragma once
// The vertical resampling row on vector registers (core/simd_vector.h): samples
// of two rows interleaved and multiplied by their weights in pairs, summed in
// 32 bits, a vector of columns a step. Weights beyond 16 bits take the plain
// code. Included by column_kernels_sse2.cpp and column_kernels_avx2.cpp.
#include "filters/resize/column_kernels.h"
#include "filters/resize/resampling_program.h"
#include "core/simd_vector.h" // last: it may switch the target

namespace asif {
namespace {

using namespace simd;

bool weightsFit16Bits(const int* weights, int taps)
{
    for (int k = 0; k < taps; ++k)
        if (weights[k] < -32767 || weights[k] > 32767) return false;
    return true;
}

void columnRowVector(const uint8_t* const* rows, const int* weights, int taps, uint8_t* out, int width)
{
    int x = 0;
    if (weightsFit16Bits(weights, taps)) {
        const Vec round = set32(1 << (kWeightBits - 1));
        for (; x + kBytes <= width; x += kBytes) {
            Vec acc[4] = {round, round, round, round};
            for (int k = 0; k < taps; k += 2) {
                const bool pair = k + 1 < taps;
                const Vec a = load(rows[k] + x), b = pair ? load(rows[k + 1] + x) : zero();
                const int second = pair ? weights[k + 1] : 0;
                const Vec w = set32(int32_t(uint32_t(uint16_t(second)) << 16 | uint16_t(weights[k])));
                const Vec aLow = low16(a), aHigh = high16(a), bLow = low16(b), bHigh = high16(b);
                acc[0] = add32(acc[0], mulPairs(low32(aLow, bLow), w));
                acc[1] = add32(acc[1], mulPairs(high32(aLow, bLow), w));
                acc[2] = add32(acc[2], mulPairs(low32(aHigh, bHigh), w));
                acc[3] = add32(acc[3], mulPairs(high32(aHigh, bHigh), w));
            }
            // Saturating packs clamp as the plain code does.
            const Vec low = pack16(shiftRight32<kWeightBits>(acc[0]), shiftRight32<kWeightBits>(acc[1]));
            const Vec high = pack16(shiftRight32<kWeightBits>(acc[2]), shiftRight32<kWeightBits>(acc[3]));
            store(out + x, packBytes(low, high));
        }
    }
    columnSamples(rows, weights, taps, out, x, width);
}

} // namespace
} // namespace asif
