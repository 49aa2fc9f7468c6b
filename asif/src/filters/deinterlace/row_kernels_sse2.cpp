// The deinterlacers' row kernels with SSE2, 16 samples a step.
#include "filters/deinterlace/row_kernels.h"

#if defined(__x86_64__) || defined(__i386__)
#define ASIF_VECTOR_SSE2
#include "filters/deinterlace/row_kernels_vector.h"

const asif::deint::RowKernels* asif::deint::sse2RowKernels() { return &kVectorRowKernels; }
#else
const asif::deint::RowKernels* asif::deint::sse2RowKernels() { return nullptr; }
#endif
