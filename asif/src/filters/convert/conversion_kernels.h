#pragma once
#include "core/instruction_set.h"
#include "filters/convert/yv12_rgb32_rows.h"

#include <cstdint>
#include <tuple>

namespace asif {

// Row kernels of the pixel-type conversions. The plain versions (suffix Plain)
// define the results; the vector ones give the same bytes.

// Vertical chroma filter: out[i] = (sum over t < taps of rows[t][i] * weights[t]
// + 2^(shift - 1)) >> shift, as a byte; taps 1..4, shift >= 1.
using VerticalTapsRow = void (*)(const uint8_t* const* rows, const int* weights, int taps, int shift, int count,
                                 uint8_t* out);
// A YUY2 row (Y0 U Y1 V) from luma and 4:2:2 chroma rows of chromaWidth samples.
using Pack422Row = void (*)(const uint8_t* y, const uint8_t* u, const uint8_t* v, int chromaWidth, uint8_t* out);

// Samples from..count-1 and chroma samples from..chromaWidth-1 in plain code; the vector kernels end with them.
void verticalTapsFrom(const uint8_t* const* rows, const int* weights, int taps, int shift, int from, int count,
                      uint8_t* out);
void pack422From(const uint8_t* y, const uint8_t* u, const uint8_t* v, int from, int chromaWidth, uint8_t* out);

void verticalTapsPlain(const uint8_t* const* rows, const int* weights, int taps, int shift, int count, uint8_t* out);
void pack422Plain(const uint8_t* y, const uint8_t* u, const uint8_t* v, int chromaWidth, uint8_t* out);

// The kernels for one instruction set.
struct ConversionKernels {
    VerticalTapsRow verticalTaps;
    Pack422Row pack422;
    Yv12ToRgb32Row rgb32Row; // also 4:2:2 rows to RGB: both chroma rows the same, weight 8

    auto members() { return std::tie(verticalTaps, pack422, rgb32Row); }
};

// The fastest kernels for `level`; a filter takes them once, when it is built.
ConversionKernels conversionKernels(InstructionSet level);

// The kernels of each vector instruction set, each in its own file; null when
// this build has none.
const ConversionKernels* sse2ConversionKernels();
const ConversionKernels* avx2ConversionKernels();

} // namespace asif
