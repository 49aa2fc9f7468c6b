#pragma once
// One vector register of bytes and the operations the row kernels use. A
// kernel file defines ASIF_VECTOR_AVX2 or ASIF_VECTOR_SSE2, includes this (on
// x86 only), then its kernels' vector bodies: one body serves every
// instruction set. With AVX2 the rest of the file is compiled for AVX2, so it
// includes every standard header before this one (a template instantiated
// afterwards would be compiled for AVX2 and could be shared with other files).
// Everything here is internal to the including file.
#include <cstdint>

#if defined(ASIF_VECTOR_AVX2)
#pragma GCC target("avx2")
#endif
#include <immintrin.h>

namespace asif::simd {
namespace {

#if defined(ASIF_VECTOR_AVX2)

using Vec = __m256i;
constexpr int kBytes = 32;
inline Vec load(const uint8_t* p) { return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p)); }
inline void store(uint8_t* p, Vec v) { _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v); }
inline Vec zero() { return _mm256_setzero_si256(); }
inline Vec set8(uint8_t v) { return _mm256_set1_epi8(char(v)); }
inline Vec set16(int16_t v) { return _mm256_set1_epi16(v); }
inline Vec set32(int32_t v) { return _mm256_set1_epi32(v); }
inline Vec orBits(Vec a, Vec b) { return _mm256_or_si256(a, b); }
inline Vec andBits(Vec a, Vec b) { return _mm256_and_si256(a, b); }
inline Vec andNot(Vec a, Vec b) { return _mm256_andnot_si256(a, b); } // ~a & b
inline Vec xorBits(Vec a, Vec b) { return _mm256_xor_si256(a, b); }
inline Vec eq8(Vec a, Vec b) { return _mm256_cmpeq_epi8(a, b); }
inline Vec subSat8(Vec a, Vec b) { return _mm256_subs_epu8(a, b); }
inline Vec sub8(Vec a, Vec b) { return _mm256_sub_epi8(a, b); }
inline Vec avg8(Vec a, Vec b) { return _mm256_avg_epu8(a, b); }
inline Vec max8(Vec a, Vec b) { return _mm256_max_epu8(a, b); }
inline Vec min8(Vec a, Vec b) { return _mm256_min_epu8(a, b); }
// Widening works within each 128-bit half; packing the two results of one
// vector back restores the byte order.
inline Vec low16(Vec v) { return _mm256_unpacklo_epi8(v, _mm256_setzero_si256()); }
inline Vec high16(Vec v) { return _mm256_unpackhi_epi8(v, _mm256_setzero_si256()); }
inline Vec low32(Vec a, Vec b) { return _mm256_unpacklo_epi16(a, b); } // a0 b0 a1 b1 ...
inline Vec high32(Vec a, Vec b) { return _mm256_unpackhi_epi16(a, b); }
inline Vec add16(Vec a, Vec b) { return _mm256_add_epi16(a, b); }
inline Vec sub16(Vec a, Vec b) { return _mm256_sub_epi16(a, b); }
inline Vec mul16(Vec a, Vec b) { return _mm256_mullo_epi16(a, b); }
template <int N> inline Vec shiftLeft16(Vec v) { return _mm256_slli_epi16(v, N); }
template <int N> inline Vec shiftRight16(Vec v) { return _mm256_srai_epi16(v, N); }
template <int N> inline Vec shiftRightU16(Vec v) { return _mm256_srli_epi16(v, N); }
inline Vec packBytes(Vec lo, Vec hi) { return _mm256_packus_epi16(lo, hi); }
inline Vec add32(Vec a, Vec b) { return _mm256_add_epi32(a, b); }
inline Vec mulPairs(Vec a, Vec b) { return _mm256_madd_epi16(a, b); }
template <int N> inline Vec shiftRight32(Vec v) { return _mm256_srai_epi32(v, N); }
inline Vec pack16(Vec lo, Vec hi) { return _mm256_packs_epi32(lo, hi); }
inline Vec add64(Vec a, Vec b) { return _mm256_add_epi64(a, b); }
// The sum of each 8 bytes, in the low bits of a 64-bit lane.
inline Vec sumsOf8(Vec v) { return _mm256_sad_epu8(v, _mm256_setzero_si256()); }
// a0 b0 a1 b1 ... in order across the whole vector: the first half of the pairs in low, the rest in high.
inline void zip8(Vec a, Vec b, Vec& low, Vec& high)
{
    const Vec lo = _mm256_unpacklo_epi8(a, b), hi = _mm256_unpackhi_epi8(a, b);
    low = _mm256_permute2x128_si256(lo, hi, 0x20);
    high = _mm256_permute2x128_si256(lo, hi, 0x31);
}

#elif defined(ASIF_VECTOR_SSE2)

using Vec = __m128i;
constexpr int kBytes = 16;
inline Vec load(const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); }
inline void store(uint8_t* p, Vec v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); }
inline Vec zero() { return _mm_setzero_si128(); }
inline Vec set8(uint8_t v) { return _mm_set1_epi8(char(v)); }
inline Vec set16(int16_t v) { return _mm_set1_epi16(v); }
inline Vec set32(int32_t v) { return _mm_set1_epi32(v); }
inline Vec orBits(Vec a, Vec b) { return _mm_or_si128(a, b); }
inline Vec andBits(Vec a, Vec b) { return _mm_and_si128(a, b); }
inline Vec andNot(Vec a, Vec b) { return _mm_andnot_si128(a, b); } // ~a & b
inline Vec xorBits(Vec a, Vec b) { return _mm_xor_si128(a, b); }
inline Vec eq8(Vec a, Vec b) { return _mm_cmpeq_epi8(a, b); }
inline Vec subSat8(Vec a, Vec b) { return _mm_subs_epu8(a, b); }
inline Vec sub8(Vec a, Vec b) { return _mm_sub_epi8(a, b); }
inline Vec avg8(Vec a, Vec b) { return _mm_avg_epu8(a, b); }
inline Vec max8(Vec a, Vec b) { return _mm_max_epu8(a, b); }
inline Vec min8(Vec a, Vec b) { return _mm_min_epu8(a, b); }
inline Vec low16(Vec v) { return _mm_unpacklo_epi8(v, _mm_setzero_si128()); }
inline Vec high16(Vec v) { return _mm_unpackhi_epi8(v, _mm_setzero_si128()); }
inline Vec low32(Vec a, Vec b) { return _mm_unpacklo_epi16(a, b); } // a0 b0 a1 b1 ...
inline Vec high32(Vec a, Vec b) { return _mm_unpackhi_epi16(a, b); }
inline Vec add16(Vec a, Vec b) { return _mm_add_epi16(a, b); }
inline Vec sub16(Vec a, Vec b) { return _mm_sub_epi16(a, b); }
inline Vec mul16(Vec a, Vec b) { return _mm_mullo_epi16(a, b); }
template <int N> inline Vec shiftLeft16(Vec v) { return _mm_slli_epi16(v, N); }
template <int N> inline Vec shiftRight16(Vec v) { return _mm_srai_epi16(v, N); }
template <int N> inline Vec shiftRightU16(Vec v) { return _mm_srli_epi16(v, N); }
inline Vec packBytes(Vec lo, Vec hi) { return _mm_packus_epi16(lo, hi); }
inline Vec add32(Vec a, Vec b) { return _mm_add_epi32(a, b); }
inline Vec mulPairs(Vec a, Vec b) { return _mm_madd_epi16(a, b); }
template <int N> inline Vec shiftRight32(Vec v) { return _mm_srai_epi32(v, N); }
inline Vec pack16(Vec lo, Vec hi) { return _mm_packs_epi32(lo, hi); }
inline Vec add64(Vec a, Vec b) { return _mm_add_epi64(a, b); }
inline Vec sumsOf8(Vec v) { return _mm_sad_epu8(v, _mm_setzero_si128()); }
inline void zip8(Vec a, Vec b, Vec& low, Vec& high)
{
    low = _mm_unpacklo_epi8(a, b);
    high = _mm_unpackhi_epi8(a, b);
}

#else
#error "define ASIF_VECTOR_AVX2 or ASIF_VECTOR_SSE2 before including simd_vector.h"
#endif

// Helpers built on the above, the same for every width.
inline Vec absDiff8(Vec a, Vec b) { return orBits(subSat8(a, b), subSat8(b, a)); }
inline Vec allOnes() { return eq8(zero(), zero()); }
inline Vec nonZero8(Vec v) { return xorBits(eq8(v, zero()), allOnes()); }
// 0xFF where the unsigned byte v exceeds limit.
inline Vec above8(Vec v, Vec limit) { return nonZero8(subSat8(v, limit)); }
// a where the mask is set, b elsewhere.
inline Vec select(Vec mask, Vec a, Vec b) { return orBits(andBits(mask, a), andNot(mask, b)); }
// 0xFF in the last `count` (0..kBytes) lanes: what a row's last, overlapping step adds.
inline Vec lastLanes(int count)
{
    static const uint8_t ramp[64] = {0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
                                     0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,   0,
                                     0,   0,   0,   0,   0,   0,   255, 255, 255, 255, 255, 255, 255,
                                     255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255,
                                     255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255, 255};
    return load(ramp + 32 - kBytes + count);
}

} // namespace
} // namespace asif::simd
