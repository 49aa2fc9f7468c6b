#include "core/error.h"
#include "core/thread_pool.h"
#include "filters/source/read_ahead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

using namespace asif;
using namespace std::chrono_literals;

namespace {

constexpr int kFrames = 100;
constexpr int kDepth = 4;

// A decoder stand-in: frame n carries n in its first byte (mod 256) and its
// number in `made`; it records the order of its calls and checks that it is
// never used by two threads at once nor far ahead of the caller.
class FakeDecoder {
public:
    explicit FakeDecoder(std::chrono::milliseconds perFrame = 0ms, int failAt = -1) : perFrame_(perFrame), failAt_(failAt) {}

    FramePtr make(int n)
    {
        EXPECT_FALSE(inUse_.exchange(true)) << "two threads decode at once";
        EXPECT_LE(n, asked_.load() + kDepth) << "read too far ahead";
        std::this_thread::sleep_for(perFrame_);
        {
            std::lock_guard lock(mutex_);
            calls_.push_back(n);
        }
        changed_.notify_all();
        inUse_ = false;
        if (n == failAt_) throw AsifError("can't decode frame " + std::to_string(n));
        FramePtr f = newFrame(16, 2, CS_YV12);
        f->write(PLANAR_Y)[0] = uint8_t(n);
        return f;
    }
    // The caller is about to ask for n. Frames read ahead for an earlier
    // request may still come after a request further back, so the bound is
    // the furthest request so far.
    void asking(int n)
    {
        int furthest = asked_.load();
        while (n > furthest && !asked_.compare_exchange_weak(furthest, n)) {
        }
    }
    std::vector<int> calls()
    {
        std::lock_guard lock(mutex_);
        return calls_;
    }
    // Waits (a bounded time) until frame n was made.
    bool waitFor(int n)
    {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, 5s, [&] { return std::find(calls_.begin(), calls_.end(), n) != calls_.end(); });
    }

private:
    std::chrono::milliseconds perFrame_;
    int failAt_;
    std::atomic<bool> inUse_{false};
    std::atomic<int> asked_{-1};
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<int> calls_;
};

int numberOf(const FramePtr& f) { return f->read(PLANAR_Y)[0]; }

FramePtr ask(ReadAhead& ahead, FakeDecoder& decoder, int n)
{
    decoder.asking(n);
    return ahead.get(n);
}

} // namespace

// Ascending requests find their frames made ahead, each made once and in order.
TEST(ReadAhead, AscendingFramesAreMadeAheadOnceAndInOrder)
{
    ThreadPool pool(1);
    FakeDecoder decoder(1ms);
    ReadAhead ahead(kFrames, [&](int n) { return decoder.make(n); }, kDepth, pool);
    ASSERT_EQ(numberOf(ask(ahead, decoder, 0)), 0);
    // Made without being asked for, while the caller holds frame 0.
    EXPECT_TRUE(decoder.waitFor(kDepth));
    for (int n = 1; n < kFrames; ++n) ASSERT_EQ(numberOf(ask(ahead, decoder, n)), n % 256);
    std::vector<int> expected(kFrames);
    for (int n = 0; n < kFrames; ++n) expected[size_t(n)] = n;
    EXPECT_EQ(decoder.calls(), expected);
}

// After a backward or far request the decoder is asked for that frame next,
// and what was made ahead for the old position is not handed out.
TEST(ReadAhead, BackwardAndFarRequestsAreServedDirectly)
{
    ThreadPool pool(1);
    struct Case {
        const char* label;
        std::vector<int> requests;
    };
    const Case cases[] = {
        {"back to the start", {0, 1, 2, 3, 4, 5, 6, 0, 1, 2}},
        {"back by one", {10, 11, 12, 13, 12, 13, 14}},
        {"far forward", {0, 1, 2, 60, 61, 62, 63}},
        {"just past the read-ahead", {0, 1, 2, 3 + kDepth, 4 + kDepth}},
        {"repeat", {5, 6, 6, 7}},
        {"to the last frame and back", {96, 97, 98, 99, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        FakeDecoder decoder(1ms);
        ReadAhead ahead(kFrames, [&](int n) { return decoder.make(n); }, kDepth, pool);
        int previous = -1;
        for (int n : c.requests) {
            const size_t before = decoder.calls().size();
            ASSERT_EQ(numberOf(ask(ahead, decoder, n)), n);
            std::vector<int> calls = decoder.calls();
            ASSERT_LE(calls.back(), 99);
            if (n <= previous || n > previous + kDepth) {
                // Served by a fresh decode of n (after the frame the read-ahead had in hand).
                auto it = std::find(calls.begin() + long(before), calls.end(), n);
                ASSERT_NE(it, calls.end()) << "frame " << n << " was not decoded again";
            }
            previous = n;
        }
    }
}

// An error met while reading ahead reaches the request for that frame, and
// only it; the frames before it and the request after it are good.
TEST(ReadAhead, ErrorReadAheadIsThrownToTheRequestThatNeedsTheFrame)
{
    ThreadPool pool(1);
    FakeDecoder decoder(0ms, 6);
    ReadAhead ahead(kFrames, [&](int n) { return decoder.make(n); }, kDepth, pool);
    for (int n = 0; n < 4; ++n) ASSERT_EQ(numberOf(ask(ahead, decoder, n)), n);
    ASSERT_TRUE(decoder.waitFor(6)); // failed in the background
    EXPECT_EQ(numberOf(ask(ahead, decoder, 4)), 4);
    EXPECT_EQ(numberOf(ask(ahead, decoder, 5)), 5);
    try {
        ask(ahead, decoder, 6);
        FAIL() << "frame 6 came without its error";
    } catch (const AsifError& e) {
        EXPECT_STREQ(e.what(), "can't decode frame 6");
    }
    EXPECT_EQ(numberOf(ask(ahead, decoder, 7)), 7);

    // A failed frame that is never asked for does not show.
    FakeDecoder other(0ms, 3);
    ReadAhead jumped(kFrames, [&](int n) { return other.make(n); }, kDepth, pool);
    EXPECT_EQ(numberOf(ask(jumped, other, 0)), 0);
    EXPECT_EQ(numberOf(ask(jumped, other, 1)), 1);
    ASSERT_TRUE(other.waitFor(3));
    EXPECT_EQ(numberOf(ask(jumped, other, 50)), 50);
    EXPECT_EQ(numberOf(ask(jumped, other, 0)), 0);
}

// With the pool's only worker busy the read-ahead waits in the queue; the
// caller does not wait for it but decodes what it asks for itself.
TEST(ReadAhead, QueuedReadAheadNeverHoldsUpTheCaller)
{
    ThreadPool pool(1);
    std::mutex mutex;
    std::condition_variable released;
    bool release = false;
    pool.post([&] {
        std::unique_lock lock(mutex);
        released.wait(lock, [&] { return release; });
    });
    FakeDecoder decoder;
    {
        ReadAhead ahead(kFrames, [&](int n) { return decoder.make(n); }, kDepth, pool);
        for (int n = 0; n < 20; ++n) ASSERT_EQ(numberOf(ask(ahead, decoder, n)), n);
        {
            std::lock_guard lock(mutex);
            release = true;
        }
        released.notify_all();
        EXPECT_EQ(numberOf(ask(ahead, decoder, 20)), 20);
    }
}

// Destruction while a frame is being made waits for it; the decoder is never
// called afterwards, even by a read-ahead task that starts later.
TEST(ReadAhead, DestructionStopsTheReadAhead)
{
    ThreadPool pool(1);
    for (auto perFrame : {0ms, 5ms}) {
        auto decoder = std::make_unique<FakeDecoder>(perFrame);
        auto ahead = std::make_unique<ReadAhead>(kFrames, [d = decoder.get()](int n) { return d->make(n); }, kDepth, pool);
        ASSERT_EQ(numberOf(ask(*ahead, *decoder, 0)), 0);
        ASSERT_EQ(numberOf(ask(*ahead, *decoder, 1)), 1);
        ahead.reset();
        decoder.reset(); // a call after this would be a use after free
        std::this_thread::sleep_for(4 * perFrame);
    }
}
