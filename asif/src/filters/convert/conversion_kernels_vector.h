#pragma once
// The conversion kernels on vector registers (core/simd_vector.h), a vector of
// samples a step; the plain code finishes each row and takes the filters no
// 16-bit sum holds. Included by conversion_kernels_sse2.cpp and
// conversion_kernels_avx2.cpp.
#include "filters/convert/conversion_kernels.h"
#include "core/simd_vector.h" // last: it may switch the target

namespace asif {
namespace {

using namespace simd;

// Non-negative weights adding up to at most 2^shift: the sums fit 16 bits and the results a byte.
bool fitsSixteenBits(const int* weights, int taps, int shift)
{
    int total = 0;
    for (int t = 0; t < taps; ++t) {
        if (weights[t] < 0) return false;
        total += weights[t];
    }
    return total <= (1 << shift);
}

template <int Shift>
int verticalTapsSteps(const uint8_t* const* rows, const int* weights, int taps, int count, uint8_t* out)
{
    const Vec round = set16(int16_t(1 << (Shift - 1)));
    int x = 0;
    for (; x + kBytes <= count; x += kBytes) {
        Vec low = round, high = round;
        for (int t = 0; t < taps; ++t) {
            const Vec v = load(rows[t] + x), w = set16(int16_t(weights[t]));
            low = add16(low, mul16(low16(v), w));
            high = add16(high, mul16(high16(v), w));
        }
        store(out + x, packBytes(shiftRightU16<Shift>(low), shiftRightU16<Shift>(high)));
    }
    return x;
}

void verticalTapsVector(const uint8_t* const* rows, const int* weights, int taps, int shift, int count, uint8_t* out)
{
    int x = 0;
    if (taps >= 1 && taps <= 4 && fitsSixteenBits(weights, taps, shift)) {
        if (shift == 3) x = verticalTapsSteps<3>(rows, weights, taps, count, out);
        else if (shift == 4) x = verticalTapsSteps<4>(rows, weights, taps, count, out);
    }
    verticalTapsFrom(rows, weights, taps, shift, x, count, out);
}

void pack422Vector(const uint8_t* y, const uint8_t* u, const uint8_t* v, int chromaWidth, uint8_t* out)
{
    int k = 0;
    for (; k + kBytes <= chromaWidth; k += kBytes) {
        Vec uvLow, uvHigh, o0, o1, o2, o3;
        zip8(load(u + k), load(v + k), uvLow, uvHigh);
        zip8(load(y + 2 * k), uvLow, o0, o1);
        zip8(load(y + 2 * k + kBytes), uvHigh, o2, o3);
        uint8_t* dst = out + 4 * k;
        store(dst, o0);
        store(dst + kBytes, o1);
        store(dst + 2 * kBytes, o2);
        store(dst + 3 * kBytes, o3);
    }
    pack422From(y, u, v, k, chromaWidth, out);
}

} // namespace
} // namespace asif
