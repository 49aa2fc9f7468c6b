/*
 * Plain versions of the conversion row kernels, which define the results. Their From entry points
 * start at a given sample, so that a vector kernel can hand over the end of a row. This file also
 * chooses the kernel set for an instruction set level.
 */
#include "filters/convert/conversion_kernels.h"

#include "core/instruction_set.h"

#include <cstring>

namespace asif {

void verticalTapsFrom(const uint8_t* const* rows, const int* weights, int taps, int shift, int from, int count,
                      uint8_t* out)
{
    const int round = 1 << (shift - 1);
    // Starting at from lets a vector kernel leave only its remainder here.
    for (int i = from; i < count; ++i) {
        int sum = 0;
        for (int t = 0; t < taps; ++t) sum += rows[t][i] * weights[t];
        out[i] = uint8_t((sum + round) >> shift);
    }
}

void pack422From(const uint8_t* y, const uint8_t* u, const uint8_t* v, int from, int chromaWidth, uint8_t* out)
{
    for (int k = from; k < chromaWidth; ++k) {
        // On a little-endian host, memcpy stores this word as the bytes Y0, U, Y1, V.
        const uint32_t word = uint32_t(y[2 * k]) | uint32_t(u[k]) << 8 | uint32_t(y[2 * k + 1]) << 16 | uint32_t(v[k]) << 24;
        std::memcpy(out + 4 * k, &word, 4);
    }
}

void verticalTapsPlain(const uint8_t* const* rows, const int* weights, int taps, int shift, int count, uint8_t* out)
{
    verticalTapsFrom(rows, weights, taps, shift, 0, count, out);
}

void pack422Plain(const uint8_t* y, const uint8_t* u, const uint8_t* v, int chromaWidth, uint8_t* out)
{
    pack422From(y, u, v, 0, chromaWidth, out);
}

ConversionKernels conversionKernels(InstructionSet level)
{
    // The plain set is built once and passed as the fallback next to the SSE2 and AVX2 sets, which
    // are null when the build has none.
    static const ConversionKernels plain{verticalTapsPlain, pack422Plain, yv12ToRgb32RowPlain};
    return chooseKernels(level, plain, sse2ConversionKernels(), avx2ConversionKernels());
}

} // namespace asif
