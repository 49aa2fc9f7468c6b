#include "filters/fieldmatch/rebuild_kernels.h"

#include <algorithm>
#include <cstdlib>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace asif {

namespace {
#if defined(__SSE2__)
inline __m128i load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void store(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
// 0xFF where unsigned v > limit.
inline __m128i above(__m128i v, __m128i limit)
{
    return _mm_xor_si128(_mm_cmpeq_epi8(_mm_subs_epu8(v, limit), _mm_setzero_si128()), _mm_set1_epi8(-1));
}
inline __m128i absDiff(__m128i a, __m128i b) { return _mm_or_si128(_mm_subs_epu8(a, b), _mm_subs_epu8(b, a)); }
constexpr int kStep = 16;
#else
constexpr int kStep = 1 << 30;
#endif
uint8_t limitByte(int v) { return uint8_t(std::clamp(v, 0, 255)); }
} // namespace

void motionRow(const uint8_t* cur, const uint8_t* prev, const uint8_t* next, uint8_t* mask, int width, int threshold)
{
    int x = 0;
#if defined(__SSE2__)
    const __m128i t = _mm_set1_epi8(char(limitByte(threshold)));
    for (; x + kStep <= width; x += kStep) {
        __m128i c = load(cur + x);
        store(mask + x, _mm_or_si128(above(absDiff(c, load(prev + x)), t), above(absDiff(c, load(next + x)), t)));
    }
#endif
    for (; x < width; ++x)
        mask[x] = (std::abs(cur[x] - prev[x]) > threshold || std::abs(cur[x] - next[x]) > threshold) ? 0xFF : 0;
}

void spikeRow(const uint8_t* up, const uint8_t* cur, const uint8_t* down, uint8_t* mask, int width, int threshold)
{
    int x = 0;
#if defined(__SSE2__)
    const __m128i t = _mm_set1_epi8(char(limitByte(threshold)));
    for (; x + kStep <= width; x += kStep) {
        __m128i a = load(up + x), v = load(cur + x), b = load(down + x);
        __m128i hi = _mm_max_epu8(a, b), lo = _mm_min_epu8(a, b);
        store(mask + x, _mm_or_si128(above(_mm_subs_epu8(v, hi), t), above(_mm_subs_epu8(lo, v), t)));
    }
#endif
    for (; x < width; ++x) {
        int hi = std::max(up[x], down[x]), lo = std::min(up[x], down[x]);
        mask[x] = (cur[x] - hi > threshold || lo - cur[x] > threshold) ? 0xFF : 0;
    }
}

void blendRow(const uint8_t* up, const uint8_t* cur, const uint8_t* down, uint8_t* out, int width, int rounding)
{
    int x = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), r = _mm_set1_epi16(int16_t(rounding));
    for (; x + kStep <= width; x += kStep) {
        __m128i a = load(up + x), v = load(cur + x), b = load(down + x);
        __m128i lo = _mm_add_epi16(_mm_add_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero)),
                                   _mm_add_epi16(_mm_slli_epi16(_mm_unpacklo_epi8(v, zero), 1), r));
        __m128i hi = _mm_add_epi16(_mm_add_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero)),
                                   _mm_add_epi16(_mm_slli_epi16(_mm_unpackhi_epi8(v, zero), 1), r));
        store(out + x, _mm_packus_epi16(_mm_srli_epi16(lo, 2), _mm_srli_epi16(hi, 2)));
    }
#endif
    for (; x < width; ++x) out[x] = uint8_t((up[x] + 2 * cur[x] + down[x] + rounding) / 4);
}

void averageRow(const uint8_t* up, const uint8_t* down, uint8_t* out, int width, int rounding)
{
    int x = 0;
#if defined(__SSE2__)
    for (; x + kStep <= width; x += kStep) {
        __m128i a = load(up + x), b = load(down + x);
        __m128i avg = _mm_avg_epu8(a, b); // rounds up
        if (rounding == 0) avg = _mm_sub_epi8(avg, _mm_and_si128(_mm_xor_si128(a, b), _mm_set1_epi8(1)));
        store(out + x, avg);
    }
#endif
    for (; x < width; ++x) out[x] = uint8_t((up[x] + down[x] + rounding) / 2);
}

void cubicRow(const uint8_t* up3, const uint8_t* up1, const uint8_t* down1, const uint8_t* down3, uint8_t* out,
              int width)
{
    int x = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128(), nine = _mm_set1_epi16(9), eight = _mm_set1_epi16(8);
    for (; x + kStep <= width; x += kStep) {
        __m128i a3 = load(up3 + x), a1 = load(up1 + x), b1 = load(down1 + x), b3 = load(down3 + x);
        __m128i half[2];
        for (int h = 0; h < 2; ++h) {
            auto widen = [&](__m128i v) { return h ? _mm_unpackhi_epi8(v, zero) : _mm_unpacklo_epi8(v, zero); };
            __m128i near = _mm_mullo_epi16(_mm_add_epi16(widen(a1), widen(b1)), nine);
            __m128i sum = _mm_sub_epi16(_mm_add_epi16(near, eight), _mm_add_epi16(widen(a3), widen(b3)));
            half[h] = _mm_srai_epi16(sum, 4);
        }
        store(out + x, _mm_packus_epi16(half[0], half[1]));
    }
#endif
    for (; x < width; ++x) {
        int v = 9 * (up1[x] + down1[x]) - up3[x] - down3[x] + 8;
        out[x] = limitByte(v >= 0 ? v / 16 : -((-v + 15) / 16));
    }
}

void keepUnmasked(const uint8_t* keep, const uint8_t* mask, uint8_t* out, int width)
{
    int x = 0;
#if defined(__SSE2__)
    for (; x + kStep <= width; x += kStep) {
        __m128i m = load(mask + x);
        store(out + x, _mm_or_si128(_mm_and_si128(m, load(out + x)), _mm_andnot_si128(m, load(keep + x))));
    }
#endif
    for (; x < width; ++x)
        if (!mask[x]) out[x] = keep[x];
}

void orRow(uint8_t* a, const uint8_t* b, int width)
{
    int x = 0;
#if defined(__SSE2__)
    for (; x + kStep <= width; x += kStep) store(a + x, _mm_or_si128(load(a + x), load(b + x)));
#endif
    for (; x < width; ++x) a[x] |= b[x];
}

} // namespace asif
