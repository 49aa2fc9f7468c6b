#pragma once
#include "core/instruction_set.h"
#include <cstdint>

namespace asif {

// One output row of the vertical resampling pass: for x < width,
// out[x] = clamp((2^13 + sum over k < taps of rows[k][x] * weights[k]) >> 14).
// Weights are fixed point with 14 fraction bits (kWeightBits). All kernels give
// the same bytes.
using ColumnRow = void (*)(const uint8_t* const* rows, const int* weights, int taps, uint8_t* out, int width);

// Columns from..width-1 in plain code; the vector kernels end with it.
void columnSamples(const uint8_t* const* rows, const int* weights, int taps, uint8_t* out, int from, int width);

void columnRowPlain(const uint8_t* const* rows, const int* weights, int taps, uint8_t* out, int width);
// Null when this build has no such kernel.
const ColumnRow* columnRowSse2();
const ColumnRow* columnRowAvx2();

// The fastest kernel for `level`; a filter takes it once, when it is built.
ColumnRow bestColumnRow(InstructionSet level);

} // namespace asif
