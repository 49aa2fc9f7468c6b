// Block sums with AVX2, 32 columns a step (this file is compiled for AVX2;
// bestBlockSumRows() takes it only on processors that have it).
#include "filters/fieldmatch/block_sum_kernels.h"

#if defined(__x86_64__) || defined(__i386__)
#define ASIF_VECTOR_AVX2
#include "filters/fieldmatch/block_sum_kernels_vector.h"

const asif::BlockSumRows* asif::blockSumRowsAvx2()
{
    static constexpr BlockSumRows kernel = blockSumRowsVector;
    return &kernel;
}
#else
const asif::BlockSumRows* asif::blockSumRowsAvx2() { return nullptr; }
#endif
