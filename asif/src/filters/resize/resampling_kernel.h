#pragma once
#include <functional>

namespace asif {

// A resampling filter: f(x) for a distance x >= 0, zero from `support` on.
struct ResamplingKernel {
    std::function<double(double)> f;
    double support;
};

ResamplingKernel bilinearKernel();
ResamplingKernel bicubicKernel(double b, double c); // Mitchell-Netravali
ResamplingKernel lanczosKernel(int taps);           // taps clamped to 1..100
ResamplingKernel spline16Kernel();
ResamplingKernel spline36Kernel();
ResamplingKernel gaussKernel(double p);             // p clamped to 0.1..100

} // namespace asif
