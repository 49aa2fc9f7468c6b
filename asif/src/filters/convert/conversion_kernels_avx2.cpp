// The conversion kernels with AVX2, 32 samples a step (this file is compiled
// for AVX2; conversionKernels() takes it only on processors that have it).
#include "filters/convert/conversion_kernels.h"

#if defined(__x86_64__) || defined(__i386__)
#define ASIF_VECTOR_AVX2
#include "filters/convert/conversion_kernels_vector.h"

const asif::ConversionKernels* asif::avx2ConversionKernels()
{
    static constexpr ConversionKernels kernels{verticalTapsVector, pack422Vector, yv12ToRgb32RowAvx2};
    return &kernels;
}
#else
const asif::ConversionKernels* asif::avx2ConversionKernels() { return nullptr; }
#endif
