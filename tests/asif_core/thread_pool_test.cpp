#include "core/row_bands.h"
#include "core/thread_pool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace asif;
using namespace std::chrono_literals;

namespace {

// Ends the test program when the work it guards has not finished in time (a deadlock).
class Watchdog {
public:
    explicit Watchdog(std::chrono::seconds limit)
        : thread_([this, limit] {
              if (done_.get_future().wait_for(limit) == std::future_status::timeout) {
                  std::fprintf(stderr, "thread pool work did not finish: deadlock\n");
                  std::_Exit(1);
              }
          })
    {
    }
    ~Watchdog()
    {
        done_.set_value();
        thread_.join();
    }

private:
    std::promise<void> done_;
    std::thread thread_;
};

} // namespace

TEST(ThreadPool, RunsEveryTaskOnceAndRethrowsTheFirstError)
{
    ThreadPool pool(2);
    for (int count : {0, 1, 2, 3, 17}) {
        std::vector<std::atomic<int>> calls(static_cast<size_t>(count));
        pool.run(count, [&](int i) { ++calls[size_t(i)]; });
        for (int i = 0; i < count; ++i) EXPECT_EQ(calls[size_t(i)], 1) << count << " tasks, task " << i;
    }

    std::atomic<int> ran = 0;
    EXPECT_THROW(pool.run(8,
                          [&](int i) {
                              ++ran;
                              if (i % 3 == 1) throw std::runtime_error("task failed");
                          }),
                 std::runtime_error);
    EXPECT_EQ(ran, 8);

    TaskBatch batch(pool);
    const std::function<void(int)> failing = [](int) { throw std::runtime_error("measure failed"); };
    batch.start(2, failing);
    EXPECT_THROW(batch.finish(), std::runtime_error);
    batch.run(3, [&](int) { ++ran; }); // usable again after an error
    EXPECT_EQ(ran, 11);
}

// Decoding ahead on the calling thread overlaps the tasks handed to the pool.
TEST(ThreadPool, StartedTasksRunWhileTheCallerWorks)
{
    ThreadPool pool(1);
    TaskBatch batch(pool);
    std::promise<void> callerWorking;
    std::shared_future<void> working = callerWorking.get_future().share();
    std::atomic<bool> sawCallerWorking = false;
    const std::function<void(int)> task = [&](int) { sawCallerWorking = working.wait_for(10s) == std::future_status::ready; };
    batch.start(1, task);
    callerWorking.set_value(); // the caller's own work, e.g. decoding the next frame
    batch.finish();
    EXPECT_TRUE(sawCallerWorking);

    // A failing decode ahead waits for the tasks that use the caller's data before it unwinds.
    std::atomic<bool> taskDone = false;
    const std::function<void(int)> slow = [&](int) {
        std::this_thread::sleep_for(50ms);
        taskDone = true;
    };
    batch.start(1, slow);
    EXPECT_THROW(batch.finishAfter([] { throw std::runtime_error("decoding failed"); }), std::runtime_error);
    EXPECT_TRUE(taskDone);
}

// A job waiting for its measurements does not take up another job's queued
// read-ahead: that would keep it decoding the other job's frames long after its
// own batch was done. The task runs on the worker once the worker is free.
TEST(ThreadPool, AWaiterRunsNoOtherWorkWhileItsTasksRunElsewhere)
{
    Watchdog watchdog(60s);
    ThreadPool pool(1);
    TaskBatch batch(pool);
    std::promise<void> taskStarted, release;
    std::shared_future<void> released = release.get_future().share();
    const std::function<void(int)> measure = [&](int) {
        taskStarted.set_value();
        released.wait();
    };
    batch.start(1, measure);
    taskStarted.get_future().wait(); // the worker has the only task of the batch

    std::promise<std::thread::id> readAheadRanOn;
    pool.post([&] { readAheadRanOn.set_value(std::this_thread::get_id()); });
    std::thread releaser([&] {
        std::this_thread::sleep_for(50ms); // the caller is waiting by now
        release.set_value();
    });
    batch.finish();
    EXPECT_NE(readAheadRanOn.get_future().get(), std::this_thread::get_id());
    releaser.join();
}

// More jobs than cores, each with measurements handed to the pool whose tasks
// and whose decoding ahead both split their rows over the same pool again.
TEST(ThreadPool, NestedBatchesOfManyJobsFinishOnASmallPool)
{
    Watchdog watchdog(120s);
    ThreadPool pool(1);
    constexpr int kJobs = 6, kFrames = 20, kTasks = 3, kRows = 64;
    std::vector<long long> sums(kJobs);
    std::vector<std::thread> jobs;
    for (int j = 0; j < kJobs; ++j) {
        jobs.emplace_back([&, j] {
            TaskBatch measurements(pool);
            for (int frame = 0; frame < kFrames; ++frame) {
                std::vector<long long> parts(kTasks);
                const std::function<void(int)> measure = [&](int t) {
                    std::vector<long long> rows(kRows);
                    pool.run(4, [&](int band) {
                        for (int r = band * kRows / 4; r < (band + 1) * kRows / 4; ++r) rows[size_t(r)] = r * (t + 1);
                    });
                    for (long long v : rows) parts[size_t(t)] += v;
                };
                measurements.start(kTasks, measure);
                std::atomic<long long> decoded = 0;
                pool.run(3, [&](int band) { decoded += band; }); // decoding ahead, itself row-parallel
                measurements.finish();
                sums[size_t(j)] += parts[0] + parts[1] + parts[2] + decoded;
            }
        });
    }
    for (std::thread& t : jobs) t.join();
    const long long rowSum = kRows * (kRows - 1) / 2;
    for (int j = 0; j < kJobs; ++j) EXPECT_EQ(sums[size_t(j)], kFrames * (rowSum * (1 + 2 + 3) + 3)) << "job " << j;
}

TEST(RowBands, BandsCoverEveryRowOnceOnStepBoundariesAndHoldTheLeastRows)
{
    struct Case {
        int rows;
        long long size;
        RowBanding banding;
    };
    for (Case c : {Case{480, 720 * 480, {.step = 4}}, Case{240, 360 * 240, {.step = 2}}, Case{7, 1 << 20, {}},
                   Case{3, 1 << 20, {.step = 4}}, Case{480, 100, {}}, Case{480, 1 << 20, {.minRows = 8}},
                   Case{20, 1 << 20, {.minRows = 8}}, Case{12, 1 << 20, {.minRows = 8}}}) {
        std::vector<std::atomic<int>> covered(static_cast<size_t>(c.rows));
        std::atomic<bool> misaligned = false;
        std::atomic<bool> thin = false;
        forEachRowBand(c.rows, c.size, c.banding, [&](int begin, int end) {
            if (begin % c.banding.step != 0) misaligned = true;
            if (end - begin < std::min(c.banding.minRows, c.rows)) thin = true;
            for (int r = begin; r < end; ++r) ++covered[size_t(r)];
        });
        const std::string name = std::to_string(c.rows) + " rows, step " + std::to_string(c.banding.step) +
                                 ", at least " + std::to_string(c.banding.minRows);
        EXPECT_FALSE(misaligned) << name;
        EXPECT_FALSE(thin) << name;
        for (int r = 0; r < c.rows; ++r) EXPECT_EQ(covered[size_t(r)], 1) << name << ", row " << r;
    }
}
