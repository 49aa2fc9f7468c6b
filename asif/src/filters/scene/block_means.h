#pragma once
#include "core/instruction_set.h"
#include <cstdint>

namespace asif {

// 2x2 block means of the pictures SCXvid hands to the encoder. The output is
// packed (rows of width * bpp bytes). A block's pixels all take its rounded
// mean (a + b + c + d + 2) >> 2; an odd last column or row is averaged along
// its length only, (a + b + 1) >> 1.

// A plane of `bpp`-byte pixels.
void blockMeans(const uint8_t* src, int pitch, int width, int height, int bpp, uint8_t* dst);

// YUY2: a pixel pair shares its chroma, which is averaged over the two rows.
void blockMeansYUY2(const uint8_t* src, int pitch, int width, int height, uint8_t* dst);

// One pair of rows of 1-byte pixels: the blocks of rows r0 and r1 written to
// o0 and o1 (which may be the same row). All kernels give the same bytes.
using BlockMeanRows = void (*)(const uint8_t* r0, const uint8_t* r1, int width, uint8_t* o0, uint8_t* o1);

// Columns from..width-1 (from even) in plain code; the vector kernel ends with it.
void blockMeanColumns(const uint8_t* r0, const uint8_t* r1, int from, int width, uint8_t* o0, uint8_t* o1);
void blockMeanRowsPlain(const uint8_t* r0, const uint8_t* r1, int width, uint8_t* o0, uint8_t* o1);
void blockMeanRowsSse2(const uint8_t* r0, const uint8_t* r1, int width, uint8_t* o0, uint8_t* o1);

// The fastest kernel for `level`; a filter takes it once, when it is built.
BlockMeanRows bestBlockMeanRows(InstructionSet level);

// A plane of 1-byte pixels through `rows`; the same bytes as blockMeans(..., 1, ...).
void blockMeansOfBytes(const uint8_t* src, int pitch, int width, int height, BlockMeanRows rows, uint8_t* dst);

} // namespace asif
