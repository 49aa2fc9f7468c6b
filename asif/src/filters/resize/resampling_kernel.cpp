/*
 * Builds resampling filter shapes, each as a function of distance plus the distance from which it
 * is zero; makeResamplingProgram samples f at the tap distances and stretches support when
 * shrinking. Every f expects x >= 0, so callers pass absolute distances.
 */
#include "filters/resize/resampling_kernel.h"

#include <algorithm>
#include <cmath>

namespace asif {

namespace {
double sinc(double x)
{
    // sin(πx)/(πx) tends to 1 at 0; this branch avoids dividing by zero.
    if (x == 0.0) return 1.0;
    double px = M_PI * x;
    return std::sin(px) / px;
}
} // namespace

ResamplingKernel bilinearKernel()
{
    return {[](double x) { return x < 1.0 ? 1.0 - x : 0.0; }, 1.0};
}

ResamplingKernel bicubicKernel(double b, double c)
{
    return {[b, c](double x) {
                if (x < 1.0)
                    return ((12 - 9 * b - 6 * c) * x * x * x + (-18 + 12 * b + 6 * c) * x * x + (6 - 2 * b)) / 6.0;
                if (x < 2.0)
                    return ((-b - 6 * c) * x * x * x + (6 * b + 30 * c) * x * x + (-12 * b - 48 * c) * x +
                            (8 * b + 24 * c)) /
                           6.0;
                return 0.0;
            },
            2.0};
}

ResamplingKernel lanczosKernel(int taps)
{
    // Taps outside 1..100 are clamped; support equals the tap count, so taps 3 covers distances
    // below 3.
    const double k = std::clamp(taps, 1, 100);
    return {[k](double x) { return x < k ? sinc(x) * sinc(x / k) : 0.0; }, k};
}

ResamplingKernel spline16Kernel()
{
    return {[](double x) {
                if (x < 1.0) return ((x - 9.0 / 5.0) * x - 1.0 / 5.0) * x + 1.0;
                if (x < 2.0) {
                    double t = x - 1.0;
                    return ((-1.0 / 3.0 * t + 4.0 / 5.0) * t - 7.0 / 15.0) * t;
                }
                return 0.0;
            },
            2.0};
}

ResamplingKernel spline36Kernel()
{
    return {[](double x) {
                if (x < 1.0) return ((13.0 / 11.0 * x - 453.0 / 209.0) * x - 3.0 / 209.0) * x + 1.0;
                if (x < 2.0) {
                    double t = x - 1.0;
                    return ((-6.0 / 11.0 * t + 270.0 / 209.0) * t - 156.0 / 209.0) * t;
                }
                if (x < 3.0) {
                    double t = x - 2.0;
                    return ((1.0 / 11.0 * t - 45.0 / 209.0) * t + 26.0 / 209.0) * t;
                }
                return 0.0;
            },
            3.0};
}

ResamplingKernel gaussKernel(double p)
{
    // p is clamped to 0.1..100 and divided by 10, so the default p = 30 gives f(x) = 2^(-3x²) and
    // f(1) = 1/8; support stays 4 whatever p is.
    const double q = std::clamp(p, 0.1, 100.0) / 10.0;
    return {[q](double x) { return x < 4.0 ? std::pow(2.0, -q * x * x) : 0.0; }, 4.0};
}

} // namespace asif
