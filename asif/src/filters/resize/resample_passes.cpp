/*
 * Runs the two one-dimensional passes of a resize over 8-bit samples, using a ResamplingProgram's
 * start indices and 14-bit fixed-point weights. resampleRows walks each row in scalar code, and a
 * SampleLayout picks out one interleaved component. resampleColumns gathers the source row
 * pointers of the taps for each output row and lets a ColumnRow kernel combine whole rows at once.
 * Both split their outer loop into bands with forEachRowBand, passing a work estimate of count ×
 * width × taps / 4.
 */
#pragma GCC optimize("O3") // hot loops: let the compiler vectorise them

#include "filters/resize/resample_passes.h"
#include "core/row_bands.h"

#include <vector>

namespace asif {

namespace {

inline uint8_t toByte(int acc)
{
    // Rounds to nearest before clamping: an acc of 3 << 14 plus the half gives 3, and a negative
    // sum from a ringing kernel clamps to 0.
    int v = (acc + (1 << (kWeightBits - 1))) >> kWeightBits;
    return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
}

} // namespace

void resampleRows(const ResamplingProgram& program, const uint8_t* src, ptrdiff_t srcPitch, uint8_t* dst,
                  ptrdiff_t dstPitch, int rows, SampleLayout layout)
{
    const int taps = program.taps, outSize = program.outSize, step = layout.step;
    // Each band writes only its own rows, so bands share nothing but the read-only program and
    // source.
    forEachRowBand(rows, (long long)rows * outSize * taps / 4, {.step = 1}, [&](int begin, int end) {
        for (int r = begin; r < end; ++r) {
            const uint8_t* in = src + r * srcPitch + layout.offset;
            uint8_t* out = dst + r * dstPitch + layout.offset;
            const int* w = program.weights.data();
            for (int i = 0; i < outSize; ++i, w += taps) {
                const uint8_t* s = in + ptrdiff_t(program.start[size_t(i)]) * step;
                int acc = 0;
                // Planar samples get a contiguous inner loop; interleaved ones stride by step.
                if (step == 1) {
                    for (int k = 0; k < taps; ++k) acc += s[k] * w[k];
                } else {
                    for (int k = 0; k < taps; ++k) acc += s[k * step] * w[k];
                }
                out[ptrdiff_t(i) * step] = toByte(acc);
            }
        }
    });
}

void resampleColumns(ColumnRow kernel, const ResamplingProgram& program, const uint8_t* src, ptrdiff_t srcPitch, int srcRows,
                     uint8_t* dst, ptrdiff_t dstPitch, int rowBytes, bool bottomUp)
{
    const int taps = program.taps, outRows = program.outSize;
    // For bottom-up frames, picture row p is memory row srcRows - 1 - p, so with 10 rows picture
    // row 0 reads memory row 9; the destination row is flipped the same way below.
    auto srcRow = [&](int pictureRow) { return src + ptrdiff_t(bottomUp ? srcRows - 1 - pictureRow : pictureRow) * srcPitch; };
    forEachRowBand(outRows, (long long)outRows * rowBytes * taps / 4, {.step = 1}, [&](int begin, int end) {
        // Each band allocates one pointer buffer and reuses it for every row it handles.
        std::vector<const uint8_t*> rows(static_cast<size_t>(taps));
        for (int i = begin; i < end; ++i) {
            const int first = program.start[size_t(i)];
            for (int k = 0; k < taps; ++k) rows[size_t(k)] = srcRow(first + k);
            kernel(rows.data(), &program.weights[size_t(i) * size_t(taps)], taps,
                   dst + ptrdiff_t(bottomUp ? outRows - 1 - i : i) * dstPitch, rowBytes);
        }
    });
}

} // namespace asif
