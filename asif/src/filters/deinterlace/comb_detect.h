#pragma once
#include "core/frame.h"

namespace asif::deint {

// A sample is combed when (above - self) * (below - self) > threshold. The
// frame is combed when some box of `boxWidth` pixels by `boxHeight` rows
// holds more than `minCount` samples that are combed together with the samples directly above
// and below them. Luma only unless `chroma`.
bool isFrameCombed(const Frame& frame, int threshold, bool chroma, int minCount = 15, int boxWidth = 4,
                   int boxHeight = 8);

} // namespace asif::deint
