// The field matchers' rebuild kernels with SSE2, 16 samples a step.
#include "filters/fieldmatch/rebuild_kernels.h"

#if defined(__x86_64__) || defined(__i386__)
#define ASIF_VECTOR_SSE2
#include "filters/fieldmatch/rebuild_kernels_vector.h"

const asif::RebuildKernels* asif::sse2RebuildKernels() { return &kVectorRebuildKernels; }
#else
const asif::RebuildKernels* asif::sse2RebuildKernels() { return nullptr; }
#endif
