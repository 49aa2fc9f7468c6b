// AVX2 versions of the hot field kernels (contracts in field_kernels.h), for
// processors that have AVX2; widths are any size.
#include "filters/fieldmatch/field_kernels.h"
#include "filters/fieldmatch/field_kernels_simd.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// Compiles each function marked with it for AVX2 without the whole file needing AVX2 compiler
// flags. Such a function may run only on a processor that has AVX2. The lambdas below carry the
// mark too, so their intrinsics compile.
#define ASIF_AVX2 __attribute__((target("avx2")))
#endif

namespace asif {

#if defined(ASIF_AVX2)

namespace {
// Unaligned 32-byte load and store, so rows and column offsets need no particular alignment.
ASIF_AVX2 inline __m256i load(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
ASIF_AVX2 inline void store(uint8_t* p, __m256i v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
// Absolute value of 16-bit lanes; every value fed here lies within ±1530, well inside the int16
// range.
ASIF_AVX2 inline __m256i abs16(__m256i v) { return _mm256_abs_epi16(v); }
// 0xFF where the unsigned byte v > limit.
ASIF_AVX2 inline __m256i above(__m256i v, __m256i limit)
{
    // subs_epu8 leaves v - limit, or 0 when v ≤ limit. Comparing with zero and inverting gives
    // 0xFF exactly where v > limit: v 9 and limit 6 leave 3 and set the lane.
    return _mm256_xor_si256(_mm256_cmpeq_epi8(_mm256_subs_epu8(v, limit), _mm256_setzero_si256()), _mm256_set1_epi8(-1));
}
ASIF_AVX2 inline __m256i nonZero(__m256i v)
{
    // Inverting an equality test against zero gives 0xFF in each byte lane that is not zero.
    return _mm256_xor_si256(_mm256_cmpeq_epi8(v, _mm256_setzero_si256()), _mm256_set1_epi8(-1));
}
// Folds the upper 128 bits onto the lower, then adds the four 32-bit lanes in 64 bits.
ASIF_AVX2 inline int64_t sum32(__m256i acc)
{
    __m128i s = _mm_add_epi32(_mm256_castsi256_si128(acc), _mm256_extracti128_si256(acc, 1));
    alignas(16) int32_t lanes[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(lanes), s);
    return int64_t(lanes[0]) + lanes[1] + lanes[2] + lanes[3];
}
// Adds the four 64-bit lanes that psadbw sums land in: fold the halves, then add the two lanes
// left.
ASIF_AVX2 inline int64_t sum64(__m256i acc)
{
    __m128i s = _mm_add_epi64(_mm256_castsi256_si128(acc), _mm256_extracti128_si256(acc, 1));
    return _mm_cvtsi128_si64(s) + _mm_cvtsi128_si64(_mm_unpackhi_epi64(s, s));
}

// 0xFF in the last `count` of 32 lanes: the columns a row's overlapping last step adds.
ASIF_AVX2 inline __m256i lastLanes(int count)
{
    // Loading 32 bytes from ramp + count gives count lanes of 255 at the end. With width 40, count
    // is 8 and the last step starts at column 8, so only columns 32..39 are kept. Any count from 0
    // to 32 keeps the load inside the table.
    static const uint8_t ramp[64] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                     0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                     255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                                     255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
    return load(ramp + count);
}

// Rows under 32 columns go to the plain kernel. Longer rows take whole 32-column steps and, when
// width is not a multiple of 32, one overlapping step whose keep mask admits only the new columns.
ASIF_AVX2 DeviationSums telecideSampleRow(const uint8_t* t0, const uint8_t* b1, const uint8_t* t2, const uint8_t* b3,
                                    const uint8_t* t4, const uint8_t* mask, uint16_t* combCount, int width, int twiceNt)
{
    const __m256i zero = _mm256_setzero_si256();
    // The deviation is at most 1530, so a threshold clamped to 32767 selects the same lanes and
    // cannot wrap to a negative int16.
    const __m256i limit = _mm256_set1_epi16(int16_t(twiceNt < 32767 ? twiceNt : 32767));
    const __m256i ones16 = _mm256_set1_epi16(1);
    const __m256i four = _mm256_set1_epi8(4);
    if (width < 32)
        return telecideSampleRowPlain(t0, b1, t2, b3, t4, mask, combCount, width, twiceNt);
    __m256i acc = zero, accAll = zero;
    // Lanes outside `keep` add nothing, to the sums or the counts (see combRow).
    auto step = [&](int x, __m256i keep) ASIF_AVX2 {
        __m256i vt0 = load(t0 + x), vb1 = load(b1 + x), vt2 = load(t2 + x), vb3 = load(b3 + x), vt4 = load(t4 + x);
        __m256i m = _mm256_and_si256(load(mask + x), keep);
        // Each half widens 16 of the 32 bytes to 16 bits, since the weighted sums exceed a byte.
        // unpacklo/hi work within each 128-bit lane, which is harmless here because only totals
        // are kept.
        for (int half = 0; half < 2; ++half) {
            auto widen = [&](__m256i v) ASIF_AVX2 {
                return half ? _mm256_unpackhi_epi8(v, zero) : _mm256_unpacklo_epi8(v, zero);
            };
            __m256i kept = _mm256_add_epi16(_mm256_add_epi16(widen(vt0), widen(vt2)), widen(vt4));
            __m256i other = _mm256_add_epi16(widen(vb1), widen(vb3));
            // 2·kept − 3·other, built from additions; it ranges over −1530..1530.
            __m256i s = _mm256_sub_epi16(_mm256_add_epi16(kept, kept), _mm256_add_epi16(_mm256_add_epi16(other, other), other));
            __m256i dev = abs16(s);
            // Duplicating each mask byte fills the matching 16-bit lane with 0xFFFF or 0.
            __m256i mm = half ? _mm256_unpackhi_epi8(m, m) : _mm256_unpacklo_epi8(m, m);
            __m256i sel = _mm256_and_si256(_mm256_cmpgt_epi16(dev, limit), mm);
            // madd with ones adds neighbouring 16-bit lanes into 32-bit lanes. acc takes only
            // lanes above limit, accAll every masked lane.
            acc = _mm256_add_epi32(acc, _mm256_madd_epi16(_mm256_and_si256(dev, sel), ones16));
            accAll = _mm256_add_epi32(accAll, _mm256_madd_epi16(_mm256_and_si256(dev, mm), ones16));
        }
        if (combCount) {
            // Saturated b1 - max(t0, t2), less 4, is non-zero only when b1 is more than 4 above
            // both kept neighbours: t0 100, t2 110, b1 120 leave 6. up needs this of b1 and of b3;
            // down is the mirror case below.
            __m256i up = _mm256_and_si256(nonZero(_mm256_subs_epu8(_mm256_subs_epu8(vb1, _mm256_max_epu8(vt0, vt2)), four)),
                                          nonZero(_mm256_subs_epu8(_mm256_subs_epu8(vb3, _mm256_max_epu8(vt2, vt4)), four)));
            __m256i down = _mm256_and_si256(nonZero(_mm256_subs_epu8(_mm256_subs_epu8(_mm256_min_epu8(vt0, vt2), vb1), four)),
                                            nonZero(_mm256_subs_epu8(_mm256_subs_epu8(_mm256_min_epu8(vt2, vt4), vb3), four)));
            // Each column gets 2 when up or down holds, else 0. It also gets 0 outside mask and
            // keep, so the overlapping last step adds nothing twice.
            __m256i cnt = _mm256_and_si256(_mm256_and_si256(_mm256_or_si256(up, down), _mm256_set1_epi8(2)), m);
            __m256i* dst = reinterpret_cast<__m256i*>(combCount + x);
            // cvtepu8 widens in column order, unlike unpack, so lo and hi line up with
            // combCount[x..x+15] and [x+16..x+31].
            __m256i lo = _mm256_cvtepu8_epi16(_mm256_castsi256_si128(cnt));
            __m256i hi = _mm256_cvtepu8_epi16(_mm256_extracti128_si256(cnt, 1));
            _mm256_storeu_si256(dst, _mm256_add_epi16(_mm256_loadu_si256(dst), lo));
            _mm256_storeu_si256(dst + 1, _mm256_add_epi16(_mm256_loadu_si256(dst + 1), hi));
        }
    };
    const int whole = width & ~31;
    for (int x = 0; x < whole; x += 32) step(x, _mm256_set1_epi8(-1));
    // Width 100 takes steps at 0, 32 and 64, then one at 68 that keeps only columns 96..99.
    if (whole < width) step(width - 32, lastLanes(width - whole));
    return {sum32(acc), sum32(accAll)};
}

// Rows of at least 32 columns end with one step over their last 32 columns,
// overlapping the step before: combRow writes the same values again there,
// telecideSampleRow and deviationRow leave the columns counted already out.
ASIF_AVX2 bool combRow(const uint8_t* a, const uint8_t* b, const uint8_t* c, const uint8_t* d, const uint8_t* e,
                       uint8_t* out, int width, int metric, int cthresh)
{
    // cthresh < 0 marks every column, which the plain kernel handles; rows under 32 columns go
    // there too.
    if (cthresh < 0 || width < 32) return combRowPlain(a, b, c, d, e, out, width, metric, cthresh);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i one = _mm256_set1_epi8(1);
    // Bytes differ by at most 255, and the five-tap value reaches at most 1530 = 6·255. A
    // threshold over 255 therefore decides exactly as 255 does, and the clamp keeps 6·th and th·th
    // inside 16 bits.
    const int th = cthresh < 255 ? cthresh : 255;
    const __m256i th8 = _mm256_set1_epi8(char(th));
    const __m256i th6 = _mm256_set1_epi16(int16_t(6 * th));
    // th·th, at most 65025, is kept as an unsigned 16-bit pattern, which subs_epu16 reads as
    // unsigned.
    const __m256i thSq = _mm256_set1_epi16(int16_t(uint16_t(th * th)));
    __m256i any = zero;
    auto step = [&](int x) ASIF_AVX2 {
        __m256i vb = load(b + x), vc = load(c + x), vd = load(d + x);
        __m256i hi = _mm256_max_epu8(vb, vd), lo = _mm256_min_epu8(vb, vd);
        __m256i result;
        if (metric == 0) {
            // 0xFF where c exceeds both b and d by more than th, or falls below both by more than
            // th. This is the same-sign test of metric 0.
            __m256i same = _mm256_or_si256(above(_mm256_subs_epu8(vc, hi), th8), above(_mm256_subs_epu8(lo, vc), th8));
            // With no candidate in these 32 columns, every output is 0 and a and e need not be
            // loaded.
            if (_mm256_testz_si256(same, same)) {
                store(out + x, zero);
                return;
            }
            __m256i va = load(a + x), ve = load(e + x);
            __m256i big[2];
            for (int half = 0; half < 2; ++half) {
                auto widen = [&](__m256i v) ASIF_AVX2 {
                    return half ? _mm256_unpackhi_epi8(v, zero) : _mm256_unpacklo_epi8(v, zero);
                };
                __m256i cc = widen(vc);
                __m256i pos = _mm256_add_epi16(_mm256_add_epi16(widen(va), widen(ve)), _mm256_slli_epi16(cc, 2));
                __m256i nb = _mm256_add_epi16(widen(vb), widen(vd));
                __m256i v = abs16(_mm256_sub_epi16(pos, _mm256_add_epi16(_mm256_add_epi16(nb, nb), nb)));
                big[half] = _mm256_cmpgt_epi16(v, th6);
            }
            // packs works within 128-bit lanes and undoes the in-lane unpack. The packed bytes
            // therefore fall back into column order and meet same.
            result = _mm256_and_si256(same, _mm256_packs_epi16(big[0], big[1]));
        } else {
            // At most one of up1·up2 and dn1·dn2 is non-zero, and only when c lies beyond both
            // neighbours. b 100, c 150, d 110 give 50·40 = 2000, which is combed for cthresh 40
            // since 2000 > 1600.
            __m256i up1 = _mm256_subs_epu8(vc, vb), up2 = _mm256_subs_epu8(vc, vd);
            __m256i dn1 = _mm256_subs_epu8(vb, vc), dn2 = _mm256_subs_epu8(vd, vc);
            __m256i prod[2];
            for (int half = 0; half < 2; ++half) {
                auto widen = [&](__m256i v) ASIF_AVX2 {
                    return half ? _mm256_unpackhi_epi8(v, zero) : _mm256_unpacklo_epi8(v, zero);
                };
                __m256i p = _mm256_or_si256(_mm256_mullo_epi16(widen(up1), widen(up2)), _mm256_mullo_epi16(widen(dn1), widen(dn2)));
                // 0xFFFF where p ≤ thSq; inverting after the pack leaves 0xFF where p > thSq.
                prod[half] = _mm256_cmpeq_epi16(_mm256_subs_epu16(p, thSq), zero);
            }
            result = _mm256_xor_si256(_mm256_packs_epi16(prod[0], prod[1]), _mm256_set1_epi8(-1));
        }
        result = _mm256_and_si256(result, one);
        any = _mm256_or_si256(any, result);
        store(out + x, result);
    };
    int x = 0;
    for (; x + 32 <= width; x += 32) step(x);
    // The overlapping last step recomputes earlier columns from the same inputs, so rewriting them
    // changes nothing.
    if (x < width) step(width - 32);
    return !_mm256_testz_si256(any, any);
}

ASIF_AVX2 DeviationSums deviationRow(const uint8_t* a, const uint8_t* b, const uint8_t* c, const uint8_t* d, const uint8_t* e,
                               const uint8_t* mask, int width, bool threeTap, int floor)
{
    if (width < 32) return deviationRowPlain(a, b, c, d, e, mask, width, threeTap, floor);
    const __m256i zero = _mm256_setzero_si256();
    const __m256i all = _mm256_set1_epi8(-1);
    const int whole = width & ~31;
    __m256i acc = zero, accAll = zero;
    if (threeTap) {
        // |c - avg| is a byte, so clamping floor to 0..255 does not change which differences pass.
        const __m256i limit = _mm256_set1_epi8(char(floor < 0 ? 0 : floor > 255 ? 255 : floor));
        auto step = [&](int x, __m256i keep) ASIF_AVX2 {
            // avg_epu8 rounds up: b 10 and d 13 give 12. c 20 then gives a difference of 8, which
            // is counted above floor 3.
            __m256i avg = _mm256_avg_epu8(load(b + x), load(d + x)), vc = load(c + x);
            __m256i diff = _mm256_and_si256(_mm256_or_si256(_mm256_subs_epu8(vc, avg), _mm256_subs_epu8(avg, vc)),
                                            _mm256_and_si256(load(mask + x), keep));
            // psadbw against zero sums each 8 bytes into a 64-bit lane; masking by above keeps
            // only differences over the floor.
            acc = _mm256_add_epi64(acc, _mm256_sad_epu8(_mm256_and_si256(diff, above(diff, limit)), zero));
            accAll = _mm256_add_epi64(accAll, _mm256_sad_epu8(diff, zero));
        };
        for (int x = 0; x < whole; x += 32) step(x, all);
        if (whole < width) step(width - 32, lastLanes(width - whole));
        return {sum64(acc), sum64(accAll)};
    }
    const __m256i limit = _mm256_set1_epi16(int16_t(floor < 32767 ? floor : 32767));
    const __m256i ones16 = _mm256_set1_epi16(1);
    auto step = [&](int x, __m256i keep) ASIF_AVX2 {
        __m256i vb = load(b + x), vc = load(c + x), vd = load(d + x), va = load(a + x), ve = load(e + x);
        __m256i m = _mm256_and_si256(load(mask + x), keep);
        for (int half = 0; half < 2; ++half) {
            auto widen = [&](__m256i v) ASIF_AVX2 {
                return half ? _mm256_unpackhi_epi8(v, zero) : _mm256_unpacklo_epi8(v, zero);
            };
            __m256i cc = widen(vc), nb = _mm256_add_epi16(widen(vb), widen(vd));
            __m256i pos = _mm256_add_epi16(_mm256_add_epi16(widen(va), widen(ve)), _mm256_slli_epi16(cc, 2));
            __m256i v = abs16(_mm256_sub_epi16(pos, _mm256_add_epi16(_mm256_add_epi16(nb, nb), nb)));
            __m256i mm = half ? _mm256_unpackhi_epi8(m, m) : _mm256_unpacklo_epi8(m, m);
            __m256i sel = _mm256_and_si256(_mm256_cmpgt_epi16(v, limit), mm);
            acc = _mm256_add_epi32(acc, _mm256_madd_epi16(_mm256_and_si256(v, sel), ones16));
            accAll = _mm256_add_epi32(accAll, _mm256_madd_epi16(_mm256_and_si256(v, mm), ones16));
        }
    };
    for (int x = 0; x < whole; x += 32) step(x, all);
    if (whole < width) step(width - 32, lastLanes(width - whole));
    return {sum32(acc), sum32(accAll)};
}

// psadbw sums each 8 columns, which lie in one cell when cells are whole 8s.
ASIF_AVX2 void coherentCells(const uint8_t* above, const uint8_t* mid, const uint8_t* below, const uint8_t* mask,
                             int width, int cellBytes, uint32_t* cells)
{
    // Rows under 32 columns, and cells that are not whole 8-column parts, use the plain kernel.
    if (cellBytes % 8 != 0 || width < 32) {
        coherentCellsPlain(above, mid, below, mask, width, cellBytes, cells);
        return;
    }
    // psadbw of the ANDed bytes gives four 8-column sums per 32 columns, one per 64-bit lane. keep
    // zeroes the lanes already counted.
    auto sums = [&](int x, __m256i keep) ASIF_AVX2 {
        __m256i v = _mm256_and_si256(_mm256_and_si256(load(mid + x), _mm256_and_si256(load(above + x), load(below + x))),
                                     _mm256_and_si256(load(mask + x), keep));
        return _mm256_sad_epu8(v, _mm256_setzero_si256());
    };
    alignas(32) uint64_t parts[4];
    const int partsPerCell = cellBytes / 8;
    int x = 0, part = 0; // 8-column parts of the cell done
    uint32_t* cell = cells;
    if (cellBytes == 8) { // TFM's default: four cells a step
        const __m256i evens = _mm256_setr_epi32(0, 2, 4, 6, 0, 2, 4, 6);
        for (; x + 32 <= width; x += 32) {
            // permutevar moves the low 32 bits of each 64-bit sum into the first four lanes, which
            // are cells x/8..x/8+3. Each sum, at most 2040, fits there.
            __m128i four = _mm256_castsi256_si128(_mm256_permutevar8x32_epi32(sums(x, _mm256_set1_epi8(-1)), evens));
            __m128i* dst = reinterpret_cast<__m128i*>(cells + x / 8);
            _mm_storeu_si128(dst, _mm_add_epi32(_mm_loadu_si128(dst), four));
        }
    }
    // Parts go in order into the current cell, which moves on after partsPerCell of them; with
    // 16-column cells, two parts fill one cell. After the 8-column loop above, this loop finds no
    // whole steps left.
    for (; x + 32 <= width; x += 32) {
        _mm256_store_si256(reinterpret_cast<__m256i*>(parts), sums(x, _mm256_set1_epi8(-1)));
        for (uint64_t p : parts) {
            *cell += uint32_t(p);
            if (++part == partsPerCell) {
                part = 0;
                ++cell;
            }
        }
    }
    if (x == width) return;
    if (width % 8 == 0) { // one step over the last 32 columns, overlapping, on 8-column bounds
        _mm256_store_si256(reinterpret_cast<__m256i*>(parts), sums(width - 32, lastLanes(width - x)));
        // Lanes outside keep sum to 0, so parts over counted columns add nothing, and each part
        // starts on a multiple of 8 inside one cell. With width 40 and cellBytes 8, the step at 8
        // adds only parts[3], to cell 4.
        for (int k = 0; k < 4; ++k) cells[(width - 32 + 8 * k) / cellBytes] += uint32_t(parts[k]);
        return;
    }
    // Widths that are not a multiple of 8 finish one column at a time.
    for (; x < width; ++x) cells[x / cellBytes] += uint32_t(mid[x] & above[x] & below[x] & mask[x]);
}

} // namespace

const FieldKernels* avx2FieldKernels()
{
    // Built once, on first call; the returned pointer stays valid for the program's life.
    static const FieldKernels kernels{telecideSampleRow, combRow, deviationRow, coherentCells};
    return &kernels;
}

#else

// Null on builds that are not for x86, so callers get no AVX2 table.
const FieldKernels* avx2FieldKernels() { return nullptr; }

#endif

} // namespace asif
