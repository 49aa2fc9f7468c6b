#pragma GCC optimize("O3") // hot loops: let the compiler vectorise them

#include "filters/resize/resample_passes.h"
#include "filters/convert/parallel_rows.h"

#include <vector>

namespace asif {

namespace {

inline uint8_t toByte(int acc)
{
    int v = (acc + (1 << (kWeightBits - 1))) >> kWeightBits;
    return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
}

__attribute__((target_clones("avx2", "default"))) void accumulateRow(int* __restrict acc,
                                                                      const uint8_t* __restrict in, int weight,
                                                                      int count)
{
    for (int x = 0; x < count; ++x) acc[x] += in[x] * weight;
}

__attribute__((target_clones("avx2", "default"))) void storeRow(const int* __restrict acc, uint8_t* __restrict out,
                                                                 int count)
{
    for (int x = 0; x < count; ++x) {
        int v = acc[x] >> kWeightBits;
        out[x] = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
    }
}

} // namespace

void resampleRows(const ResamplingProgram& program, const uint8_t* src, ptrdiff_t srcPitch, uint8_t* dst,
                  ptrdiff_t dstPitch, int rows, SampleLayout layout)
{
    const int taps = program.taps, outSize = program.outSize, step = layout.step;
    forEachRowBand(rows, (long long)rows * outSize * taps / 4, 1, [&](int begin, int end) {
        for (int r = begin; r < end; ++r) {
            const uint8_t* in = src + r * srcPitch + layout.offset;
            uint8_t* out = dst + r * dstPitch + layout.offset;
            const int* w = program.weights.data();
            for (int i = 0; i < outSize; ++i, w += taps) {
                const uint8_t* s = in + ptrdiff_t(program.start[size_t(i)]) * step;
                int acc = 0;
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

void resampleColumns(const ResamplingProgram& program, const uint8_t* src, ptrdiff_t srcPitch, int srcRows,
                     uint8_t* dst, ptrdiff_t dstPitch, int rowBytes, bool bottomUp)
{
    const int taps = program.taps, outRows = program.outSize;
    auto srcRow = [&](int pictureRow) { return src + ptrdiff_t(bottomUp ? srcRows - 1 - pictureRow : pictureRow) * srcPitch; };
    forEachRowBand(outRows, (long long)outRows * rowBytes * taps / 4, 1, [&](int begin, int end) {
        std::vector<int> acc(static_cast<size_t>(rowBytes));
        for (int i = begin; i < end; ++i) {
            const int* w = &program.weights[size_t(i) * size_t(taps)];
            const int first = program.start[size_t(i)];
            std::fill(acc.begin(), acc.end(), 1 << (kWeightBits - 1));
            for (int k = 0; k < taps; ++k)
                if (w[k] != 0) accumulateRow(acc.data(), srcRow(first + k), w[k], rowBytes);
            storeRow(acc.data(), dst + ptrdiff_t(bottomUp ? outRows - 1 - i : i) * dstPitch, rowBytes);
        }
    });
}

} // namespace asif
