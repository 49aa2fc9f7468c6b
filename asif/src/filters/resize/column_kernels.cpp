/*
 * Holds the plain vertical resampling kernel and the choice between it and the vector kernels.
 */
#include "filters/resize/column_kernels.h"

#include "core/instruction_set.h"
#include "filters/resize/resampling_program.h"

namespace asif {

void columnSamples(const uint8_t* const* rows, const int* weights, int taps, uint8_t* out, int from, int width)
{
    for (int x = from; x < width; ++x) {
        // Adding half the weight scale rounds to nearest: two taps of 8192 over samples 10 and 11
        // give (8192 + 81920 + 90112) >> 14 = 11.
        int acc = 1 << (kWeightBits - 1);
        for (int k = 0; k < taps; ++k) acc += rows[k][x] * weights[k];
        int v = acc >> kWeightBits;
        out[x] = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
    }
}

void columnRowPlain(const uint8_t* const* rows, const int* weights, int taps, uint8_t* out, int width)
{
    columnSamples(rows, weights, taps, out, 0, width);
}

ColumnRow bestColumnRow(InstructionSet level)
{
    return chooseKernels<ColumnRow>(level, columnRowPlain, columnRowSse2(), columnRowAvx2());
}

} // namespace asif
