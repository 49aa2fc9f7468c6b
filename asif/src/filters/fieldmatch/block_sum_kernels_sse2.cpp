// Block sums with SSE2, 16 columns a step.
#include "filters/fieldmatch/block_sum_kernels.h"

#if defined(__x86_64__) || defined(__i386__)
#define ASIF_VECTOR_SSE2
#include "filters/fieldmatch/block_sum_kernels_vector.h"

// Returns the address of a static, so the pointer stays valid after the call returns.
const asif::BlockSumRows* asif::blockSumRowsSse2()
{
    static constexpr BlockSumRows kernel = blockSumRowsVector;
    return &kernel;
}
#else
// Builds other than x86 offer no SSE2 kernel.
const asif::BlockSumRows* asif::blockSumRowsSse2() { return nullptr; }
#endif
