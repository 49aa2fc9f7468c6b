#pragma once
#include "core/instruction_set.h"
#include <cstddef>
#include <cstdint>

namespace asif {

// Adds up `rows` rows (row r at first + r * pitch) in blocks of 8 samples:
// sums[k] += every sample of columns 8k .. 8k + 7 (the last block may be
// partial), a sample of column x being the byte at x * step (1, or 2 for YUY2
// luma). All kernels give the same sums.
using BlockSumRows = void (*)(const uint8_t* first, ptrdiff_t pitch, int rows, int width, int step, int32_t* sums);

// Columns from..width-1 (from a multiple of 8) in plain code; the vector kernels end with it.
void blockSumColumns(const uint8_t* first, ptrdiff_t pitch, int rows, int from, int width, int step, int32_t* sums);

void blockSumRowsPlain(const uint8_t* first, ptrdiff_t pitch, int rows, int width, int step, int32_t* sums);
// Null when this build has no such kernel.
const BlockSumRows* blockSumRowsSse2();
const BlockSumRows* blockSumRowsAvx2();

// The fastest kernel for `level`; taken once, when a filter is built.
BlockSumRows bestBlockSumRows(InstructionSet level);

} // namespace asif
