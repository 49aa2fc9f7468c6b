/*
 * Portable row kernels that add byte differences of two rows into per-cell totals, and the choice
 * of a kernel table for an instruction set level. sadRowCellsFrom also finishes the columns that a
 * vector kernel leaves.
 */
#include "filters/decimate/difference_kernels.h"

#include "core/instruction_set.h"

#include <cstdlib>

namespace asif {

void sadRowCellsPlain(const uint8_t* a, const uint8_t* b, int width, int cellBytes, ByteSelection select, uint64_t* cells)
{
    sadRowCellsFrom(0, a, b, width, cellBytes, select, cells);
}

void sadRowCellsFrom(int from, const uint8_t* a, const uint8_t* b, int width, int cellBytes, ByteSelection select,
                     uint64_t* cells)
{
    const int step = select == ByteSelection::All ? 1 : 2;
    int x = from;
    // A start of the wrong parity moves to the next selected byte: from 5 with Even it starts at
    // 6, and with Odd it stays at 5.
    if (select != ByteSelection::All && (x & 1) != (select == ByteSelection::Odd ? 1 : 0)) ++x;
    for (; x < width; x += step)
        cells[x / cellBytes] += uint64_t(std::abs(int(a[x]) - int(b[x])));
}

void differenceRowCellsPlain(const uint8_t* a, const uint8_t* b, int width, int cellBytes, ByteSelection select,
                             int noise, bool squared, uint64_t* cells)
{
    const int step = select == ByteSelection::All ? 1 : 2;
    for (int x = select == ByteSelection::Odd ? 1 : 0; x < width; x += step) {
        int d = std::abs(int(a[x]) - int(b[x]));
        if (d <= noise) continue;
        // d is at most 255, so d * d fits an int.
        cells[x / cellBytes] += squared ? uint64_t(d * d) : uint64_t(d);
    }
}

DifferenceKernels differenceKernels(InstructionSet level)
{
    const DifferenceKernels plain{sadRowCellsPlain, differenceRowCellsPlain};
    return chooseKernels(level, plain, sse2DifferenceKernels(), avx2DifferenceKernels());
}

} // namespace asif
