/*
 * Turns a kernel and a source span into fixed-point weights. In the first pass, each output sample
 * accumulates kernel weights for every source index within the stretched support, keyed by the
 * clamped index so that taps beyond an edge add to the edge sample. These weights are then
 * normalised to sum to 1, and the widest span sets the shared tap count. The second pass quantises
 * each sample's weights to units of 2^14 at that common stride.
 */
#include "filters/resize/resampling_program.h"
#include "core/error.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace asif {

ResamplingProgram makeResamplingProgram(const ResamplingKernel& kernel, int srcSize, double cropStart,
                                        double cropSize, int outSize)
{
    const double scale = cropSize / outSize;
    // Only shrinking stretches the kernel; enlarging keeps filterScale at 1, so the kernel keeps
    // its own width.
    const double filterScale = std::max(1.0, scale);
    const double support = kernel.support * filterScale;
    if (srcSize < support)
        throw AsifError("Resize: Source image too small for this resize method. Width=" + std::to_string(srcSize) +
                        ", Support=" + std::to_string(int(std::ceil(support))));

    // Weights per source index, edges folded in.
    std::vector<std::map<int, double>> contributions(static_cast<size_t>(outSize));
    int widest = 1;
    for (int i = 0; i < outSize; ++i) {
        // Pixel centres line up: 4 source samples to 2 outputs gives scale 2 and centres at 0.5
        // and 2.5.
        const double center = cropStart + (i + 0.5) * scale - 0.5;
        // first and last leave out points exactly at ±support, where the kernel is zero.
        const int first = int(std::floor(center - support)) + 1;
        const int last = int(std::ceil(center + support)) - 1;
        auto& taps = contributions[size_t(i)];
        double sum = 0.0;
        for (int j = first; j <= last; ++j) {
            double w = kernel.f(std::abs(j - center) / filterScale);
            if (w == 0.0) continue;
            taps[std::clamp(j, 0, srcSize - 1)] += w;
            sum += w;
        }
        // If all weights vanish or cancel, the nearest source sample takes the full weight.
        if (taps.empty() || std::abs(sum) < 1e-12) {
            taps.clear();
            taps[std::clamp(int(std::lround(center)), 0, srcSize - 1)] = 1.0;
            sum = 1.0;
        }
        for (auto& [j, w] : taps) w /= sum;
        widest = std::max(widest, taps.rbegin()->first - taps.begin()->first + 1);
    }

    ResamplingProgram program;
    program.outSize = outSize;
    // Capping at srcSize keeps the upper bound of the start clamp below non-negative.
    program.taps = std::min(widest, srcSize);
    program.start.resize(size_t(outSize));
    program.weights.assign(size_t(outSize) * size_t(program.taps), 0);
    const int one = 1 << kWeightBits;
    for (int i = 0; i < outSize; ++i) {
        const auto& taps = contributions[size_t(i)];
        // Clamping start keeps start + taps inside the picture; a narrower span then sits at
        // offsets k > 0, and its other weights stay zero.
        int start = std::clamp(taps.begin()->first, 0, srcSize - program.taps);
        program.start[size_t(i)] = start;
        int* w = &program.weights[size_t(i) * size_t(program.taps)];
        int total = 0, largest = 0;
        for (const auto& [j, weight] : taps) {
            int k = j - start;
            w[k] = int(std::lround(weight * one));
            total += w[k];
            if (std::abs(w[k]) > std::abs(w[largest])) largest = k;
        }
        // Rounding error goes to the largest-magnitude tap: three weights of 1/3 round to 5461
        // each for a total of 16383, so the first of them gets one more to reach 16384.
        w[largest] += one - total; // exact sum, so flat areas stay flat
    }
    return program;
}

} // namespace asif
