#include "filters/deinterlace/row_kernels.h"

#include <algorithm>

#ifdef __SSE2__
#include <emmintrin.h>
#endif

namespace asif::deint {

namespace {

inline uint8_t clampByte(int v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v); }

#ifdef __SSE2__
inline __m128i load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void store(uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
inline __m128i lo16(__m128i v) { return _mm_unpacklo_epi8(v, _mm_setzero_si128()); }
inline __m128i hi16(__m128i v) { return _mm_unpackhi_epi8(v, _mm_setzero_si128()); }
inline __m128i absDiff(__m128i a, __m128i b) { return _mm_or_si128(_mm_subs_epu8(a, b), _mm_subs_epu8(b, a)); }
#endif

// Integer weights of the kernels (sum 16 and 64).
constexpr int kNormalKept = 8, kNormalCentre = 2, kNormalSide = -1;
constexpr int kSharpKept1 = 34, kSharpCentre = 10, kSharpRef2 = -7, kSharpKept3 = -2, kSharpRef4 = 2;

} // namespace

namespace {

// Ref rows from one frame, or averaged from two.
struct OneRef {
    const uint8_t* const* rows;
#ifdef __SSE2__
    __m128i load16(int i, int x) const { return load(rows[i] + x); }
#endif
    int at(int i, int x) const { return rows[i][x]; }
};

struct TwoRefs {
    const uint8_t* const* a;
    const uint8_t* const* b;
#ifdef __SSE2__
    __m128i load16(int i, int x) const { return _mm_avg_epu8(load(a[i] + x), load(b[i] + x)); }
#endif
    int at(int i, int x) const { return (a[i][x] + b[i][x] + 1) >> 1; }
};

template <typename Ref>
void kernelRowWith(uint8_t* dst, const uint8_t* const kept[4], const Ref& ref, int width, bool sharp)
{
    int x = 0;
#ifdef __SSE2__
    if (!sharp) {
        const __m128i eight = _mm_set1_epi16(8);
        for (; x + 16 <= width; x += 16) {
            __m128i k1 = load(kept[1] + x), k2 = load(kept[2] + x);
            __m128i r1 = ref.load16(1, x), r2 = ref.load16(2, x), r3 = ref.load16(3, x);
            auto half = [&](auto widen) {
                __m128i k = _mm_slli_epi16(_mm_add_epi16(widen(k1), widen(k2)), 3);
                __m128i hp = _mm_sub_epi16(_mm_slli_epi16(widen(r2), 1), _mm_add_epi16(widen(r1), widen(r3)));
                return _mm_srai_epi16(_mm_add_epi16(_mm_add_epi16(k, hp), eight), 4);
            };
            store(dst + x, _mm_packus_epi16(half(lo16), half(hi16)));
        }
    } else {
        const __m128i w1 = _mm_set1_epi16(kSharpKept1), w0 = _mm_set1_epi16(kSharpCentre);
        const __m128i w2 = _mm_set1_epi16(-kSharpRef2), w3 = _mm_set1_epi16(-kSharpKept3);
        const __m128i w4 = _mm_set1_epi16(kSharpRef4), round = _mm_set1_epi16(32);
        for (; x + 16 <= width; x += 16) {
            __m128i k0 = load(kept[0] + x), k1 = load(kept[1] + x), k2 = load(kept[2] + x), k3 = load(kept[3] + x);
            __m128i r0 = ref.load16(0, x), r1 = ref.load16(1, x), r2 = ref.load16(2, x), r3 = ref.load16(3, x),
                    r4 = ref.load16(4, x);
            auto half = [&](auto widen) {
                __m128i plus = _mm_add_epi16(_mm_mullo_epi16(_mm_add_epi16(widen(k1), widen(k2)), w1),
                                             _mm_mullo_epi16(widen(r2), w0));
                plus = _mm_add_epi16(plus, _mm_mullo_epi16(_mm_add_epi16(widen(r0), widen(r4)), w4));
                __m128i minus = _mm_add_epi16(_mm_mullo_epi16(_mm_add_epi16(widen(r1), widen(r3)), w2),
                                              _mm_mullo_epi16(_mm_add_epi16(widen(k0), widen(k3)), w3));
                return _mm_srai_epi16(_mm_add_epi16(_mm_sub_epi16(plus, minus), round), 6);
            };
            store(dst + x, _mm_packus_epi16(half(lo16), half(hi16)));
        }
    }
#endif
    if (!sharp) {
        for (; x < width; ++x) {
            int v = kNormalKept * (kept[1][x] + kept[2][x]) + kNormalCentre * ref.at(2, x) +
                    kNormalSide * (ref.at(1, x) + ref.at(3, x));
            dst[x] = clampByte((v + 8) >> 4);
        }
    } else {
        for (; x < width; ++x) {
            int v = kSharpKept1 * (kept[1][x] + kept[2][x]) + kSharpCentre * ref.at(2, x) +
                    kSharpRef2 * (ref.at(1, x) + ref.at(3, x)) + kSharpKept3 * (kept[0][x] + kept[3][x]) +
                    kSharpRef4 * (ref.at(0, x) + ref.at(4, x));
            dst[x] = clampByte((v + 32) >> 6);
        }
    }
}

// Calls done(x, movingVector) for each 16 samples and doneScalar(x, moving) for the tail.
template <typename Vector, typename Scalar>
void forMotion(const RowPair* pairs, int pairCount, int threshold, int width, Vector&& vector, Scalar&& scalar)
{
    int x = 0;
    threshold = std::clamp(threshold, 0, 255);
#ifdef __SSE2__
    const __m128i thr = _mm_set1_epi8(char(uint8_t(threshold)));
    const __m128i zero = _mm_setzero_si128();
    for (; x + 16 <= width; x += 16) {
        __m128i over = zero;
        for (int i = 0; i < pairCount; ++i)
            over = _mm_or_si128(over, _mm_subs_epu8(absDiff(load(pairs[i].a + x), load(pairs[i].b + x)), thr));
        vector(x, _mm_xor_si128(_mm_cmpeq_epi8(over, zero), _mm_set1_epi8(-1)));
    }
#else
    (void)vector;
#endif
    for (; x < width; ++x) {
        bool moving = false;
        for (int i = 0; i < pairCount; ++i) {
            int d = pairs[i].a[x] - pairs[i].b[x];
            moving |= (d < 0 ? -d : d) > threshold;
        }
        scalar(x, moving);
    }
}

} // namespace

void kernelRow(uint8_t* dst, const uint8_t* const kept[4], const uint8_t* const ref[5], int width, bool sharp)
{
    kernelRowWith(dst, kept, OneRef{ref}, width, sharp);
}

void kernelRow(uint8_t* dst, const uint8_t* const kept[4], const uint8_t* const refA[5], const uint8_t* const refB[5],
               int width, bool sharp)
{
    kernelRowWith(dst, kept, TwoRefs{refA, refB}, width, sharp);
}

void motionMask(uint8_t* mask, const RowPair* pairs, int pairCount, int threshold, int width)
{
    forMotion(
        pairs, pairCount, threshold, width,
        [&](int x, auto moving) {
#ifdef __SSE2__
            store(mask + x, moving);
#else
            (void)x, (void)moving;
#endif
        },
        [&](int x, bool moving) { mask[x] = moving ? 0xFF : 0; });
}

void keepStaticWhere(uint8_t* dst, const uint8_t* self, const RowPair* pairs, int pairCount, int threshold, int width)
{
    forMotion(
        pairs, pairCount, threshold, width,
        [&](int x, auto moving) {
#ifdef __SSE2__
            store(dst + x, _mm_or_si128(_mm_and_si128(moving, load(dst + x)), _mm_andnot_si128(moving, load(self + x))));
#else
            (void)x, (void)moving;
#endif
        },
        [&](int x, bool moving) {
            if (!moving) dst[x] = self[x];
        });
}

void cubicRow(uint8_t* dst, const uint8_t* const kept[4], int width)
{
    int x = 0;
#ifdef __SSE2__
    const __m128i nine = _mm_set1_epi16(9), eight = _mm_set1_epi16(8);
    for (; x + 16 <= width; x += 16) {
        __m128i k0 = load(kept[0] + x), k1 = load(kept[1] + x), k2 = load(kept[2] + x), k3 = load(kept[3] + x);
        auto half = [&](auto widen) {
            __m128i inner = _mm_mullo_epi16(_mm_add_epi16(widen(k1), widen(k2)), nine);
            __m128i v = _mm_sub_epi16(_mm_add_epi16(inner, eight), _mm_add_epi16(widen(k0), widen(k3)));
            return _mm_srai_epi16(v, 4);
        };
        store(dst + x, _mm_packus_epi16(half(lo16), half(hi16)));
    }
#endif
    for (; x < width; ++x)
        dst[x] = clampByte((9 * (kept[1][x] + kept[2][x]) - kept[0][x] - kept[3][x] + 8) >> 4);
}

void averageRow(uint8_t* dst, const uint8_t* a, const uint8_t* b, int width)
{
    int x = 0;
#ifdef __SSE2__
    for (; x + 16 <= width; x += 16) store(dst + x, _mm_avg_epu8(load(a + x), load(b + x)));
#endif
    for (; x < width; ++x) dst[x] = uint8_t((a[x] + b[x] + 1) >> 1);
}

void blendRow(uint8_t* dst, const uint8_t* up, const uint8_t* self, const uint8_t* down, int width)
{
    int x = 0;
#ifdef __SSE2__
    const __m128i two = _mm_set1_epi16(2);
    for (; x + 16 <= width; x += 16) {
        __m128i u = load(up + x), s = load(self + x), d = load(down + x);
        auto half = [&](auto widen) {
            __m128i v = _mm_add_epi16(_mm_add_epi16(widen(u), widen(d)), _mm_slli_epi16(widen(s), 1));
            return _mm_srli_epi16(_mm_add_epi16(v, two), 2);
        };
        store(dst + x, _mm_packus_epi16(half(lo16), half(hi16)));
    }
#endif
    for (; x < width; ++x) dst[x] = uint8_t((up[x] + 2 * self[x] + down[x] + 2) >> 2);
}

void keepStatic(uint8_t* dst, const uint8_t* self, const uint8_t* mask, int width)
{
    int x = 0;
#ifdef __SSE2__
    for (; x + 16 <= width; x += 16) {
        __m128i m = load(mask + x);
        store(dst + x, _mm_or_si128(_mm_and_si128(m, load(dst + x)), _mm_andnot_si128(m, load(self + x))));
    }
#endif
    for (; x < width; ++x)
        if (!mask[x]) dst[x] = self[x];
}

void paintMask(uint8_t* dst, const uint8_t* self, const uint8_t* mask, int width, uint8_t paint, bool interleaved)
{
    for (int x = 0; x < width; ++x) dst[x] = mask[x] ? (interleaved && (x & 1) ? uint8_t(128) : paint) : self[x];
}

} // namespace asif::deint
