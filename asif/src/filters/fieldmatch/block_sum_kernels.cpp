/*
 * Adds rows of 8-sample blocks in plain code and picks the fastest available block-sum kernel. The
 * vector kernels hand their leftover columns back to blockSumColumns.
 */
#include "filters/fieldmatch/block_sum_kernels.h"

#include "core/instruction_set.h"

#include <algorithm>

namespace asif {

void blockSumColumns(const uint8_t* first, ptrdiff_t pitch, int rows, int from, int width, int step, int32_t* sums)
{
    for (int r = 0; r < rows; ++r) {
        const uint8_t* row = first + ptrdiff_t(r) * pitch;
        for (int x = from; x < width; x += 8) {
            int32_t sum = 0;
            // The last block stops at width, so it may hold fewer than 8 columns.
            for (int end = std::min(x + 8, width), i = x; i < end; ++i) sum += row[i * step];
            sums[x / 8] += sum;
        }
    }
}

void blockSumRowsPlain(const uint8_t* first, ptrdiff_t pitch, int rows, int width, int step, int32_t* sums)
{
    blockSumColumns(first, pitch, rows, 0, width, step, sums);
}

BlockSumRows bestBlockSumRows(InstructionSet level)
{
    // The SSE2 and AVX2 pointers are null when this build has no such kernel.
    return chooseKernels<BlockSumRows>(level, blockSumRowsPlain, blockSumRowsSse2(), blockSumRowsAvx2());
}

} // namespace asif
