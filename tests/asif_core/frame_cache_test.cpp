#include "core/environment.h"
#include "core/frame_cache.h"
#include "test_clips.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

using namespace asif;

namespace {

// A clip of flat frames that counts how often each frame is made.
class CountingClip : public Clip {
public:
    CountingClip(int frames, int width, int height)
        : Clip(testing_support::videoInfo(width, height, CS_YV12, frames)), made_(size_t(frames))
    {
    }
    int made(int n) const { return made_[size_t(n)]; }
    int madeInAll() const
    {
        int sum = 0;
        for (const auto& m : made_) sum += m;
        return sum;
    }

protected:
    FramePtr frame(int n) override
    {
        ++made_[size_t(n)];
        FramePtr f = newFrame(vi_);
        for (int p = 0; p < f->planeCount(); ++p) {
            const int code = Frame::planeCode(p);
            for (int y = 0; y < f->height(code); ++y)
                for (int x = 0; x < f->rowSize(code); ++x)
                    f->write(code)[y * f->pitch(code) + x] = uint8_t(p == 0 ? (n * 37 + (y & 1) * 90) % 256 : 128);
        }
        return f;
    }

private:
    std::vector<std::atomic<int>> made_;
};

// An environment whose script function Counting() returns `source`.
void addCountingSource(Environment& env, const std::shared_ptr<CountingClip>& source)
{
    env.addPluginFunction("Counting", "", [source](const Args&, Environment&) { return Value(ClipPtr(source)); });
}

} // namespace

TEST(FrameCache, KeepsRecentFramesOfEveryClipWithinOneBudget)
{
    auto cache = std::make_shared<FrameCache>();
    auto a = std::make_shared<CountingClip>(400, 64, 64), b = std::make_shared<CountingClip>(400, 64, 64);
    const size_t frameBytes = a->getFrame(0)->byteSize();
    cache->setBudget(10 * frameBytes);
    ClipPtr ca = cached(a, cache), cb = cached(b, cache);
    ASSERT_EQ(cached(ca, cache), ca); // cached once only

    for (int n = 0; n < 400; ++n) {
        ca->getFrame(n);
        cb->getFrame(n);
        ASSERT_LE(cache->bytesHeld(), cache->budget()) << "frame " << n;
    }
    EXPECT_EQ(cache->bytesHeld(), 10 * frameBytes);
    // The five latest frames of each clip are kept; older ones were dropped.
    const int before = a->madeInAll() + b->madeInAll();
    for (int n = 395; n < 400; ++n) {
        ca->getFrame(n);
        cb->getFrame(n);
    }
    EXPECT_EQ(a->madeInAll() + b->madeInAll(), before);
    ca->getFrame(394);
    EXPECT_EQ(a->made(394), 2);

    // A frame handed back unchanged by a second clip counts once.
    ClipPtr passThrough = cached(std::make_shared<testing_support::FrameListClip>(a->vi(), std::vector<FramePtr>{ca->getFrame(399)}), cache);
    cache->setBudget(frameBytes);
    ca->getFrame(399);
    passThrough->getFrame(0);
    EXPECT_EQ(cache->bytesHeld(), frameBytes);

    // Lowering the budget drops frames at once; a clip that goes releases its frames.
    cache->setBudget(0);
    EXPECT_EQ(cache->bytesHeld(), 0u);
    cache->setBudget(4 * frameBytes);
    ca->getFrame(1);
    ca = nullptr;
    EXPECT_EQ(cache->bytesHeld(), 0u);

    // The default budget grows to hold a window of large pictures.
    auto automatic = std::make_shared<FrameCache>();
    EXPECT_EQ(automatic->budget(), FrameCache::kDefaultBudget);
    ClipPtr large = cached(std::make_shared<CountingClip>(40, 1920, 1088), automatic);
    const size_t largeBytes = large->getFrame(0)->byteSize();
    EXPECT_EQ(automatic->budget(), std::max(FrameCache::kDefaultBudget, FrameCache::kDefaultFrames * largeBytes));
    for (int n = 0; n < 40; ++n) large->getFrame(n);
    EXPECT_EQ(automatic->bytesHeld(), FrameCache::kDefaultFrames * largeBytes);
}

// The field matcher asks for every input frame in several windows and the
// decimator for every matched frame in several cycles: within the budget
// each frame is made once, and the memory held does not grow with the clip.
TEST(FrameCache, WindowsOfMatcherAndDecimatorAskTheSourceOnce)
{
    std::vector<std::vector<uint8_t>> outputs;
    for (size_t budget : {size_t(0), size_t(64) << 10}) { // 0: the default budget
        Environment env;
        if (budget) env.frameCache()->setBudget(budget);
        auto source = std::make_shared<CountingClip>(600, 64, 48);
        addCountingSource(env, source);
        ClipPtr out = env.eval("Counting().Telecide(post=0).Decimate()", "Eval").asClip();
        size_t mostHeld = 0;
        std::vector<uint8_t> output;
        for (int n = 0; n < out->vi().num_frames; ++n) {
            FramePtr f = out->getFrame(n);
            output.push_back(f->read(PLANAR_Y)[0]);
            output.push_back(f->read(PLANAR_Y)[f->pitch(PLANAR_Y)]);
            mostHeld = std::max(mostHeld, env.frameCache()->bytesHeld());
        }
        EXPECT_LE(mostHeld, env.frameCache()->budget());
        if (!budget) {
            for (int n = 0; n < 600; ++n) ASSERT_EQ(source->made(n), 1) << "frame " << n;
        }
        outputs.push_back(output);
    }
    EXPECT_EQ(outputs[0], outputs[1]); // a small budget costs time, never changes frames
}

// The collector's combined matcher (TFM and Telecide's metrics side by side)
// followed by a decimator: eight clips ask for DVD-sized frames in windows of
// their own, and each source frame is still made once.
TEST(FrameCache, EveryClipOfALongChainKeepsItsWindow)
{
    Environment env;
    auto source = std::make_shared<CountingClip>(150, 720, 480);
    addCountingSource(env, source);
    ClipPtr out = env.eval("c = Counting().AssumeTFF()\n"
                           "StackVertical(c.TFM(pp=1, micout=2), c.Telecide(post=1, cadence=true)).Crop(0, 0, 0, 480)"
                           ".TDecimate(mode=1)",
                           "Eval")
                      .asClip();
    for (int n = 0; n < out->vi().num_frames; ++n) out->getFrame(n);
    for (int n = 0; n < 150; ++n) ASSERT_EQ(source->made(n), 1) << "frame " << n;
    EXPECT_LE(env.frameCache()->bytesHeld(), env.frameCache()->budget());
}

// An editor stepping back and forth over recent frames gets them from the cache.
TEST(FrameCache, SeekingBackOverRecentFramesMakesNothingAgain)
{
    Environment env;
    auto source = std::make_shared<CountingClip>(300, 64, 48);
    addCountingSource(env, source);
    ClipPtr out = env.eval("Counting().ConvertToRGB32(interlaced=true)", "Eval").asClip();
    for (int n = 100; n < 160; ++n) out->getFrame(n);
    const int made = source->madeInAll();
    for (int n = 159; n >= 100; --n) out->getFrame(n);
    out->getFrame(130);
    EXPECT_EQ(source->madeInAll(), made);
}
