// YV12 -> RGB32 rows with AVX2, 32 pixels a step; the same bytes as the plain kernel.
// 256-bit unpacks and packs work within 128-bit lanes; the lane order is put right at the
// chroma and at the stores.
#include "filters/convert/yv12_rgb32_rows.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>

namespace asif {

namespace {

#define AVX2_KERNEL __attribute__((target("avx2")))

// Products x * c exactly in 32 bits: pmaddwd of (x << 7, x) with (c >> 7, c & 127).
AVX2_KERNEL __m256i coefficientPair(int c)
{
    return _mm256_set1_epi32(int((uint32_t(c & 127) << 16) | uint16_t(int16_t(c >> 7))));
}

struct Coefficients {
    __m256i y, uB, uG, vG, vR, round, yOffset, alpha;
};

AVX2_KERNEL Coefficients coefficientsOf(const ColorMatrix& m)
{
    return {coefficientPair(m.yToRgb), coefficientPair(m.uToB), coefficientPair(-m.uToG), coefficientPair(-m.vToG),
            coefficientPair(m.vToR),   _mm256_set1_epi32(kMatrixRound), _mm256_set1_epi16(int16_t(m.yOffset)),
            _mm256_set1_epi16(255)};
}

AVX2_KERNEL inline __m256i times(__m256i x, __m256i x7, bool high, __m256i pair)
{
    return _mm256_madd_epi16(high ? _mm256_unpackhi_epi16(x7, x) : _mm256_unpacklo_epi16(x7, x), pair);
}

// Sixteen pixels, in order, from luma minus its offset and chroma minus 128 (int16 each).
AVX2_KERNEL inline void sixteenPixels(__m256i y, __m256i u, __m256i v, const Coefficients& c, uint8_t* out)
{
    const __m256i y7 = _mm256_slli_epi16(y, 7), u7 = _mm256_slli_epi16(u, 7), v7 = _mm256_slli_epi16(v, 7);
    __m256i channel[3][2];
    for (int half = 0; half < 2; ++half) {
        const bool high = half == 1;
        const __m256i luma = _mm256_add_epi32(times(y, y7, high, c.y), c.round);
        const __m256i uTerm = times(u, u7, high, c.uB), vTerm = times(v, v7, high, c.vR);
        const __m256i gTerm = _mm256_add_epi32(times(u, u7, high, c.uG), times(v, v7, high, c.vG));
        channel[0][half] = _mm256_srai_epi32(_mm256_add_epi32(luma, uTerm), kMatrixShift);
        channel[1][half] = _mm256_srai_epi32(_mm256_add_epi32(luma, gTerm), kMatrixShift);
        channel[2][half] = _mm256_srai_epi32(_mm256_add_epi32(luma, vTerm), kMatrixShift);
    }
    const __m256i b = _mm256_packs_epi32(channel[0][0], channel[0][1]);
    const __m256i g = _mm256_packs_epi32(channel[1][0], channel[1][1]);
    const __m256i r = _mm256_packs_epi32(channel[2][0], channel[2][1]);
    const __m256i br = _mm256_packus_epi16(b, r), ga = _mm256_packus_epi16(g, c.alpha);
    const __m256i bg = _mm256_unpacklo_epi8(br, ga), ra = _mm256_unpackhi_epi8(br, ga);
    const __m256i low = _mm256_unpacklo_epi16(bg, ra), high = _mm256_unpackhi_epi16(bg, ra);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), _mm256_permute2x128_si256(low, high, 0x20));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 32), _mm256_permute2x128_si256(low, high, 0x31));
}

// Sixteen chroma samples from k on, mixed vertically (int16).
AVX2_KERNEL inline __m256i mixedChroma(const uint8_t* nearRow, const uint8_t* farRow, int k, __m256i nearWeight,
                                       __m256i farWeight)
{
    const __m256i n = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(nearRow + k)));
    const __m256i f = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(farRow + k)));
    const __m256i sum = _mm256_add_epi16(
        _mm256_add_epi16(_mm256_mullo_epi16(n, nearWeight), _mm256_mullo_epi16(f, farWeight)), _mm256_set1_epi16(4));
    return _mm256_srli_epi16(sum, 3);
}

// Chroma of 32 pixels (two vectors of 16, in order) from the samples k..k+16.
AVX2_KERNEL inline void chromaOf32(const uint8_t* nearRow, const uint8_t* farRow, int k, __m256i nearWeight,
                                   __m256i farWeight, __m256i& first, __m256i& second)
{
    const __m256i bias = _mm256_set1_epi16(128);
    const __m256i here = mixedChroma(nearRow, farRow, k, nearWeight, farWeight);
    const __m256i next = mixedChroma(nearRow, farRow, k + 1, nearWeight, farWeight);
    const __m256i even = _mm256_sub_epi16(here, bias), odd = _mm256_sub_epi16(_mm256_avg_epu16(here, next), bias);
    const __m256i low = _mm256_unpacklo_epi16(even, odd), high = _mm256_unpackhi_epi16(even, odd);
    first = _mm256_permute2x128_si256(low, high, 0x20);
    second = _mm256_permute2x128_si256(low, high, 0x31);
}

} // namespace

AVX2_KERNEL void yv12ToRgb32RowAvx2(const Yv12RowSources& row, int width, const ColorMatrix& m, uint8_t* out)
{
    const Coefficients c = coefficientsOf(m);
    const __m256i nearWeight = _mm256_set1_epi16(int16_t(row.nearWeight));
    const __m256i farWeight = _mm256_set1_epi16(int16_t(8 - row.nearWeight));
    const int chromaWidth = width / 2;
    int x = 0;
    // Each step reads chroma samples k..k+16, so it stops one sample before the end.
    for (; x + 32 <= width && x / 2 + 16 < chromaWidth; x += 32) {
        const int k = x / 2;
        __m256i u0, u1, v0, v1;
        chromaOf32(row.uNear, row.uFar, k, nearWeight, farWeight, u0, u1);
        chromaOf32(row.vNear, row.vFar, k, nearWeight, farWeight, v0, v1);
        const __m256i y0 = _mm256_sub_epi16(
            _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row.y + x))), c.yOffset);
        const __m256i y1 = _mm256_sub_epi16(
            _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row.y + x + 16))), c.yOffset);
        sixteenPixels(y0, u0, v0, c, out + 4 * x);
        sixteenPixels(y1, u1, v1, c, out + 4 * x + 64);
    }
    yv12ToRgb32Pixels(row, x, width, m, out);
}

} // namespace asif

#else

namespace asif {
void yv12ToRgb32RowAvx2(const Yv12RowSources& row, int width, const ColorMatrix& m, uint8_t* out)
{
    yv12ToRgb32RowPlain(row, width, m, out);
}
} // namespace asif

#endif
