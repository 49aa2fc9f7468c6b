#pragma once
#include "filters/fieldmatch/field_kernels.h"

namespace asif {

// The field kernels of each vector instruction set, each in its own file;
// null when this build has none. Entries left null fall back to the level below.
const FieldKernels* sse2FieldKernels();
const FieldKernels* avx2FieldKernels();

} // namespace asif
