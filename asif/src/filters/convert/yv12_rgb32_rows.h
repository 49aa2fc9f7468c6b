#pragma once
#include "core/instruction_set.h"
#include "filters/convert/color_matrix.h"

#include <cstdint>

namespace asif {

// The sources of one RGB32 row made from YV12: its luma row and, per chroma
// plane, the two 4:2:0 rows mixed vertically as
// (near * nearWeight + far * (8 - nearWeight) + 4) >> 3.
struct Yv12RowSources {
    const uint8_t* y;
    const uint8_t* uNear;
    const uint8_t* uFar;
    const uint8_t* vNear;
    const uint8_t* vFar;
    int nearWeight; // 0..8
};

// Writes `width` (even) pixels B, G, R, 255. Chroma is doubled horizontally:
// even pixels take their sample, odd ones the rounded mean of it and the next
// (the last pixel repeats the last sample). All kernels give the same bytes.
using Yv12ToRgb32Row = void (*)(const Yv12RowSources& row, int width, const ColorMatrix& m, uint8_t* out);

// Pixels from..width-1 (from even) in plain code; the SIMD kernels end with it.
void yv12ToRgb32Pixels(const Yv12RowSources& row, int from, int width, const ColorMatrix& m, uint8_t* out);

void yv12ToRgb32RowPlain(const Yv12RowSources& row, int width, const ColorMatrix& m, uint8_t* out);
void yv12ToRgb32RowSse2(const Yv12RowSources& row, int width, const ColorMatrix& m, uint8_t* out);
void yv12ToRgb32RowAvx2(const Yv12RowSources& row, int width, const ColorMatrix& m, uint8_t* out);

// The fastest kernel for `level`; a filter takes it once, when it is built.
Yv12ToRgb32Row bestYv12ToRgb32Row(InstructionSet level);

} // namespace asif
