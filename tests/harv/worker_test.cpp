/*
 * Tests the frame-reading worker thread, the schedule that decides when it sends progress, and the
 * capture of debug output. runWorker builds a blank clip through the script environment and runs a
 * TFrameGetThread on it to the end. It collects each progress report under a mutex and reads back
 * any error and the frames done. The worker sits in an inner scope, so the end callback is checked
 * only after the worker has been destroyed. The schedule test drives TProgressSchedule with chosen
 * clock readings, and the debug test checks the lines of concurrent emitters.
 */
#include "harv/core/debug_log.h"
#include "harv/core/frame_get_thread.h"

#include <gtest/gtest.h>

#include <asif/asif.h>

#include <atomic>
#include <mutex>
#include <thread>

namespace {

// Named arguments are queued on the environment first and then used by the one
// InvokeWithClipResult call, so their order here only has to come before the invoke.
IAsifClipPtr blankClip(TAsifScriptEnvironment& env, int frames)
{
    env.IntArg(frames, "length");
    env.IntArg(16, "width");
    env.IntArg(16, "height");
    env.CharArg("YV12", "pixel_type");
    return env.InvokeWithClipResult("BlankClip");
}

// The clock is moved into the worker; when done is given, it receives FramesDone before the worker
// is destroyed.
std::vector<THarvProgressUpdate> runWorker(TAsifScriptEnvironment& env, int frames, TMillisecondClock clock, int* done = nullptr)
{
    // The progress callback may run on the worker's thread, so appends to reports are serialised
    // by this mutex.
    std::mutex lock;
    std::vector<THarvProgressUpdate> reports;
    std::atomic<bool> terminated{false};
    {
        // The inner scope ends the worker's life before terminated is checked, so the test also
        // covers the end callback having run by destruction.
        TFrameGetThread worker(
            blankClip(env, frames), 2,
            [&](const THarvProgressUpdate& r) {
                std::lock_guard l(lock);
                reports.push_back(r);
            },
            [&] { terminated = true; }, std::move(clock));
        EXPECT_EQ(worker.Priority(), 2);
        worker.Start();
        // wait blocks until the run is over, so Error and FramesDone are final when read.
        worker.wait();
        EXPECT_TRUE(worker.Error().empty()) << worker.Error();
        if (done) *done = worker.FramesDone();
    }
    EXPECT_TRUE(terminated);
    return reports;
}

} // namespace

TEST(ProgressSchedule, FramesOfSixteenAtMostOnceASecond)
{
    struct Step {
        int frame;
        uint64_t now;
        bool due;
        uint32_t elapsed, remaining;
    };
    // Started at 10000 on a clip of 100 frames.
    const Step steps[] = {
        {0, 10001, true, 1, 99},         // the first report comes at frame 0
        {16, 11001, false, 0, 0},        // not yet a second later
        {17, 20000, false, 0, 0},        // not a multiple of 16
        {32, 11002, true, 1002, 2034},   // 1002 / 33 * 67 = 2034.4
        {48, 12002, false, 0, 0},
        {64, 12003, true, 2003, 1079},   // 2003 / 65 * 35 = 1078.54
        {96, 13004, true, 3004, 93},     // 3004 / 97 * 3 = 92.91
    };
    // Elapsed is now minus 10000, and remaining is elapsed divided by frames done times frames
    // left. A frame is due only on a multiple of 16 and more than 1000 ms after the last report:
    // 11001 is exactly 1000 after 10001 and is refused, while 11002 is accepted.
    TProgressSchedule schedule(10000, 100);
    for (const Step& s : steps) {
        SCOPED_TRACE(s.frame);
        THarvProgressUpdate report;
        ASSERT_EQ(schedule.Check(s.frame, s.now, report), s.due);
        // A report that is not due is left unchecked.
        if (!s.due) continue;
        EXPECT_EQ(report.MessageId, 1034);
        EXPECT_EQ(report.CurrentFrame, s.frame);
        EXPECT_EQ(report.ElapsedTime, s.elapsed);
        EXPECT_EQ(report.RemainingTime, s.remaining);
    }
}

TEST(FrameGetThread, RequestsEveryFrameAndReportsAtFrameZero)
{
    TAsifScriptEnvironment env;
    uint64_t now = 100;
    int done = 0;
    // Each clock read adds 5, so the worker starts at 105 and frame 0 is seen at 110. That gives
    // elapsed 5 and remaining 5 / 1 * 9 = 45. Frames 1 to 9 are no multiple of 16, so only one
    // report comes.
    auto reports = runWorker(env, 10, [&now] { return now += 5; }, &done);
    EXPECT_EQ(done, 10);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].CurrentFrame, 0);
    EXPECT_EQ(reports[0].ElapsedTime, 5u);
    EXPECT_EQ(reports[0].RemainingTime, 45u);

    // A zero-frame clip sends no report and overwrites done with 0; the clock goes on from where
    // the first run left it.
    EXPECT_TRUE(runWorker(env, 0, [&now] { return now += 5; }, &done).empty());
    EXPECT_EQ(done, 0);
}

TEST(FrameGetThread, CancelledBeforeItStarts)
{
    TAsifScriptEnvironment env;
    bool ended = false;
    // Passes no progress callback and no clock.
    TFrameGetThread worker(blankClip(env, 50), 0, nullptr, [&] { ended = true; });
    // Terminate before Start still lets the end callback run, and the worker reads no frame.
    worker.Terminate();
    worker.Start();
    worker.wait();
    EXPECT_TRUE(ended);
    EXPECT_TRUE(worker.Cancelled());
    EXPECT_EQ(worker.FramesDone(), 0);
}

TEST(DebugCapture, LinesOfManyThreadsInEmissionOrderUnderOneLock)
{
    // Install, then Clear, so the count below holds only this test's lines.
    DebugLog::Install();
    DebugLog::Clear();
    const int threads = 4, lines = 500;
    std::vector<std::thread> emitters;
    for (int t = 0; t < threads; ++t)
        emitters.emplace_back([t] {
            for (int i = 0; i < lines; ++i) asif_debug_output(("T" + std::to_string(t) + " " + std::to_string(i)).c_str());
        });
    for (auto& e : emitters) e.join();
    const std::vector<std::string> captured = DebugLog::Lines();
    // 4 * 500 = 2000 lines, none lost or split.
    ASSERT_EQ(captured.size(), size_t(threads * lines));
    // next[t] is the index expected next from thread t; lines of different threads may interleave
    // freely.
    std::vector<int> next(threads, 0);
    for (const std::string& line : captured) {
        // The thread number is the one digit after "T", which holds while there are fewer than 10
        // threads.
        const int t = line[1] - '0';
        EXPECT_EQ(line, "T" + std::to_string(t) + " " + std::to_string(next[size_t(t)]++)); // each thread's lines in order
    }
    DebugLog::Clear();
    EXPECT_EQ(DebugLog::Count(), 0u);
    DebugLog::Remove();
    // Once removed, output is no longer captured.
    asif_debug_output("after removal");
    EXPECT_EQ(DebugLog::Count(), 0u);
    // Capture is installed again, as it was for the body of this test.
    DebugLog::Install();
}
