#pragma once
#include "filters/resize/column_kernels.h"
#include "filters/resize/resampling_program.h"

#include <cstddef>
#include <cstdint>

namespace asif {

// Samples of one component along a row: sample i at row + offset + i * step.
struct SampleLayout {
    int offset;
    int step;
};

// Resamples every row horizontally (rows of src to rows of dst, same row count).
void resampleRows(const ResamplingProgram& program, const uint8_t* src, ptrdiff_t srcPitch, uint8_t* dst,
                  ptrdiff_t dstPitch, int rows, SampleLayout layout);

// Resamples columns: dst row i from src rows start[i]... (rowBytes bytes each),
// a row at a time with `kernel`. bottomUp: memory row r holds picture row
// rows - 1 - r (RGB), in both frames.
void resampleColumns(ColumnRow kernel, const ResamplingProgram& program, const uint8_t* src, ptrdiff_t srcPitch, int srcRows,
                     uint8_t* dst, ptrdiff_t dstPitch, int rowBytes, bool bottomUp);

} // namespace asif
