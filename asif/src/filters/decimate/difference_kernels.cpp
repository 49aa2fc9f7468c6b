#include "filters/decimate/difference_kernels.h"

#include "core/instruction_set.h"

#include <cstdlib>

namespace asif {

void sadRowCellsPlain(const uint8_t* a, const uint8_t* b, int width, int cellBytes, ByteSelection select, uint64_t* cells)
{
    const int step = select == ByteSelection::All ? 1 : 2;
    for (int x = select == ByteSelection::Odd ? 1 : 0; x < width; x += step)
        cells[x / cellBytes] += uint64_t(std::abs(int(a[x]) - int(b[x])));
}

void differenceRowCellsPlain(const uint8_t* a, const uint8_t* b, int width, int cellBytes, ByteSelection select,
                             int noise, bool squared, uint64_t* cells)
{
    const int step = select == ByteSelection::All ? 1 : 2;
    for (int x = select == ByteSelection::Odd ? 1 : 0; x < width; x += step) {
        int d = std::abs(int(a[x]) - int(b[x]));
        if (d <= noise) continue;
        cells[x / cellBytes] += squared ? uint64_t(d * d) : uint64_t(d);
    }
}

DifferenceKernels differenceKernels()
{
    if (instructionSet() >= InstructionSet::AVX2)
        if (const DifferenceKernels* avx2 = avx2DifferenceKernels()) return *avx2;
    if (instructionSet() >= InstructionSet::SSE2)
        if (const DifferenceKernels* sse2 = sse2DifferenceKernels()) return *sse2;
    return {sadRowCellsPlain, differenceRowCellsPlain};
}

} // namespace asif
