#pragma once
#include "filters/resize/resampling_kernel.h"

#include <vector>

namespace asif {

constexpr int kWeightBits = 14;

// Fixed-point weights of one resampling direction: output sample i is the sum of
// `taps` source samples from start[i] on, weighted by weights[i * taps + k] / 2^14.
struct ResamplingProgram {
    int outSize = 0;
    int taps = 0;
    std::vector<int> start;
    std::vector<int> weights;
};

// Output sample i maps to source position cropStart + (i + 1/2) * cropSize / outSize - 1/2.
// When shrinking, the kernel is stretched by cropSize / outSize. Taps beyond the
// picture are moved to its edge; weights sum to one. Throws AsifError
// ("Resize: Source image too small ...") when the source is smaller than the support.
ResamplingProgram makeResamplingProgram(const ResamplingKernel& kernel, int srcSize, double cropStart,
                                        double cropSize, int outSize);

} // namespace asif
