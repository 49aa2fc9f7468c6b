/*
 * Plain per-pixel YV12 to RGB32 row conversion, plus the chooser that returns this kernel or a
 * SIMD one for an instruction level. yv12ToRgb32Pixels is the shared reference: the SIMD kernels
 * also use it for their tail pixels, so its rounding defines the bytes every kernel must
 * reproduce.
 */
#include "filters/convert/yv12_rgb32_rows.h"

#include "core/instruction_set.h"

#include <cstring>

namespace asif {

namespace {

inline int mixed(const uint8_t* nearRow, const uint8_t* farRow, int k, int nearWeight)
{
    // Example: near 100, far 108, nearWeight 6 gives (600 + 216 + 4) >> 3 = 102.
    return (nearRow[k] * nearWeight + farRow[k] * (8 - nearWeight) + 4) >> 3;
}

inline uint32_t clampShifted(int v)
{
    v >>= kMatrixShift;
    return uint32_t(v < 0 ? 0 : v > 255 ? 255 : v);
}

} // namespace

void yv12ToRgb32Pixels(const Yv12RowSources& row, int from, int width, const ColorMatrix& m, uint8_t* out)
{
    const int chromaWidth = width / 2;
    for (int x = from; x < width; ++x) {
        const int k = x / 2;
        int u = mixed(row.uNear, row.uFar, k, row.nearWeight);
        int v = mixed(row.vNear, row.vFar, k, row.nearWeight);
        // Odd pixels average with the next sample. The last chroma sample has no next one, so its
        // odd pixel keeps that sample unchanged.
        if ((x & 1) && k + 1 < chromaWidth) {
            u = (u + mixed(row.uNear, row.uFar, k + 1, row.nearWeight) + 1) >> 1;
            v = (v + mixed(row.vNear, row.vFar, k + 1, row.nearWeight) + 1) >> 1;
        }
        u -= 128;
        v -= 128;
        const int luma = (row.y[x] - m.yOffset) * m.yToRgb + kMatrixRound;
        // B sits in the low byte, so on a little-endian host the memcpy writes B, G, R, 255.
        const uint32_t pixel = clampShifted(luma + m.uToB * u) | clampShifted(luma - m.uToG * u - m.vToG * v) << 8 |
                               clampShifted(luma + m.vToR * v) << 16 | 0xFF000000u;
        std::memcpy(out + 4 * x, &pixel, 4);
    }
}

void yv12ToRgb32RowPlain(const Yv12RowSources& row, int width, const ColorMatrix& m, uint8_t* out)
{
    yv12ToRgb32Pixels(row, 0, width, m, out);
}

Yv12ToRgb32Row bestYv12ToRgb32Row(InstructionSet level)
{
    const Yv12ToRgb32Row sse2 = yv12ToRgb32RowSse2, avx2 = yv12ToRgb32RowAvx2;
    return chooseKernels<Yv12ToRgb32Row>(level, yv12ToRgb32RowPlain, &sse2, &avx2);
}

} // namespace asif
