#pragma once
#include "core/instruction_set.h"
#include <cstdint>
#include <tuple>

namespace asif {

// Which bytes of a row take part: all, or only the even (YUY2 luma) or odd (YUY2 chroma) ones.
enum class ByteSelection { All, Even, Odd };

// Adds the sum of absolute differences of two rows to per-cell totals:
// bytes [k * cellBytes, (k + 1) * cellBytes) go to cells[k]. `select` picks the bytes that count. The last cell may be partial.
void sadRowCellsPlain(const uint8_t* a, const uint8_t* b, int width, int cellBytes, ByteSelection select, uint64_t* cells);
// The plain version over the columns from `from` on (the rest of a vector kernel's row).
void sadRowCellsFrom(int from, const uint8_t* a, const uint8_t* b, int width, int cellBytes, ByteSelection select,
                     uint64_t* cells);

// The same with differences at or below `noise` ignored and, with squared,
// squared differences summed instead.
void differenceRowCellsPlain(const uint8_t* a, const uint8_t* b, int width, int cellBytes, ByteSelection select,
                             int noise, bool squared, uint64_t* cells);

// The kernels for one instruction set (the plain ones above define the results;
// a vector level leaves null what it does not speed up).
struct DifferenceKernels {
    void (*sadRowCells)(const uint8_t* a, const uint8_t* b, int width, int cellBytes, ByteSelection select,
                        uint64_t* cells);
    void (*differenceRowCells)(const uint8_t* a, const uint8_t* b, int width, int cellBytes, ByteSelection select,
                               int noise, bool squared, uint64_t* cells);

    auto members() { return std::tie(sadRowCells, differenceRowCells); }
};

// The fastest kernels for `level`; a filter takes them once, when it is built.
DifferenceKernels differenceKernels(InstructionSet level);
// The SSE2 and AVX2 ones, each in its own file; null when this build has none.
const DifferenceKernels* sse2DifferenceKernels();
const DifferenceKernels* avx2DifferenceKernels();

} // namespace asif
