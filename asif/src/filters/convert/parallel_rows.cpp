/*
 * Splits a range of rows into bands run on the shared thread pool, with band edges on multiples of
 * step.
 */
#include "filters/convert/parallel_rows.h"

#include "core/thread_pool.h"

#include <algorithm>

namespace asif {

void forEachRowBand(int rows, long long pixels, int step, const std::function<void(int, int)>& work)
{
    constexpr long long kMinPixelsPerBand = 32 * 1024;
    ThreadPool& pool = ThreadPool::shared();
    step = std::max(step, 1);
    // Bands are limited by the pool's parallelism, by the number of step groups and by one band
    // per 32768 pixels. 1920x1080 with step 4 on 8 threads gives min(8, 270, 63) = 8.
    const int bands = int(std::min<long long>({pool.parallelism(), rows / step, pixels / kMinPixelsPerBand}));
    if (bands < 2) {
        work(0, rows);
        return;
    }
    // Band b covers the step groups [groups * b / bands, groups * (b + 1) / bands).
    const int groups = rows / step;
    // The last band ends at rows, so rows left over after the last whole group go into it.
    auto edge = [&](int b) { return b == bands ? rows : int((long long)groups * b / bands) * step; };
    pool.run(bands, [&](int b) { work(edge(b), edge(b + 1)); });
}

} // namespace asif
