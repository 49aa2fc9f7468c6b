/*
 * Computes 2x2 block means of a picture into a packed buffer, setting all four pixels of a block
 * to their rounded mean. blockMeans handles interleaved pixels of any byte count, blockMeansYUY2
 * handles luma pairs with shared chroma, and blockMeansOfBytes drives a row-pair kernel from
 * bestBlockMeanRows over a plane of single bytes. A lone last row is paired with itself, which
 * reduces the four-sample mean to a two-sample one.
 */
#include "filters/scene/block_means.h"

#include "core/instruction_set.h"

#include <cstddef>

namespace asif {

void blockMeans(const uint8_t* src, int pitch, int width, int height, int bpp, uint8_t* dst)
{
    // pairBytes covers the even pixel count; an odd last pixel column is averaged after the block
    // loop.
    const int rowBytes = width * bpp, pairBytes = (width & ~1) * bpp;
    for (int y = 0; y < height; y += 2) {
        const uint8_t* r0 = src + ptrdiff_t(y) * pitch;
        // With an odd height, the last row pairs with itself and o1 aliases o0, so (2a + 2b + 2)
        // >> 2 equals (a + b + 1) >> 1.
        const uint8_t* r1 = y + 1 < height ? r0 + pitch : r0;
        uint8_t* o0 = dst + ptrdiff_t(y) * rowBytes;
        uint8_t* o1 = y + 1 < height ? o0 + rowBytes : o0;
        for (int x = 0; x < pairBytes; x += 2 * bpp)
            for (int k = x; k < x + bpp; ++k) {
                // With bpp 4, k steps through the four channels of the left pixel, and k + bpp is
                // the same channel of its right neighbour.
                const uint8_t mean = uint8_t((r0[k] + r0[k + bpp] + r1[k] + r1[k + bpp] + 2) >> 2);
                o0[k] = o0[k + bpp] = o1[k] = o1[k + bpp] = mean;
            }
        for (int k = pairBytes; k < rowBytes; ++k) o0[k] = o1[k] = uint8_t((r0[k] + r1[k] + 1) >> 1);
    }
}

void blockMeansYUY2(const uint8_t* src, int pitch, int width, int height, uint8_t* dst)
{
    // No odd row or column is handled here: r1 and o1 are always the next row, so the height must
    // be even and the width a whole number of pixel pairs.
    const int rowBytes = width * 2;
    for (int y = 0; y < height; y += 2) {
        const uint8_t* r0 = src + ptrdiff_t(y) * pitch;
        const uint8_t* r1 = r0 + pitch;
        uint8_t* o0 = dst + ptrdiff_t(y) * rowBytes;
        uint8_t* o1 = o0 + rowBytes;
        // Each 4-byte group Y0 U Y1 V is two pixels; luma averages the 2x2 block, while chroma
        // averages only across the two rows.
        for (int x = 0; x < rowBytes; x += 4) {
            const uint8_t luma = uint8_t((r0[x] + r0[x + 2] + r1[x] + r1[x + 2] + 2) >> 2);
            const uint8_t u = uint8_t((r0[x + 1] + r1[x + 1] + 1) >> 1), v = uint8_t((r0[x + 3] + r1[x + 3] + 1) >> 1);
            o0[x] = o0[x + 2] = o1[x] = o1[x + 2] = luma;
            o0[x + 1] = o1[x + 1] = u;
            o0[x + 3] = o1[x + 3] = v;
        }
    }
}

void blockMeanColumns(const uint8_t* r0, const uint8_t* r1, int from, int width, uint8_t* o0, uint8_t* o1)
{
    int x = from;
    // An even from keeps pairs aligned with the blocks a vector kernel has already covered.
    for (; x + 1 < width; x += 2) o0[x] = o0[x + 1] = o1[x] = o1[x + 1] = uint8_t((r0[x] + r0[x + 1] + r1[x] + r1[x + 1] + 2) >> 2);
    if (x < width) o0[x] = o1[x] = uint8_t((r0[x] + r1[x] + 1) >> 1);
}

void blockMeanRowsPlain(const uint8_t* r0, const uint8_t* r1, int width, uint8_t* o0, uint8_t* o1)
{
    blockMeanColumns(r0, r1, 0, width, o0, o1);
}

BlockMeanRows bestBlockMeanRows(InstructionSet level)
{
    const BlockMeanRows sse2 = blockMeanRowsSse2;
    return chooseKernels<BlockMeanRows>(level, blockMeanRowsPlain, &sse2, nullptr);
}

void blockMeansOfBytes(const uint8_t* src, int pitch, int width, int height, BlockMeanRows rows, uint8_t* dst)
{
    // Output rows lie width bytes apart, packed, whatever the source pitch.
    for (int y = 0; y < height; y += 2) {
        const uint8_t* r0 = src + ptrdiff_t(y) * pitch;
        uint8_t* o0 = dst + ptrdiff_t(y) * width;
        const bool pair = y + 1 < height;
        rows(r0, pair ? r0 + pitch : r0, width, o0, pair ? o0 + width : o0);
    }
}

} // namespace asif
