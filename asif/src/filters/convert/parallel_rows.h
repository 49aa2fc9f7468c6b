#pragma once
#include <functional>

namespace asif {

// Runs work(begin, end) over rows 0..rows-1, split in bands over the engine's
// thread pool when the job is large enough to pay for it. Bands start at
// multiples of `step` (e.g. 4 keeps whole chroma row groups of an interlaced
// frame together).
void forEachRowBand(int rows, long long pixels, int step, const std::function<void(int begin, int end)>& work);

} // namespace asif
