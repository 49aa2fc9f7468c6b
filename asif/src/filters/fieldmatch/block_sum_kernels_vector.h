#pragma once
// Block sums on vector registers (core/simd_vector.h): each 8 bytes summed at
// once, the rows of a column of blocks added up before the sums leave the
// register. Byte-wide samples only; YUY2 luma takes the plain code. Included by
// block_sum_kernels_sse2.cpp and block_sum_kernels_avx2.cpp.
#include "filters/fieldmatch/block_sum_kernels.h"
#include "core/simd_vector.h" // last: it may switch the target

namespace asif {
namespace {

using namespace simd;

void blockSumRowsVector(const uint8_t* first, ptrdiff_t pitch, int rows, int width, int step, int32_t* sums)
{
    if (step != 1 || width < kBytes) {
        blockSumColumns(first, pitch, rows, 0, width, step, sums);
        return;
    }
    // Adds the lanes `keep` selects of the kBytes columns from x.
    auto addColumns = [&](int x, Vec keep) {
        Vec acc = zero();
        for (int r = 0; r < rows; ++r) acc = add64(acc, sumsOf8(andBits(load(first + ptrdiff_t(r) * pitch + x), keep)));
        alignas(32) uint64_t parts[kBytes / 8];
        store(reinterpret_cast<uint8_t*>(parts), acc);
        for (int k = 0; k < kBytes / 8; ++k) sums[x / 8 + k] += int32_t(parts[k]);
    };
    int x = 0;
    for (; x + kBytes <= width; x += kBytes) addColumns(x, allOnes());
    if (x == width) return;
    // A last step overlapping the one before stays on block bounds when the width is whole blocks.
    if (width % 8 == 0) addColumns(width - kBytes, lastLanes(width - x));
    else blockSumColumns(first, pitch, rows, x, width, step, sums);
}

} // namespace
} // namespace asif
