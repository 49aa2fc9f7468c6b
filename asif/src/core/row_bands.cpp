/*
 * Splits rows into contiguous bands on the shared pool, at most its parallelism, at most the step
 * groups allow at minRows each, and each with 32 KiB of size; below two bands, work runs once over
 * all rows.
 */
#include "core/row_bands.h"

#include "core/thread_pool.h"

#include <algorithm>

namespace asif {

void forEachRowBand(int rows, int64_t size, RowBanding banding, const std::function<void(int, int)>& work)
{
    constexpr int64_t kMinSizePerBand = 32 * 1024;
    ThreadPool& pool = ThreadPool::shared();
    const int step = std::max(banding.step, 1);
    const int groups = rows / step;
    const int minGroups = std::max((banding.minRows + step - 1) / step, 1);
    const int bands = int(std::min<int64_t>({pool.parallelism(), groups / minGroups, size / kMinSizePerBand}));
    if (bands < 2) {
        work(0, rows);
        return;
    }
    // Band b covers the step groups [groups * b / bands, groups * (b + 1) / bands).
    auto edge = [&](int b) { return b == bands ? rows : int(int64_t(groups) * b / bands) * step; };
    pool.run(bands, [&](int b) { work(edge(b), edge(b + 1)); });
}

} // namespace asif
