// The conversion kernels with SSE2, 16 samples a step.
#include "filters/convert/conversion_kernels.h"

#if defined(__x86_64__) || defined(__i386__)
#define ASIF_VECTOR_SSE2
#include "filters/convert/conversion_kernels_vector.h"

// The SSE2 set combines the shared vector kernels with the SSE2 YV12-to-RGB32 row; being static,
// the pointer stays valid.
const asif::ConversionKernels* asif::sse2ConversionKernels()
{
    static constexpr ConversionKernels kernels{verticalTapsVector, pack422Vector, yv12ToRgb32RowSse2};
    return &kernels;
}
#else
// Without x86 there is no SSE2 set, and null marks it as absent.
const asif::ConversionKernels* asif::sse2ConversionKernels() { return nullptr; }
#endif
