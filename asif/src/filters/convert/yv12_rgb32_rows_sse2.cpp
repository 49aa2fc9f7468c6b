// YV12 -> RGB32 rows with SSE2, 16 pixels a step; the same bytes as the plain kernel.
#include "filters/convert/yv12_rgb32_rows.h"

#if defined(__x86_64__) || defined(__i386__)
#include <emmintrin.h>

namespace asif {

namespace {

// Compiles these helpers for SSE2 whatever flags the rest of the file is built with.
#define SSE2_KERNEL __attribute__((target("sse2")))

// Products x * c exactly in 32 bits: pmaddwd of (x << 7, x) with (c >> 7, c & 127).
SSE2_KERNEL __m128i coefficientPair(int c)
{
    // The low 16 bits hold c >> 7 (arithmetic) and the high 16 bits hold c & 127. Paired with (x
    // << 7, x), madd gives x*c. For example, c = 300 and x = 10 give 1280*2 + 10*44 = 3000. x << 7
    // must fit in int16, which holds for |x| up to 255.
    return _mm_set1_epi32(int((uint32_t(c & 127) << 16) | uint16_t(int16_t(c >> 7))));
}

// Broadcast constants, built once per row call.
struct Coefficients {
    __m128i y, uB, uG, vG, vR, round, yOffset, alpha;
};

SSE2_KERNEL Coefficients coefficientsOf(const ColorMatrix& m)
{
    // The G coefficients are negated so that G is a sum like B and R, which reproduces luma -
    // uToG*u - vToG*v from the plain kernel.
    return {coefficientPair(m.yToRgb), coefficientPair(m.uToB), coefficientPair(-m.uToG), coefficientPair(-m.vToG),
            coefficientPair(m.vToR),   _mm_set1_epi32(kMatrixRound), _mm_set1_epi16(int16_t(m.yOffset)),
            _mm_set1_epi16(255)};
}

SSE2_KERNEL inline __m128i times(__m128i x, __m128i x7, bool high, __m128i pair)
{
    // Unpacking interleaves (x << 7, x) for int16 lanes 0..3, or for lanes 4..7 when `high` is
    // set. Each madd lane then holds one pixel's exact int32 product.
    return _mm_madd_epi16(high ? _mm_unpackhi_epi16(x7, x) : _mm_unpacklo_epi16(x7, x), pair);
}

// Eight pixels from luma minus its offset and chroma minus 128 (int16 each).
SSE2_KERNEL inline void eightPixels(__m128i y, __m128i u, __m128i v, const Coefficients& c, uint8_t* out)
{
    const __m128i y7 = _mm_slli_epi16(y, 7), u7 = _mm_slli_epi16(u, 7), v7 = _mm_slli_epi16(v, 7);
    // channel[c][half] holds B, G and R as int32: half 0 covers pixels 0..3 and half 1 covers
    // pixels 4..7.
    __m128i channel[3][2];
    for (int half = 0; half < 2; ++half) {
        const bool high = half == 1;
        const __m128i luma = _mm_add_epi32(times(y, y7, high, c.y), c.round);
        const __m128i uTerm = times(u, u7, high, c.uB), vTerm = times(v, v7, high, c.vR);
        const __m128i gTerm = _mm_add_epi32(times(u, u7, high, c.uG), times(v, v7, high, c.vG));
        channel[0][half] = _mm_srai_epi32(_mm_add_epi32(luma, uTerm), kMatrixShift);
        channel[1][half] = _mm_srai_epi32(_mm_add_epi32(luma, gTerm), kMatrixShift);
        channel[2][half] = _mm_srai_epi32(_mm_add_epi32(luma, vTerm), kMatrixShift);
    }
    // Signed saturation to int16 followed by unsigned saturation to 0..255 gives the same result
    // as the plain clampShifted for any int32 value.
    const __m128i b = _mm_packs_epi32(channel[0][0], channel[0][1]);
    const __m128i g = _mm_packs_epi32(channel[1][0], channel[1][1]);
    const __m128i r = _mm_packs_epi32(channel[2][0], channel[2][1]);
    // br holds the eight B bytes followed by the eight R bytes; ga holds the eight G bytes
    // followed by eight 255s.
    const __m128i br = _mm_packus_epi16(b, r), ga = _mm_packus_epi16(g, c.alpha);
    // The low unpack gives B,G byte pairs per pixel and the high unpack gives R,A pairs.
    const __m128i bg = _mm_unpacklo_epi8(br, ga), ra = _mm_unpackhi_epi8(br, ga);
    // Interleaving the 16-bit BG and RA pairs produces B,G,R,A for pixels 0..3, and the second
    // store does the same for pixels 4..7.
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi16(bg, ra));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 16), _mm_unpackhi_epi16(bg, ra));
}

// Eight chroma samples from k on, mixed vertically (int16).
SSE2_KERNEL inline __m128i mixedChroma(const uint8_t* nearRow, const uint8_t* farRow, int k, __m128i nearWeight,
                                       __m128i farWeight)
{
    const __m128i zero = _mm_setzero_si128();
    // Reads eight bytes at k and zero-extends them to int16.
    const __m128i n = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(nearRow + k)), zero);
    const __m128i f = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(farRow + k)), zero);
    // The largest sum is 255*8 + 4 = 2044, so the 16-bit products and sums cannot overflow.
    const __m128i sum = _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(n, nearWeight), _mm_mullo_epi16(f, farWeight)),
                                      _mm_set1_epi16(4));
    // The weights add up to 8, so shifting by 3 divides by 8, as in the plain mixed().
    return _mm_srli_epi16(sum, 3);
}

// Chroma of 16 pixels (two vectors of 8) from the samples k..k+8.
SSE2_KERNEL inline void chromaOf16(const uint8_t* nearRow, const uint8_t* farRow, int k, __m128i nearWeight,
                                   __m128i farWeight, __m128i& first, __m128i& second)
{
    // The bias is removed after averaging, so the mean is taken on unsigned values just as the
    // plain code does.
    const __m128i bias = _mm_set1_epi16(128);
    const __m128i here = mixedChroma(nearRow, farRow, k, nearWeight, farWeight);
    const __m128i next = mixedChroma(nearRow, farRow, k + 1, nearWeight, farWeight);
    // avg_epu16 computes (a + b + 1) >> 1, the plain code's rounded mean. The even lanes are
    // samples k..k+7; the odd lanes average each sample with the next, so sample k+8 is read.
    const __m128i even = _mm_sub_epi16(here, bias), odd = _mm_sub_epi16(_mm_avg_epu16(here, next), bias);
    // Samples 0..3 (even and odd pixel each) give pixels 0..7 and samples 4..7 give pixels 8..15.
    first = _mm_unpacklo_epi16(even, odd);
    second = _mm_unpackhi_epi16(even, odd);
}

} // namespace

// Converts 16 pixels per step while chroma sample k+8 exists; the plain code then finishes the
// row, including the last sample's repeated odd pixel.
SSE2_KERNEL void yv12ToRgb32RowSse2(const Yv12RowSources& row, int width, const ColorMatrix& m, uint8_t* out)
{
    const Coefficients c = coefficientsOf(m);
    const __m128i nearWeight = _mm_set1_epi16(int16_t(row.nearWeight));
    const __m128i farWeight = _mm_set1_epi16(int16_t(8 - row.nearWeight));
    const __m128i zero = _mm_setzero_si128();
    const int chromaWidth = width / 2;
    int x = 0;
    // Each step reads chroma samples k..k+8, so it stops one sample before the end.
    for (; x + 16 <= width && x / 2 + 8 < chromaWidth; x += 16) {
        // k is the first chroma sample for pixel x; every step advances it by 8.
        const int k = x / 2;
        __m128i u0, u1, v0, v1;
        chromaOf16(row.uNear, row.uFar, k, nearWeight, farWeight, u0, u1);
        chromaOf16(row.vNear, row.vFar, k, nearWeight, farWeight, v0, v1);
        // Sixteen luma bytes, x..x+15.
        const __m128i luma = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row.y + x));
        // Widened to int16 and reduced by the matrix's luma offset before multiplication.
        const __m128i y0 = _mm_sub_epi16(_mm_unpacklo_epi8(luma, zero), c.yOffset);
        const __m128i y1 = _mm_sub_epi16(_mm_unpackhi_epi8(luma, zero), c.yOffset);
        // Each eight pixels take 32 output bytes.
        eightPixels(y0, u0, v0, c, out + 4 * x);
        eightPixels(y1, u1, v1, c, out + 4 * x + 32);
    }
    // Converts the remaining pixels from x on. For width 32 the loop runs only x = 0 (16/2 + 8 is
    // not below 16), so this call converts pixels 16..31.
    yv12ToRgb32Pixels(row, x, width, m, out);
}

} // namespace asif

#else

namespace asif {
// Non-x86 builds fall back to the plain kernel, so the symbol always exists and gives the same
// bytes.
void yv12ToRgb32RowSse2(const Yv12RowSources& row, int width, const ColorMatrix& m, uint8_t* out)
{
    yv12ToRgb32RowPlain(row, width, m, out);
}
} // namespace asif

#endif
