// SSE2 versions of the difference kernels (contracts in difference_kernels.h).
#include "filters/decimate/difference_kernels.h"

#include <initializer_list>

#if defined(__SSE2__)
#include <emmintrin.h>

namespace asif {

namespace {

void sadRowCells(const uint8_t* a, const uint8_t* b, int width, int cellBytes, ByteSelection select, uint64_t* cells)
{
    // Such cells would split an 8-byte half between two cells.
    if (cellBytes % 8 != 0) {
        sadRowCellsPlain(a, b, width, cellBytes, select, cells);
        return;
    }
    // psadbw sums each 8-byte half; a cell is a whole number of halves.
    const __m128i keep = select == ByteSelection::Even  ? _mm_set1_epi16(0x00FF)
                         : select == ByteSelection::Odd ? _mm_set1_epi16(int16_t(0xFF00))
                                                        : _mm_set1_epi8(-1);
    auto sixteenBytes = [&](int at) { // the sums of both halves
        __m128i va = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a + at)), keep);
        __m128i vb = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b + at)), keep);
        return _mm_sad_epu8(va, vb);
    };
    auto eightBytes = [&](int at) {
        __m128i va = _mm_and_si128(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a + at)), keep);
        __m128i vb = _mm_and_si128(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(b + at)), keep);
        // loadl_epi64 zeroes the upper eight bytes, so only the low sum can be nonzero.
        return uint64_t(_mm_cvtsi128_si64(_mm_sad_epu8(va, vb)));
    };
    auto total = [](__m128i sums) {
        return uint64_t(_mm_cvtsi128_si64(sums)) + uint64_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sums, sums)));
    };
    int x = 0;
    if (cellBytes % 16 == 0) {
        for (uint64_t* cell = cells; x + cellBytes <= width; x += cellBytes, ++cell) {
            __m128i acc = _mm_setzero_si128();
            for (int k = 0; k < cellBytes; k += 16) acc = _mm_add_epi64(acc, sixteenBytes(x + k));
            *cell += total(acc);
        }
        // The last, partial cell takes every column left.
        uint64_t* last = cells + x / cellBytes;
        // The loop above stops before a cell that would run past width, so these columns all
        // belong to that last cell.
        for (; x + 16 <= width; x += 16) *last += total(sixteenBytes(x));
        if (x + 8 <= width) {
            *last += eightBytes(x);
            x += 8;
        }
    } else {
        // Cells of an odd number of halves, such as 8 or 24 bytes: a 16-byte load may straddle two
        // cells, so each half is counted separately. With 24-byte cells, halves 0 to 2 go to cell
        // 0 and halves 3 to 5 to cell 1.
        const int halvesPerCell = cellBytes / 8;
        int half = 0;
        uint64_t* cell = cells;
        for (; x + 16 <= width; x += 16) {
            __m128i sad = sixteenBytes(x);
            for (uint64_t part : {uint64_t(_mm_cvtsi128_si64(sad)), uint64_t(_mm_cvtsi128_si64(_mm_unpackhi_epi64(sad, sad)))}) {
                *cell += part;
                if (++half == halvesPerCell) {
                    half = 0;
                    ++cell;
                }
            }
        }
        if (x + 8 <= width) { // a last half
            *cell += eightBytes(x);
            x += 8;
        }
    }
    // Fewer than 8 columns remain. The plain loop takes them and keeps the Even or Odd byte
    // choice.
    sadRowCellsFrom(x, a, b, width, cellBytes, select, cells);
}

} // namespace

const DifferenceKernels* sse2DifferenceKernels()
{
    // differenceRowCells stays null; only the plain version exists.
    static const DifferenceKernels kernels{sadRowCells, nullptr};
    return &kernels;
}

} // namespace asif

#else

namespace asif {
// Builds without SSE2 have no such table.
const DifferenceKernels* sse2DifferenceKernels() { return nullptr; }
} // namespace asif

#endif
