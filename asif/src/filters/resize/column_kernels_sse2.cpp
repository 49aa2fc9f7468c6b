// The vertical resampling row with SSE2, 16 columns a step.
#include "filters/resize/column_kernels.h"

#if defined(__x86_64__) || defined(__i386__)
#define ASIF_VECTOR_SSE2
#include "filters/resize/column_kernels_vector.h"

const asif::ColumnRow* asif::columnRowSse2()
{
    static constexpr ColumnRow kernel = columnRowVector;
    return &kernel;
}
#else
const asif::ColumnRow* asif::columnRowSse2() { return nullptr; }
#endif
