// AVX2 version of the sum of absolute differences per cell (contract in
// difference_kernels.h), for processors that have AVX2.
#include "filters/decimate/difference_kernels.h"


#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// Compiles only the marked functions for AVX2, so the rest of the build needs no AVX2 flag.
#define ASIF_AVX2 __attribute__((target("avx2")))
#endif

namespace asif {

#if defined(ASIF_AVX2)

namespace {

ASIF_AVX2 inline __m256i load(const void* p) { return _mm256_loadu_si256(static_cast<const __m256i*>(p)); }

// psadbw sums each 8 bytes, so every cell of a whole number of 8-byte parts
// takes its parts' sums; the columns after the last 32 go to the SSE2 kernel.
ASIF_AVX2 void sadRowCells(const uint8_t* a, const uint8_t* b, int width, int cellBytes, ByteSelection select,
                           uint64_t* cells)
{
    const DifferenceKernels* sse2 = sse2DifferenceKernels();
    // Cells that are not whole 8-byte parts cannot take psadbw sums whole. Without SSE2 there is
    // also no kernel for the tail at the end, so in both cases the whole row goes to the SSE2 or
    // plain kernel.
    if (cellBytes % 8 != 0 || !sse2) {
        if (sse2) sse2->sadRowCells(a, b, width, cellBytes, select, cells);
        else sadRowCellsPlain(a, b, width, cellBytes, select, cells);
        return;
    }
    // Zeroing the left-out bytes in both rows makes their differences 0. 0x00FF per 16-bit lane
    // keeps the even bytes and 0xFF00 keeps the odd ones.
    const __m256i keep = select == ByteSelection::Even  ? _mm256_set1_epi16(0x00FF)
                         : select == ByteSelection::Odd ? _mm256_set1_epi16(int16_t(0xFF00))
                                                        : _mm256_set1_epi8(-1);
    auto sad = [&](int x) ASIF_AVX2 {
        return _mm256_sad_epu8(_mm256_and_si256(load(a + x), keep), _mm256_and_si256(load(b + x), keep));
    };
    int x = 0;
    // This loop stops at the last whole cell, which leaves x on a cell boundary for the SSE2 tail
    // below.
    if (cellBytes % 32 == 0) {
        for (uint64_t* cell = cells; x + cellBytes <= width; x += cellBytes, ++cell) {
            __m256i acc = _mm256_setzero_si256();
            for (int k = 0; k < cellBytes; k += 32) acc = _mm256_add_epi64(acc, sad(x + k));
            __m128i s = _mm_add_epi64(_mm256_castsi256_si128(acc), _mm256_extracti128_si256(acc, 1));
            *cell += uint64_t(_mm_cvtsi128_si64(s)) + uint64_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(s, s)));
        }
    } else if (cellBytes == 16) {
        for (; x + 32 <= width; x += 32) {
            __m256i s = sad(x);
            __m128i lo = _mm256_castsi256_si128(s), hi = _mm256_extracti128_si256(s, 1);
            // Lanes 0 and 1 belong to cell x / 16 and lanes 2 and 3 to the next cell. The unpacks
            // pair them so that one add gives both sums.
            __m128i pair = _mm_add_epi64(_mm_unpacklo_epi64(lo, hi), _mm_unpackhi_epi64(lo, hi)); // two cells
            __m128i* dst = reinterpret_cast<__m128i*>(cells + x / 16);
            _mm_storeu_si128(dst, _mm_add_epi64(_mm_loadu_si128(dst), pair));
        }
    } else if (cellBytes == 8) {
        for (; x + 32 <= width; x += 32) {
            __m256i* dst = reinterpret_cast<__m256i*>(cells + x / 8); // four cells
            _mm256_storeu_si256(dst, _mm256_add_epi64(_mm256_loadu_si256(dst), sad(x)));
        }
    } else {
        // Other multiples of 8, such as 24: an 8-byte part never straddles two cells, so each part
        // goes to the cell of its first byte. At x = 32 the parts go to cells 1, 1, 2 and 2.
        alignas(32) uint64_t parts[4];
        for (; x + 32 <= width; x += 32) {
            _mm256_store_si256(reinterpret_cast<__m256i*>(parts), sad(x));
            for (int k = 0; k < 4; ++k) cells[(x + 8 * k) / cellBytes] += parts[k];
        }
    }
    // At a cell boundary the SSE2 kernel takes the rest of the row, with its pointers and cells
    // shifted. Otherwise the plain loop finishes from x.
    if (x < width && x % cellBytes == 0) {
        sse2->sadRowCells(a + x, b + x, width - x, cellBytes, select, cells + x / cellBytes);
        return;
    }
    sadRowCellsFrom(x, a, b, width, cellBytes, select, cells);
}

} // namespace

const DifferenceKernels* avx2DifferenceKernels()
{
    // Only the sum of absolute differences is vectorised here; differenceRowCells stays null.
    static const DifferenceKernels kernels{sadRowCells, nullptr};
    return &kernels;
}

#else

// Builds for other processors have no AVX2 table.
const DifferenceKernels* avx2DifferenceKernels() { return nullptr; }

#endif

} // namespace asif
