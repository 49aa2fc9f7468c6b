/*
 * Defines vector versions of every row kernel, compiled once per instruction set by the file that
 * includes it. Each step handles kBytes samples, and the remainder of the row goes to the plain
 * kernel through row pointers shifted by the columns already done. Byte samples are widened into
 * two 16-bit halves (low16, high16), combined with the plain kernels' integer weights and packed
 * back to bytes. Motion tests use a saturating subtraction against the threshold instead of
 * comparisons. Everything sits in an unnamed namespace, so each including file gets its own
 * kVectorRowKernels, which its accessor returns.
 */
#pragma once
// The deinterlacers' row kernels on vector registers (core/simd_vector.h), a
// vector of samples a step; the plain kernels finish each row. Included by
// row_kernels_sse2.cpp and row_kernels_avx2.cpp, once per instruction set.
#include "filters/deinterlace/row_kernels.h"
#include "core/simd_vector.h" // last: it may switch the target

namespace asif::deint {
namespace {

using namespace simd;

// Offsets each of N row pointers by x, so a plain kernel called on the tail indexes its rows from
// 0.
template <int N>
struct Shifted {
    const uint8_t* rows[N];
    Shifted(const uint8_t* const* from, int x)
    {
        for (int i = 0; i < N; ++i) rows[i] = from[i] + x;
    }
};

// Ref rows from one frame, or averaged from two.
struct OneRef {
    const uint8_t* const* rows;
    Vec at(int i, int x) const { return load(rows[i] + x); }
};

struct TwoRefs {
    const uint8_t* const* a;
    const uint8_t* const* b;
    Vec at(int i, int x) const { return avg8(load(a[i] + x), load(b[i] + x)); }
};

// Returns the first column left for the plain kernel.
template <typename Ref>
int kernelVectors(uint8_t* dst, const uint8_t* const kept[4], const Ref& ref, int width, bool sharp)
{
    // Returns the first column the vectors did not reach; for example, width 100 with 32-byte
    // vectors covers columns 0 to 95 and returns 96.
    int x = 0;
    if (!sharp) {
        const Vec eight = set16(8);
        for (; x + kBytes <= width; x += kBytes) {
            Vec k1 = load(kept[1] + x), k2 = load(kept[2] + x);
            Vec r1 = ref.at(1, x), r2 = ref.at(2, x), r3 = ref.at(3, x);
            auto half = [&](auto widen) {
                Vec k = shiftLeft16<3>(add16(widen(k1), widen(k2)));
                // The high-pass is 2·r0 - r-2 - r+2, the plain weights 2, -1, -1; k is 8 times the
                // sum of the two nearest kept rows.
                Vec highPass = sub16(shiftLeft16<1>(widen(r2)), add16(widen(r1), widen(r3)));
                return shiftRight16<4>(add16(add16(k, highPass), eight));
            };
            store(dst + x, packBytes(half(low16), half(high16)));
        }
    } else {
        // The negative weights are held as positive 7 and 2 and subtracted through minus. The
        // largest plus term, 34·510 + 10·255 + 2·510 + 32 = 20942, stays below 32767, and minus
        // reaches at most 7·510 + 2·510 = 4590, so the 16-bit sums keep their value.
        const Vec w1 = set16(34), w0 = set16(10), w2 = set16(7), w3 = set16(2), w4 = set16(2), round = set16(32);
        for (; x + kBytes <= width; x += kBytes) {
            Vec k0 = load(kept[0] + x), k1 = load(kept[1] + x), k2 = load(kept[2] + x), k3 = load(kept[3] + x);
            Vec r0 = ref.at(0, x), r1 = ref.at(1, x), r2 = ref.at(2, x), r3 = ref.at(3, x), r4 = ref.at(4, x);
            auto half = [&](auto widen) {
                Vec plus = add16(mul16(add16(widen(k1), widen(k2)), w1), mul16(widen(r2), w0));
                plus = add16(plus, mul16(add16(widen(r0), widen(r4)), w4));
                Vec minus = add16(mul16(add16(widen(r1), widen(r3)), w2), mul16(add16(widen(k0), widen(k3)), w3));
                return shiftRight16<6>(add16(sub16(plus, minus), round));
            };
            store(dst + x, packBytes(half(low16), half(high16)));
        }
    }
    return x;
}

void kernelRowVector(uint8_t* dst, const uint8_t* const kept[4], const uint8_t* const ref[5], int width, bool sharp)
{
    int x = kernelVectors(dst, kept, OneRef{ref}, width, sharp);
    // The tail gets row pointers shifted by x and a width of width - x, so its output lands at dst
    // + x.
    if (x < width) kernelRowPlain(dst + x, Shifted<4>(kept, x).rows, Shifted<5>(ref, x).rows, width - x, sharp);
}

void kernelRowAveragedVector(uint8_t* dst, const uint8_t* const kept[4], const uint8_t* const refA[5],
                             const uint8_t* const refB[5], int width, bool sharp)
{
    int x = kernelVectors(dst, kept, TwoRefs{refA, refB}, width, sharp);
    if (x < width)
        kernelRowAveragedPlain(dst + x, Shifted<4>(kept, x).rows, Shifted<5>(refA, x).rows, Shifted<5>(refB, x).rows,
                               width - x, sharp);
}

void cubicRowVector(uint8_t* dst, const uint8_t* const kept[4], int width)
{
    int x = 0;
    const Vec nine = set16(9), eight = set16(8);
    for (; x + kBytes <= width; x += kBytes) {
        Vec k0 = load(kept[0] + x), k1 = load(kept[1] + x), k2 = load(kept[2] + x), k3 = load(kept[3] + x);
        auto half = [&](auto widen) {
            Vec inner = mul16(add16(widen(k1), widen(k2)), nine);
            // inner + 8 - (k0 + k3) is the plain kernel's 9(k1 + k2) - k0 - k3 + 8.
            return shiftRight16<4>(sub16(add16(inner, eight), add16(widen(k0), widen(k3))));
        };
        store(dst + x, packBytes(half(low16), half(high16)));
    }
    if (x < width) cubicRowPlain(dst + x, Shifted<4>(kept, x).rows, width - x);
}

void averageRowVector(uint8_t* dst, const uint8_t* a, const uint8_t* b, int width)
{
    int x = 0;
    for (; x + kBytes <= width; x += kBytes) store(dst + x, avg8(load(a + x), load(b + x)));
    if (x < width) averageRowPlain(dst + x, a + x, b + x, width - x);
}

void blendRowVector(uint8_t* dst, const uint8_t* up, const uint8_t* self, const uint8_t* down, int width)
{
    int x = 0;
    const Vec two = set16(2);
    for (; x + kBytes <= width; x += kBytes) {
        Vec u = load(up + x), s = load(self + x), d = load(down + x);
        auto half = [&](auto widen) {
            Vec v = add16(add16(widen(u), widen(d)), shiftLeft16<1>(widen(s)));
            // Every term is non-negative, and the sum is at most 4·255 + 2 = 1022, so an unsigned
            // shift gives the plain result.
            return shiftRightU16<2>(add16(v, two));
        };
        store(dst + x, packBytes(half(low16), half(high16)));
    }
    if (x < width) blendRowPlain(dst + x, up + x, self + x, down + x, width - x);
}

// Calls each(x, moving) for each vector of samples; returns the first column left.
template <typename Each>
int forMotionVectors(const RowPair* pairs, int pairCount, int threshold, int width, Each&& each)
{
    // The threshold is clamped to 0..255 to fit a byte, as the plain version clamps it. subSat8(|a
    // - b|, limit) is non-zero only where the difference exceeds the limit: with limit 10, a
    // difference of 12 leaves 2 and a difference of 10 leaves 0.
    const Vec limit = set8(uint8_t(threshold < 0 ? 0 : threshold > 255 ? 255 : threshold));
    int x = 0;
    for (; x + kBytes <= width; x += kBytes) {
        Vec over = zero();
        for (int i = 0; i < pairCount; ++i)
            over = orBits(over, subSat8(absDiff8(load(pairs[i].a + x), load(pairs[i].b + x)), limit));
        // Lanes are ORed over all pairs first, so a lane is moving if any pair exceeded the limit.
        each(x, nonZero8(over));
    }
    return x;
}

struct ShiftedPairs {
    // Has fixed room for kMaxRowPairs pairs, so pairCount on the tail path must not exceed it; the
    // callers shown pass 3 and 5.
    RowPair pairs[kMaxRowPairs];
    ShiftedPairs(const RowPair* from, int count, int x)
    {
        for (int i = 0; i < count; ++i) pairs[i] = {from[i].a + x, from[i].b + x};
    }
};

void motionMaskVector(uint8_t* mask, const RowPair* pairs, int pairCount, int threshold, int width)
{
    int x = forMotionVectors(pairs, pairCount, threshold, width, [&](int at, Vec moving) { store(mask + at, moving); });
    if (x < width) motionMaskPlain(mask + x, ShiftedPairs(pairs, pairCount, x).pairs, pairCount, threshold, width - x);
}

void keepStaticWhereVector(uint8_t* dst, const uint8_t* self, const RowPair* pairs, int pairCount, int threshold,
                           int width)
{
    int x = forMotionVectors(pairs, pairCount, threshold, width, [&](int at, Vec moving) {
        // Moving lanes keep the rebuilt sample already in dst; static lanes take the woven sample
        // from self, as keepStaticWherePlain does.
        store(dst + at, select(moving, load(dst + at), load(self + at)));
    });
    if (x < width)
        keepStaticWherePlain(dst + x, self + x, ShiftedPairs(pairs, pairCount, x).pairs, pairCount, threshold,
                             width - x);
}

void keepStaticVector(uint8_t* dst, const uint8_t* self, const uint8_t* mask, int width)
{
    int x = 0;
    for (; x + kBytes <= width; x += kBytes) {
        Vec m = load(mask + x);
        // The same choice, driven by a stored mask instead of a fresh motion test.
        store(dst + x, select(m, load(dst + x), load(self + x)));
    }
    if (x < width) keepStaticPlain(dst + x, self + x, mask + x, width - x);
}

// The order must match RowKernels' declaration, since the pointers are assigned by position.
constexpr RowKernels kVectorRowKernels{kernelRowVector, kernelRowAveragedVector, cubicRowVector,
                                       averageRowVector, blendRowVector,        motionMaskVector,
                                       keepStaticWhereVector, keepStaticVector};

} // namespace
} // namespace asif::deint
