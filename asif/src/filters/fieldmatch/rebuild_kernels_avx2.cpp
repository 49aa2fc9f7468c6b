// The field matchers' rebuild kernels with AVX2, 32 samples a step (this file is
// compiled for AVX2; rebuildKernels() takes it only on processors that have it).
#include "filters/fieldmatch/rebuild_kernels.h"

#if defined(__x86_64__) || defined(__i386__)
#define ASIF_VECTOR_AVX2
#include "filters/fieldmatch/rebuild_kernels_vector.h"

const asif::RebuildKernels* asif::avx2RebuildKernels() { return &kVectorRebuildKernels; }
#else
const asif::RebuildKernels* asif::avx2RebuildKernels() { return nullptr; }
#endif
