#pragma once
#include <cstdint>
#include <functional>

namespace asif {

// How a job over rows may be split in bands.
struct RowBanding {
    int step = 1;    // bands start at multiples of it (4 keeps whole chroma row groups of an interlaced frame together)
    int minRows = 1; // rows a band holds at least
};

// Runs work(begin, end) over rows 0..rows-1, split in bands over the engine's
// thread pool when the job is large enough to pay for it: each band carries
// at least 32 KiB of `size` (the bytes or pixels the job touches).
void forEachRowBand(int rows, int64_t size, RowBanding banding, const std::function<void(int begin, int end)>& work);

} // namespace asif
