// The deinterlacers' row kernels with AVX2, 32 samples a step (this file is
// compiled for AVX2; rowKernels() takes it only on processors that have it).
#include "filters/deinterlace/row_kernels.h"

#if defined(__x86_64__) || defined(__i386__)
#define ASIF_VECTOR_AVX2
#include "filters/deinterlace/row_kernels_vector.h"

const asif::deint::RowKernels* asif::deint::avx2RowKernels() { return &kVectorRowKernels; }
#else
const asif::deint::RowKernels* asif::deint::avx2RowKernels() { return nullptr; }
#endif

