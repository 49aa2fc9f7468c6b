// The vertical resampling row with AVX2, 32 columns a step (this file is
// compiled for AVX2; bestColumnRow() takes it only on processors that have it).
#include "filters/resize/column_kernels.h"

#if defined(__x86_64__) || defined(__i386__)
#define ASIF_VECTOR_AVX2
#include "filters/resize/column_kernels_vector.h"

const asif::ColumnRow* asif::columnRowAvx2()
{
    static constexpr ColumnRow kernel = columnRowVector;
    return &kernel;
}
#else
const asif::ColumnRow* asif::columnRowAvx2() { return nullptr; }
#endif
