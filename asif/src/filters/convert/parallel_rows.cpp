#include "filters/convert/parallel_rows.h"

#include <thread>

namespace asif {

void forEachRowBand(int rows, long long pixels, int step, const std::function<void(int, int)>& work)
{
    constexpr long long kMinPixelsForThreads = 64 * 1024;
    if (rows < 2 * step || pixels < kMinPixelsForThreads || std::thread::hardware_concurrency() < 2) {
        work(0, rows);
        return;
    }
    int split = rows / 2 / step * step;
    std::thread helper(work, split, rows);
    work(0, split);
    helper.join();
}

} // namespace asif
