// SSE2 versions of the field kernels (contracts in field_kernels.h).
#include "filters/fieldmatch/field_kernels.h"
#include "filters/fieldmatch/field_kernels_simd.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>

namespace asif {


namespace {
// Unaligned 16-byte load and store, so rows need no particular alignment.
inline __m128i load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void store(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
// SSE2 has no 16-bit absolute value, so this takes max(v, -v); inputs stay within ±1530.
inline __m128i abs16(__m128i v) { return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v)); }
// 0xFF where v > limit (unsigned bytes), from saturated subtraction.
inline __m128i above(__m128i v, __m128i limit)
{
    __m128i zero = _mm_setzero_si128();
    return _mm_xor_si128(_mm_cmpeq_epi8(_mm_subs_epu8(v, limit), zero), _mm_set1_epi8(-1));
}
// Per byte: 2 (one for each) where b1 and b3 both lie more than 4 above, or both more than
// 4 below, their kept-field neighbours.
inline __m128i combedSample(__m128i t0, __m128i b1, __m128i t2, __m128i b3, __m128i t4)
{
    const __m128i four = _mm_set1_epi8(4), zero = _mm_setzero_si128();
    auto nonZero = [&](__m128i v) { return _mm_xor_si128(_mm_cmpeq_epi8(v, zero), _mm_set1_epi8(-1)); };
    // Saturated b1 - max(t0, t2), less 4, is non-zero only when b1 exceeds both neighbours by more
    // than 4: t0 100, t2 110, b1 120 leave 6. up needs this for b1 and for b3.
    __m128i up = _mm_and_si128(nonZero(_mm_subs_epu8(_mm_subs_epu8(b1, _mm_max_epu8(t0, t2)), four)),
                               nonZero(_mm_subs_epu8(_mm_subs_epu8(b3, _mm_max_epu8(t2, t4)), four)));
    __m128i down = _mm_and_si128(nonZero(_mm_subs_epu8(_mm_subs_epu8(_mm_min_epu8(t0, t2), b1), four)),
                                 nonZero(_mm_subs_epu8(_mm_subs_epu8(_mm_min_epu8(t2, t4), b3), four)));
    // 0xFF & 2 gives 2 per such column, else 0.
    return _mm_and_si128(_mm_or_si128(up, down), _mm_set1_epi8(2));
}
// Sum of the 16-bit lanes selected by sel, into 32-bit lanes of acc.
inline __m128i addSelected(__m128i acc, __m128i values, __m128i sel)
{
    // madd with ones adds neighbouring 16-bit lanes into 32 bits, so eight selected values become
    // four partial sums.
    return _mm_add_epi32(acc, _mm_madd_epi16(_mm_and_si128(values, sel), _mm_set1_epi16(1)));
}
inline int64_t horizontalSum(__m128i acc)
{
    alignas(16) int32_t lanes[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), acc);
    return int64_t(lanes[0]) + lanes[1] + lanes[2] + lanes[3];
}
DeviationSums telecideSampleRow(const uint8_t* t0, const uint8_t* b1, const uint8_t* t2, const uint8_t* b3,
                          const uint8_t* t4, const uint8_t* mask, uint16_t* combCount, int width, int twiceNt)
{
    const __m128i zero = _mm_setzero_si128();
    // The deviation never passes 1530, so clamping the threshold to 32767 selects the same lanes
    // and keeps it a valid int16.
    const __m128i limit = _mm_set1_epi16(int16_t(std::min(twiceNt, 32767)));
    __m128i acc = zero, accAll = zero;
    int x = 0;
    // 16 columns a step. Any columns left under 16 go to the plain kernel after the loop, so
    // widths need not be multiples of 16.
    for (; x + 16 <= width; x += 16) {
        __m128i vt0 = load(t0 + x), vb1 = load(b1 + x), vt2 = load(t2 + x), vb3 = load(b3 + x), vt4 = load(t4 + x);
        __m128i m = load(mask + x);
        // Each half widens 8 bytes to 16 bits, because 2(t0 + t2 + t4) reaches 1530.
        for (int half = 0; half < 2; ++half) {
            auto widen = [&](__m128i v) { return half ? _mm_unpackhi_epi8(v, zero) : _mm_unpacklo_epi8(v, zero); };
            __m128i kept = _mm_add_epi16(_mm_add_epi16(widen(vt0), widen(vt2)), widen(vt4));
            __m128i other = _mm_add_epi16(widen(vb1), widen(vb3));
            // 2·kept − 3·other, built from additions, in −1530..1530.
            __m128i s = _mm_sub_epi16(_mm_add_epi16(kept, kept), _mm_add_epi16(_mm_add_epi16(other, other), other));
            __m128i dev = abs16(s);
            // Mask bytes are doubled into 16-bit lanes to match the widened half.
            __m128i mm = half ? _mm_unpackhi_epi8(m, m) : _mm_unpacklo_epi8(m, m);
            acc = addSelected(acc, dev, _mm_and_si128(_mm_cmpgt_epi16(dev, limit), mm));
            accAll = addSelected(accAll, dev, mm);
        }
        if (combCount) {
            // 2 per masked combed column, added into 16 combCount entries as two groups of eight.
            __m128i cnt = _mm_and_si128(combedSample(vt0, vb1, vt2, vb3, vt4), m);
            __m128i* dst = reinterpret_cast<__m128i*>(combCount + x);
            _mm_storeu_si128(dst, _mm_add_epi16(_mm_loadu_si128(dst), _mm_unpacklo_epi8(cnt, zero)));
            _mm_storeu_si128(dst + 1, _mm_add_epi16(_mm_loadu_si128(dst + 1), _mm_unpackhi_epi8(cnt, zero)));
        }
    }
    DeviationSums sum{horizontalSum(acc), horizontalSum(accAll)};
    if (x < width)
        sum += telecideSampleRowPlain(t0 + x, b1 + x, t2 + x, b3 + x, t4 + x, mask + x,
                                      combCount ? combCount + x : nullptr, width - x, twiceNt);
    return sum;
}

bool combRow(const uint8_t* a, const uint8_t* b, const uint8_t* c, const uint8_t* d, const uint8_t* e,
             uint8_t* out, int width, int metric, int cthresh)
{
    // A negative threshold marks every column; the result is true unless the row is empty.
    if (cthresh < 0) {
        std::fill_n(out, width, uint8_t(1));
        return width > 0;
    }
    __m128i any = _mm_setzero_si128();
    const __m128i zero = _mm_setzero_si128();
    const __m128i one = _mm_set1_epi8(1);
    // Bytes differ by at most 255, the five-tap value reaches at most 6·255, and a product at most
    // 65025, so these clamps change no result.
    const __m128i th8 = _mm_set1_epi8(char(std::min(cthresh, 255)));
    const __m128i th6 = _mm_set1_epi16(int16_t(6 * std::min(cthresh, 255)));
    const __m128i thSq = _mm_set1_epi16(int16_t(uint16_t(std::min(cthresh * cthresh, 65535))));
    int x = 0;
    for (; x + 16 <= width; x += 16) {
        __m128i vb = load(b + x), vc = load(c + x), vd = load(d + x);
        __m128i hi = _mm_max_epu8(vb, vd), lo = _mm_min_epu8(vb, vd);
        __m128i result;
        if (metric == 0) {
            // 0xFF where c lies more than cthresh above both b and d, or more than cthresh below
            // both.
            __m128i same = _mm_or_si128(above(_mm_subs_epu8(vc, hi), th8), above(_mm_subs_epu8(lo, vc), th8));
            if (_mm_movemask_epi8(same) == 0) { // most of a picture: no candidate here
                store(out + x, zero);
                continue;
            }
            __m128i va = load(a + x), ve = load(e + x);
            __m128i big[2];
            for (int half = 0; half < 2; ++half) {
                auto widen = [&](__m128i v) { return half ? _mm_unpackhi_epi8(v, zero) : _mm_unpacklo_epi8(v, zero); };
                __m128i cc = widen(vc);
                __m128i pos = _mm_add_epi16(_mm_add_epi16(widen(va), widen(ve)), _mm_slli_epi16(cc, 2));
                __m128i nb = _mm_add_epi16(widen(vb), widen(vd));
                __m128i v = abs16(_mm_sub_epi16(pos, _mm_add_epi16(_mm_add_epi16(nb, nb), nb)));
                big[half] = _mm_cmpgt_epi16(v, th6);
            }
            // packs turns the two halves' 0 or −1 words back into 16 bytes of 0 or 0xFF, in column
            // order.
            result = _mm_and_si128(same, _mm_packs_epi16(big[0], big[1]));
        } else {
            // Only one of (c-b)(c-d) over and (b-c)(d-c) under is non-zero.
            __m128i up1 = _mm_subs_epu8(vc, vb), up2 = _mm_subs_epu8(vc, vd);
            __m128i dn1 = _mm_subs_epu8(vb, vc), dn2 = _mm_subs_epu8(vd, vc);
            __m128i prodLo = _mm_or_si128(_mm_mullo_epi16(_mm_unpacklo_epi8(up1, zero), _mm_unpacklo_epi8(up2, zero)),
                                          _mm_mullo_epi16(_mm_unpacklo_epi8(dn1, zero), _mm_unpacklo_epi8(dn2, zero)));
            __m128i prodHi = _mm_or_si128(_mm_mullo_epi16(_mm_unpackhi_epi8(up1, zero), _mm_unpackhi_epi8(up2, zero)),
                                          _mm_mullo_epi16(_mm_unpackhi_epi8(dn1, zero), _mm_unpackhi_epi8(dn2, zero)));
            // 0xFFFF where the product is at most cthresh². Inverting after the pack marks
            // products above it: b 100, c 150, d 110 give 2000, over 1600 for cthresh 40.
            __m128i overLo = _mm_cmpeq_epi16(_mm_subs_epu16(prodLo, thSq), zero);
            __m128i overHi = _mm_cmpeq_epi16(_mm_subs_epu16(prodHi, thSq), zero);
            result = _mm_xor_si128(_mm_packs_epi16(overLo, overHi), _mm_set1_epi8(-1));
        }
        result = _mm_and_si128(result, one);
        any = _mm_or_si128(any, result);
        store(out + x, result);
    }
    // The tail runs before the vector result is consulted, so its out columns are written even
    // when an earlier column is already combed.
    bool anyTail = x < width && combRowPlain(a + x, b + x, c + x, d + x, e + x, out + x, width - x, metric, cthresh);
    // Some byte of any is 1 unless every byte compares equal to zero.
    return anyTail || _mm_movemask_epi8(_mm_cmpeq_epi8(any, zero)) != 0xFFFF;
}

DeviationSums deviationRow(const uint8_t* a, const uint8_t* b, const uint8_t* c, const uint8_t* d, const uint8_t* e,
                     const uint8_t* mask, int width, bool threeTap, int floor)
{
    const __m128i zero = _mm_setzero_si128();
    DeviationSums sum;
    int x = 0;
    if (threeTap) {
        // Bytes all the way: |c - avg(b, d)| above floor, summed eight at a time by psadbw.
        const __m128i limit = _mm_set1_epi8(char(std::clamp(floor, 0, 255)));
        __m128i acc = zero, accAll = zero;
        for (; x + 16 <= width; x += 16) {
            // avg_epu8 rounds up: b 10 and d 13 give 12. c 20 then gives a difference of 8, which
            // is counted above floor 3.
            __m128i avg = _mm_avg_epu8(load(b + x), load(d + x)), vc = load(c + x);
            __m128i diff = _mm_and_si128(_mm_or_si128(_mm_subs_epu8(vc, avg), _mm_subs_epu8(avg, vc)), load(mask + x));
            // psadbw adds each 8 bytes into a 64-bit lane; above keeps only the differences over
            // the floor.
            acc = _mm_add_epi64(acc, _mm_sad_epu8(_mm_and_si128(diff, above(diff, limit)), zero));
            accAll = _mm_add_epi64(accAll, _mm_sad_epu8(diff, zero));
        }
        auto total = [](__m128i v) { return _mm_cvtsi128_si64(v) + _mm_cvtsi128_si64(_mm_unpackhi_epi64(v, v)); };
        sum = {total(acc), total(accAll)};
    } else {
        // Only the upper end is clamped, since the five-tap value tops out at 1530.
        const __m128i limit = _mm_set1_epi16(int16_t(std::min(floor, 32767)));
        __m128i acc = zero, accAll = zero;
        for (; x + 16 <= width; x += 16) {
            __m128i vb = load(b + x), vc = load(c + x), vd = load(d + x), va = load(a + x), ve = load(e + x);
            __m128i m = load(mask + x);
            for (int half = 0; half < 2; ++half) {
                auto widen = [&](__m128i v) { return half ? _mm_unpackhi_epi8(v, zero) : _mm_unpacklo_epi8(v, zero); };
                __m128i cc = widen(vc), nb = _mm_add_epi16(widen(vb), widen(vd));
                __m128i pos = _mm_add_epi16(_mm_add_epi16(widen(va), widen(ve)), _mm_slli_epi16(cc, 2));
                // |a + 4c + e − 3(b + d)| in 16 bits, at most 1530.
                __m128i v = abs16(_mm_sub_epi16(pos, _mm_add_epi16(_mm_add_epi16(nb, nb), nb)));
                __m128i mm = half ? _mm_unpackhi_epi8(m, m) : _mm_unpacklo_epi8(m, m);
                acc = addSelected(acc, v, _mm_and_si128(_mm_cmpgt_epi16(v, limit), mm));
                accAll = addSelected(accAll, v, mm);
            }
        }
        sum = {horizontalSum(acc), horizontalSum(accAll)};
    }
    // Fewer than 16 trailing columns, or a whole short row, go to the plain kernel at offset x.
    if (x < width) sum += deviationRowPlain(a + x, b + x, c + x, d + x, e + x, mask + x, width - x, threeTap, floor);
    return sum;
}

void coherentCells(const uint8_t* above, const uint8_t* mid, const uint8_t* below, const uint8_t* mask, int width,
                   int cellBytes, uint32_t* cells)
{
    // Cells not made of whole 8-column halves are counted one column at a time.
    if (cellBytes % 8 != 0) {
        for (int x = 0; x < width; ++x) cells[x / cellBytes] += uint32_t(mid[x] & above[x] & below[x] & mask[x]);
        return;
    }
    const __m128i zero = _mm_setzero_si128();
    const int halvesPerCell = cellBytes / 8;
    int x = 0, half = 0;
    uint32_t* cell = cells;
    for (; x + 16 <= width; x += 16) {
        __m128i v = _mm_and_si128(_mm_and_si128(load(mid + x), _mm_and_si128(load(above + x), load(below + x))),
                                  load(mask + x));
        // psadbw leaves the sum of columns x..x+7 at byte 0 and of x+8..x+15 at byte 8. Each sum,
        // at most 2040, fits in 32 bits.
        __m128i sums = _mm_sad_epu8(v, zero);
        // Halves go into the current cell in order, which moves on after halvesPerCell of them;
        // with 16-column cells, both halves of a step fill one cell.
        for (int lane : {0, 2}) {
            *cell += uint32_t(lane == 0 ? _mm_cvtsi128_si32(sums) : _mm_cvtsi128_si32(_mm_srli_si128(sums, 8)));
            if (++half == halvesPerCell) {
                half = 0;
                ++cell;
            }
        }
    }
    // Cells are indexed from x / cellBytes, so the tail lands in the right cell wherever the
    // vector loop stopped.
    for (; x < width; ++x) cells[x / cellBytes] += uint32_t(mid[x] & above[x] & below[x] & mask[x]);
}

} // namespace

const FieldKernels* sse2FieldKernels()
{
    // Built once, on first call, and kept for the program's life.
    static const FieldKernels kernels{telecideSampleRow, combRow, deviationRow, coherentCells};
    return &kernels;
}

} // namespace asif

#else

namespace asif {
// Null when the build lacks SSE2, so callers get no SSE2 table.
const FieldKernels* sse2FieldKernels() { return nullptr; }
} // namespace asif

#endif
