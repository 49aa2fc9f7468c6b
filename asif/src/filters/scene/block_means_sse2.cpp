// The 2x2 block means of two rows with SSE2, 16 pixels a step; the same bytes
// as the plain kernel.
#include "filters/scene/block_means.h"

#if defined(__x86_64__) || defined(__i386__)
#include <emmintrin.h>

namespace asif {

#define SSE2_KERNEL __attribute__((target("sse2")))

namespace {

// Eight 16-bit column sums (two rows) to the means of their pixel pairs, each
// in both 16-bit halves of its 32-bit lane.
SSE2_KERNEL inline __m128i pairMeans(__m128i columnSums)
{
    const __m128i mean = _mm_srli_epi32(_mm_add_epi32(_mm_madd_epi16(columnSums, _mm_set1_epi16(1)), _mm_set1_epi32(2)), 2);
    return _mm_or_si128(mean, _mm_slli_epi32(mean, 16));
}

} // namespace

SSE2_KERNEL void blockMeanRowsSse2(const uint8_t* r0, const uint8_t* r1, int width, uint8_t* o0, uint8_t* o1)
{
    const __m128i zero = _mm_setzero_si128();
    int x = 0;
    for (; x + 16 <= width; x += 16) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r0 + x));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r1 + x));
        const __m128i low = _mm_add_epi16(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero));
        const __m128i high = _mm_add_epi16(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero));
        const __m128i out = _mm_packus_epi16(pairMeans(low), pairMeans(high));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o0 + x), out);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o1 + x), out);
    }
    blockMeanColumns(r0, r1, x, width, o0, o1);
}

} // namespace asif

#else

namespace asif {
void blockMeanRowsSse2(const uint8_t* r0, const uint8_t* r1, int width, uint8_t* o0, uint8_t* o1)
{
    blockMeanRowsPlain(r0, r1, width, o0, o1);
}
} // namespace asif

#endif
