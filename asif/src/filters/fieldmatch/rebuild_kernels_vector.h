/*
 * Builds one table of vector rebuild kernels per inclusion, for the instruction set the including
 * file selects. Each kernel handles whole vectors of kBytes samples. The leftover bytes at the end
 * of a row go to the matching plain kernel. The whole row goes to the plain kernel when a
 * threshold or rounding value is outside what the vector code handles. In every case the output
 * must be byte for byte what the plain kernels give.
 */
#pragma once
// The field matchers' rebuild kernels on vector registers (core/simd_vector.h),
// a vector of samples a step; the plain kernels finish each row and take the
// thresholds no byte comparison expresses. Included by rebuild_kernels_sse2.cpp
// and rebuild_kernels_avx2.cpp, once per instruction set.
#include "filters/fieldmatch/rebuild_kernels.h"
#include "core/simd_vector.h" // last: it may switch the target

namespace asif {
namespace {

using namespace simd;

// Only thresholds from 0 to 255 fit in a byte compare. Any other value, such as -1, leaves the
// whole row to the plain kernel.
bool byteThreshold(int threshold) { return threshold >= 0 && threshold <= 255; }

void motionRowVector(const uint8_t* cur, const uint8_t* prev, const uint8_t* next, uint8_t* mask, int width,
                     int threshold)
{
    int x = 0;
    if (byteThreshold(threshold)) {
        const Vec limit = set8(uint8_t(threshold));
        // Only full vectors are done here. For width 40 and kBytes 16, x takes the values 0 and
        // 16, and the last 8 bytes go to motionRowPlain.
        for (; x + kBytes <= width; x += kBytes) {
            Vec c = load(cur + x);
            store(mask + x, orBits(above8(absDiff8(c, load(prev + x)), limit), above8(absDiff8(c, load(next + x)), limit)));
        }
    }
    if (x < width) motionRowPlain(cur + x, prev + x, next + x, mask + x, width - x, threshold);
}

void spikeRowVector(const uint8_t* up, const uint8_t* cur, const uint8_t* down, uint8_t* mask, int width,
                    int threshold)
{
    int x = 0;
    if (byteThreshold(threshold)) {
        const Vec limit = set8(uint8_t(threshold));
        for (; x + kBytes <= width; x += kBytes) {
            Vec a = load(up + x), v = load(cur + x), b = load(down + x);
            Vec hi = max8(a, b), lo = min8(a, b);
            // Saturating subtraction gives 0 when cur is at or below hi. Zero never exceeds a
            // non-negative limit, just as cur - hi <= 0 never exceeds the threshold in
            // spikeRowPlain.
            store(mask + x, orBits(above8(subSat8(v, hi), limit), above8(subSat8(lo, v), limit)));
        }
    }
    if (x < width) spikeRowPlain(up + x, cur + x, down + x, mask + x, width - x, threshold);
}

void blendRowVector(const uint8_t* up, const uint8_t* cur, const uint8_t* down, uint8_t* out, int width, int rounding)
{
    int x = 0;
    // For rounding up to 3 the 16-bit sum is at most 4 * 255 + 3 = 1023. An unsigned shift by 2
    // then equals division by 4 and gives at most 255.
    if (rounding >= 0 && rounding <= 3) {
        const Vec r = set16(int16_t(rounding));
        for (; x + kBytes <= width; x += kBytes) {
            Vec a = load(up + x), v = load(cur + x), b = load(down + x);
            auto half = [&](auto widen) {
                // The samples are widened to 16 bits because up + 2 cur + down can reach 1020,
                // which does not fit in a byte.
                Vec sum = add16(add16(widen(a), widen(b)), add16(shiftLeft16<1>(widen(v)), r));
                return shiftRightU16<2>(sum);
            };
            store(out + x, packBytes(half(low16), half(high16)));
        }
    }
    if (x < width) blendRowPlain(up + x, cur + x, down + x, out + x, width - x, rounding);
}

void averageRowVector(const uint8_t* up, const uint8_t* down, uint8_t* out, int width, int rounding)
{
    int x = 0;
    if (rounding == 0 || rounding == 1) {
        const Vec one = set8(1);
        for (; x + kBytes <= width; x += kBytes) {
            Vec a = load(up + x), b = load(down + x);
            // avg8 rounds up, as (a + b + 1) / 2.
            Vec mean = avg8(a, b); // rounds up
            // Rounding down subtracts 1 exactly when a + b is odd: a = 3, b = 4 gives avg 4, and
            // (3 ^ 4) & 1 = 1, so the result is 3.
            if (rounding == 0) mean = sub8(mean, andBits(xorBits(a, b), one));
            store(out + x, mean);
        }
    }
    if (x < width) averageRowPlain(up + x, down + x, out + x, width - x, rounding);
}

void cubicRowVector(const uint8_t* up3, const uint8_t* up1, const uint8_t* down1, const uint8_t* down3, uint8_t* out,
                    int width)
{
    int x = 0;
    const Vec nine = set16(9), eight = set16(8);
    for (; x + kBytes <= width; x += kBytes) {
        Vec a3 = load(up3 + x), a1 = load(up1 + x), b1 = load(down1 + x), b3 = load(down3 + x);
        auto half = [&](auto widen) {
            // 9 (a1 + b1) is at most 4590, so it still fits in a signed 16-bit lane.
            Vec near = mul16(add16(widen(a1), widen(b1)), nine);
            // The result ranges from -502 (a1 = b1 = 0, a3 = b3 = 255) to 4598. The shift by 4
            // must floor it as cubicRowPlain does, and packBytes must clamp it into 0..255 like
            // limitByte, for the bytes to match.
            return shiftRight16<4>(sub16(add16(near, eight), add16(widen(a3), widen(b3))));
        };
        store(out + x, packBytes(half(low16), half(high16)));
    }
    if (x < width) cubicRowPlain(up3 + x, up1 + x, down1 + x, down3 + x, out + x, width - x);
}

void keepUnmaskedVector(const uint8_t* keep, const uint8_t* mask, uint8_t* out, int width)
{
    int x = 0;
    // Where the mask byte is set the current out byte stays; elsewhere keep is taken, as in
    // keepUnmaskedPlain.
    for (; x + kBytes <= width; x += kBytes) store(out + x, select(load(mask + x), load(out + x), load(keep + x)));
    if (x < width) keepUnmaskedPlain(keep + x, mask + x, out + x, width - x);
}

void orRowVector(uint8_t* a, const uint8_t* b, int width)
{
    int x = 0;
    for (; x + kBytes <= width; x += kBytes) store(a + x, orBits(load(a + x), load(b + x)));
    if (x < width) orRowPlain(a + x, b + x, width - x);
}

// It sits in an unnamed namespace, so each including file gets its own table built for its own
// instruction set.
constexpr RebuildKernels kVectorRebuildKernels{motionRowVector, spikeRowVector,     blendRowVector, averageRowVector,
                                               cubicRowVector,  keepUnmaskedVector, orRowVector};

} // namespace
} // namespace asif
