#pragma once
#include "filters/fieldmatch/field_kernels.h"

#include <cstdint>

// AVX2 versions of the hot field kernels (see field_kernels.h for their
// contracts); call them only when the processor has AVX2. Widths are any size.
namespace asif::avx2 {

bool available();

DeviationSums telecideSampleRow(const uint8_t* t0, const uint8_t* b1, const uint8_t* t2, const uint8_t* b3,
                          const uint8_t* t4, const uint8_t* mask, uint16_t* combCount, int width, int twiceNt);
bool combRow(const uint8_t* a, const uint8_t* b, const uint8_t* c, const uint8_t* d, const uint8_t* e, uint8_t* out,
             int width, int metric, int cthresh);
DeviationSums deviationRow(const uint8_t* a, const uint8_t* b, const uint8_t* c, const uint8_t* d, const uint8_t* e,
                     const uint8_t* mask, int width, bool threeTap, int floor);

} // namespace asif::avx2
