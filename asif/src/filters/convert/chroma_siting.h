#pragma once
#include "filters/convert/conversion_kernels.h"

#include <cstddef>
#include <cstdint>

namespace asif {

// Vertical chroma filters between 4:2:0 and 4:2:2 (MPEG-2 siting: 4:2:0 chroma
// lies between its two luma rows; in interlaced frames chroma rows alternate
// between the fields like luma rows and each field keeps its own siting).
struct VerticalTaps {
    int count;
    int rows[4];
    int weights[4];
    int shift; // weights sum to 1 << shift
};

// Taps over the 4:2:0 chroma rows (chromaRows of them) for 4:2:2 row `row`.
VerticalTaps upsampleTaps(int row, int chromaRows, bool interlaced);
// Taps over the 4:2:2 chroma rows (rows of them) for 4:2:0 chroma row `chromaRow`.
VerticalTaps downsampleTaps(int chromaRow, int rows, bool interlaced);

// out[i] = filtered samples of the tap rows; a sample i sits at base + row * pitch + i * step.
// Rows of adjacent samples (step 1) go through `row`.
void applyVerticalTaps(const VerticalTaps& taps, const uint8_t* base, ptrdiff_t pitch, int step, int count,
                       uint8_t* out, VerticalTapsRow row);

} // namespace asif
