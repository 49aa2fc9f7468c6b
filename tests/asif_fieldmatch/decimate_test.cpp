#include "collector_parsers.h"
#include "debug_capture.h"
#include "filters/decimate/decimate.h"
#include "filters/decimate/tdecimate.h"
#include "filters/fieldmatch/tfm.h"
#include "filters/hints.h"
#include "pipeline.h"
#include "fixtures.h"
#include "test_clips.h"

#include "core/error.h"

#include <gtest/gtest.h>

#include <fstream>
#include <cmath>
#include <map>
#include <numeric>

using namespace asif;
using namespace fieldmatch_test;

namespace {
constexpr int kW = 64, kH = 64;

// Frame n: flat luma 16 with one 32x32 block (by block index n % 4) raised by
// delta[n] relative to the previous frame's picture, chroma 128. So the
// difference of frame n to n - 1 is delta[n] in that block and nothing else.
ClipPtr blockClip(const std::vector<int>& delta, int32_t type = CS_YV12)
{
    int frames = int(delta.size());
    std::vector<std::array<int, 4>> level(size_t(frames), {16, 16, 16, 16});
    for (int n = 1; n < frames; ++n) {
        level[size_t(n)] = level[size_t(n - 1)];
        level[size_t(n)][size_t(n % 4)] += delta[size_t(n)];
    }
    return testing_support::makeClip(testing_support::videoInfo(kW, kH, type, frames),
                                     [level, type](int n, int plane, int x, int y) -> uint8_t {
                                         bool chroma = plane > 0 || (type == CS_YUY2 && (x & 1));
                                         if (chroma) return 128;
                                         int px = type == CS_YUY2 ? x / 2 : x;
                                         return uint8_t(level[size_t(n)][size_t((y / 32) * 2 + px / 32)]);
                                     });
}

std::vector<std::string> run(ClipPtr clip, std::vector<FramePtr>* frames = nullptr)
{
    DebugCapture capture;
    for (int n = 0; n < clip->vi().num_frames; ++n) {
        FramePtr f = clip->getFrame(n);
        if (frames) frames->push_back(f);
    }
    return capture.lines();
}

int firstLuma(const Frame& f) { return f.read(0)[f.pitch(0) * 40 + 8]; }

// Stamps a TFM hint with its own word on every frame, as TFM does before decimation.
class Stamped : public FilterClip {
public:
    Stamped(ClipPtr child, std::vector<uint32_t> words) : FilterClip(std::move(child)), words_(std::move(words)) {}

protected:
    FramePtr frame(int n) override
    {
        FramePtr f = copyFrame(*child_->getFrame(n));
        stampHint(*f, kTfmMagic, words_[size_t(n)]);
        return f;
    }

private:
    std::vector<uint32_t> words_;
};
} // namespace

TEST(Decimate, MetricIsTheWorstBlockInPercentForEachQuality)
{
    // delta 51 in one 32x32 block: 51 * samples / (255 * samples) = 20 % of the luma block maximum.
    auto clip = blockClip({0, 51, 0, 0, 0});
    struct Case {
        int quality;
        double expected;
    };
    // Chroma (unchanged) raises the block maximum by half: 51 * 1024 / (255 * 1536).
    for (Case c : {Case{0, 20.0}, Case{1, 100.0 * 51 * 1024 / (255.0 * 1536)}, Case{2, 20.0},
                   Case{3, 100.0 * 51 * 1024 / (255.0 * 1536)}}) {
        DecimateSettings s;
        s.quality = c.quality;
        Decimate d(clip, s);
        EXPECT_NEAR(d.metric(1), c.expected, 1e-9) << "quality " << c.quality;
        EXPECT_EQ(d.metric(0), 0.0);
        EXPECT_EQ(d.metric(2), 0.0);
    }
    auto yuy2 = blockClip({0, 51, 0, 0, 0}, CS_YUY2);
    EXPECT_NEAR(Decimate(yuy2, DecimateSettings{}).metric(1), 20.0, 1e-9);
}

TEST(Decimate, DebugLinesRoundTripAndEveryFrameIsReportedOnce)
{
    std::vector<int> delta = {0, 51, 3, 80, 26, 0, 77, 1, 40, 60, 5, 90};
    DecimateSettings s;
    s.mode = 2;
    s.debug = true;
    auto d = std::make_shared<Decimate>(blockClip(delta), s);
    auto lines = run(d);
    std::map<int, int> seen;
    for (const auto& l : lines) {
        if (token(l, 1).back() != ':') continue;
        ++seen[std::stoi(token(l, 1))];
        EXPECT_EQ(token(l, 2).find('.'), token(l, 2).size() - 3) << "two decimals: " << l;
    }
    EXPECT_EQ(seen.size(), delta.size());
    for (auto [f, count] : seen) EXPECT_EQ(count, 1) << f;
    auto parsed = parseDecimateLog(lines, int(delta.size()));
    for (size_t f = 0; f < delta.size(); ++f) {
        int expected = f == 0 ? 0 : int(std::nearbyint(100.0 * 100.0 * delta[f] / 255.0));
        EXPECT_EQ(parsed[f], expected) << f;
    }
}

TEST(Decimate, ModesZeroAndTwoDropTheRightFrames)
{
    // Cycle 0: frame 2 lowest. Cycle 1 (5-9): frame 7 alone is the lowest, but
    // frames 9, 10, 11 form the longest run of duplicates (below 3 %) and mode 2 drops 9.
    std::vector<int> delta = {0, 40, 2, 50, 60, 70, 80, 1, 90, 5, 4, 6, 90, 80, 70};
    for (int mode : {0, 2}) {
        DecimateSettings s;
        s.mode = mode;
        auto d = std::make_shared<Decimate>(blockClip(delta), s);
        EXPECT_EQ(d->vi().num_frames, 12);
        EXPECT_EQ(d->vi().fps_numerator, 24000u);
        EXPECT_EQ(d->vi().fps_denominator, 1001u);
        EXPECT_EQ(d->droppedIn(0), 2);
        EXPECT_EQ(d->droppedIn(1), mode == 0 ? 7 : 9);
        EXPECT_EQ(d->droppedIn(2), 10);
        std::vector<FramePtr> out;
        run(d, &out);
        auto source = blockClip(delta);
        std::vector<int> kept;
        for (int f = 0; f < 15; ++f)
            if (f != d->droppedIn(f / 5)) kept.push_back(f);
        for (size_t k = 0; k < out.size(); ++k)
            EXPECT_TRUE(testing_support::samePixels(*out[k], *source->getFrame(kept[k]))) << "mode " << mode << " out " << k;
    }
}

TEST(Decimate, OverrideFileChoosesTheDroppedFrame)
{
    std::string ovr = scratchPath("dec.txt");
    std::ofstream(ovr) << "6\r\n8\r\n13\r\n";
    DecimateSettings s;
    s.ovr = ovr;
    Decimate d(blockClip(std::vector<int>(15, 30)), s);
    EXPECT_EQ(d.droppedIn(1), 6) << "the first listed frame of the cycle";
    EXPECT_EQ(d.droppedIn(2), 13);
    std::ofstream(ovr) << "x\n";
    EXPECT_THROW(Decimate(blockClip({0, 1}), s), AsifError);
}

TEST(Decimate, ModeOneBlendsTheDuplicateUnlessItIsHintedCombed)
{
    std::vector<int> delta = {0, 40, 2, 50, 60, 70, 80, 1, 90, 50};
    auto source = blockClip(delta);
    // Frame 7 carries a combed hint: it stays.
    stampHint(*source->getFrame(7), kDecombMagic, 0);
    DecimateSettings s;
    s.mode = 1;
    auto d = std::make_shared<Decimate>(source, s);
    EXPECT_EQ(d->vi().num_frames, 10);
    std::vector<FramePtr> out;
    run(d, &out);
    for (int n = 0; n < 10; ++n) {
        if (n == 2) {
            int expect = (firstLuma(*source->getFrame(2)) * 2 + firstLuma(*source->getFrame(3)) * 2 + 2) / 4;
            EXPECT_EQ(firstLuma(*out[2]), expect);
        } else {
            EXPECT_TRUE(testing_support::samePixels(*out[size_t(n)], *source->getFrame(n))) << n;
        }
    }
}

TEST(Decimate, ModeThreeBlendsVideoCyclesToFourFrames)
{
    std::vector<int> delta = {0, 40, 2, 50, 60, 70, 80, 1, 90, 50};
    auto source = blockClip(delta);
    for (int n = 0; n < 10; ++n) stampHint(*source->getFrame(n), kDecombMagic, n == 6 ? 0 : kHintProgressive);
    DecimateSettings s;
    s.mode = 3;
    auto d = std::make_shared<Decimate>(source, s);
    std::vector<FramePtr> out;
    run(d, &out);
    ASSERT_EQ(out.size(), 8u);
    EXPECT_TRUE(testing_support::samePixels(*out[1], *source->getFrame(1))) << "film cycle: frame 2 dropped";
    EXPECT_TRUE(testing_support::samePixels(*out[2], *source->getFrame(3)));
    // Video cycle 5-9: output j sits at 5j/4.
    auto luma = [&](int f) { return firstLuma(*source->getFrame(f)); };
    EXPECT_EQ(firstLuma(*out[4]), luma(5));
    EXPECT_EQ(firstLuma(*out[5]), (3 * luma(6) + luma(7) + 2) / 4);
    EXPECT_EQ(firstLuma(*out[6]), (2 * luma(7) + 2 * luma(8) + 2) / 4);
    EXPECT_EQ(firstLuma(*out[7]), (luma(8) + 3 * luma(9) + 2) / 4);
}

TEST(Decimate, RejectsBadArguments)
{
    auto clip = blockClip({0, 1, 2});
    auto expectError = [&](DecimateSettings s, ClipPtr c, const std::string& message) {
        try {
            Decimate d(c, s);
            ADD_FAILURE() << "no error: " << message;
        } catch (const AsifError& e) {
            EXPECT_EQ(std::string(e.what()), message);
        }
    };
    DecimateSettings s;
    s.cycle = 1;
    expectError(s, clip, "Decimate: cycle out of range (2-25)");
    s = {};
    s.mode = 3;
    s.cycle = 4;
    expectError(s, clip, "Decimate: mode=3 requires cycle=5");
    s = {};
    s.quality = 4;
    expectError(s, clip, "Decimate: quality out of range (0-3)");
    expectError({}, testing_support::numberedClip(3, 64, 64, CS_BGR32), "Decimate: input must be YV12 or YUY2");
}

// Block sizes are checked before they size the difference cells (a block of
// 1 or 0 made cells of width 0 and divided by it).
TEST(TDecimate, RejectsBlockSizesBeforeUsingThem)
{
    auto clip = blockClip({0, 1, 2});
    for (int blockx : {0, 1, 3, 4096}) {
        TDecimateSettings s;
        s.blockx = blockx;
        try {
            TDecimate d(clip, s);
            ADD_FAILURE() << "no error for blockx " << blockx;
        } catch (const AsifError& e) {
            EXPECT_EQ(std::string(e.what()), "TDecimate: blockx must be a power of 2 from 4 to 2048");
        }
    }
    TDecimateSettings s;
    s.blocky = 1;
    EXPECT_THROW(TDecimate(clip, s), AsifError);
}

TEST(TDecimate, OutputFileHoldsEveryInputFrameAndRoundTrips)
{
    std::vector<int> delta = {0, 40, 2, 50, 60, 70, 80, 1, 90, 50, 3, 20, 30};
    auto source = blockClip(delta);
    std::string path = scratchPath("tdec.txt");
    std::remove(path.c_str());
    TDecimateSettings s;
    s.mode = 1;
    s.output = path;
    auto t = std::make_shared<TDecimate>(source, s);
    // 13 frames, cycle 5: 4 + 4 + the partial cycle's 2 of 3.
    ASSERT_EQ(t->vi().num_frames, 10);
    for (int n = 0; n < t->vi().num_frames; ++n) t->getFrame(n);
    auto lines = readLines(path);
    ASSERT_EQ(lines.size(), 2u + 13u) << "complete once the last frame is out";
    EXPECT_EQ(lines[0].rfind("#TDecimate", 0), 0u);
    EXPECT_NE(lines[1].find("blockx = 32, blocky = 32, chroma = T"), std::string::npos) << lines[1];
    auto metrics = parseTDecimateOutput(path, 13);
    for (int f = 0; f < 13; ++f) {
        // One 32x32 block changes; every half-overlapping 32x32 window containing it holds delta * 1024.
        EXPECT_EQ(metrics[size_t(f)], f == 0 ? 0 : delta[size_t(f)] * 1024) << f;
        EXPECT_EQ(std::stoll(token(lines[size_t(2 + f)], 2)), f == 0 ? 0 : delta[size_t(f)] * 1024) << "scene";
    }
    EXPECT_THROW(parseTDecimateOutput(path, 12), std::runtime_error) << "no frame past the input's end";
}

// The differences of film matched by TFM (hint stamps and all) are the same
// whether they are measured while the frames are made in order, spread over
// the pool, or one frame at a time from the end; so are the drops.
TEST(TDecimate, MetricsDoNotDependOnHowTheWorkIsSpread)
{
    ClipPtr film = testing_support::loadRawYV12(testing_support::telecinedRawFixture("tff", 48, 160, 120), 160, 120,
                                                30000, 1001, IT_TFF);
    std::vector<int> all(size_t(film->vi().num_frames));
    std::iota(all.begin(), all.end(), 0);
    // TFM's output, kept in memory so that both runs see the same frames.
    ClipPtr matched = selectFrames(std::make_shared<TFM>(film, TfmSettings{}), all);
    const int frames = matched->vi().num_frames;

    const std::string path = scratchPath("tdec_spread.txt");
    std::remove(path.c_str());
    TDecimateSettings s;
    s.mode = 1;
    s.output = path;
    auto inOrder = std::make_shared<TDecimate>(matched, s);
    std::vector<std::vector<int>> keptInOrder;
    for (int n = 0; n < inOrder->vi().num_frames; ++n) inOrder->getFrame(n);
    for (int c = 0; c * 5 < frames; ++c) keptInOrder.push_back(inOrder->keptIn(c));
    const auto lines = readLines(path);
    ASSERT_EQ(lines.size(), 2u + size_t(frames));

    s.output.clear();
    TDecimate serial(matched, s);
    int nonZero = 0;
    for (int f = frames - 1; f >= 0; --f) {
        const TDecimate::Metrics m = serial.metricsOf(f);
        EXPECT_EQ(lines[size_t(2 + f)], std::to_string(f) + " " + std::to_string(m.difference) + " " + std::to_string(m.scene));
        nonZero += m.difference > 0;
    }
    EXPECT_GT(nonZero, frames / 2) << "moving film";
    for (int c = int(keptInOrder.size()) - 1; c >= 0; --c) EXPECT_EQ(serial.keptIn(c), keptInOrder[size_t(c)]) << c;
}

// Frames 1, 4, 5 and 6 repeat their predecessors exactly but carry other
// matches in their hint stamps: the stamp is not picture, so both decimators
// score them 0. (The changes lie in the lower blocks, away from the stamp.)
TEST(Decimation, HintStampsDoNotCountAsDifference)
{
    const std::vector<int> delta = {0, 0, 30, 50, 0, 0, 0, 40};
    const std::vector<uint32_t> words = {1, 4 | kTfmTopFieldKept, 2, 0, 1 | kTfmCombed, 2, 1, 2};
    for (int32_t type : {CS_YV12, CS_YUY2}) {
        SCOPED_TRACE(type == CS_YV12 ? "YV12" : "YUY2");
        auto stamped = std::make_shared<Stamped>(blockClip(delta, type), words);
        TDecimateSettings s;
        s.mode = 1;
        TDecimate t(stamped, s);
        Decimate d(stamped, {});
        for (int f = 0; f < 8; ++f) {
            EXPECT_EQ(t.metricsOf(f).difference, int64_t(delta[size_t(f)]) * 1024) << f;
            EXPECT_EQ(t.metricsOf(f).scene, int64_t(delta[size_t(f)]) * 1024) << f;
            if (delta[size_t(f)] == 0) EXPECT_EQ(d.metric(f), 0.0) << f;
            else EXPECT_GT(d.metric(f), 0.0) << f;
        }
    }
}

TEST(TDecimate, DropsByModeAndOverrides)
{
    // Windows of 2 x 2 cells of 16x16 luma plus chroma: dupThresh 1.1 % of 255 * 384 * 4 is 4308,
    // so a changed 32x32 block is a duplicate up to delta 4. Frame 7 is the lowest of cycle 1,
    // frames 9-11 the longest run of duplicates.
    std::vector<int> delta = {0, 40, 2, 50, 60, 70, 80, 1, 90, 3, 2, 4, 90, 80, 70};
    struct Case {
        int mode;
        std::string ovr;
        std::vector<int> dropped;
    };
    const Case cases[] = {
        {0, "", {2, 7, 10}},
        {1, "", {2, 9, 10}},
        {0, "3 -\n6 -\n8 -\n11 +\n", {3, 6, 10}},
        {0, "10,14 +-\n", {2, 7, 11}},
    };
    for (const Case& c : cases) {
        TDecimateSettings s;
        s.mode = c.mode;
        if (!c.ovr.empty()) {
            s.ovr = scratchPath("tdec.ovr");
            std::ofstream(s.ovr) << c.ovr;
        }
        TDecimate t(blockClip(delta), s);
        for (int cycle = 0; cycle < 3; ++cycle) {
            const auto& kept = t.keptIn(cycle);
            ASSERT_EQ(kept.size(), 4u);
            for (int f = cycle * 5; f < cycle * 5 + 5; ++f) {
                bool isKept = std::find(kept.begin(), kept.end(), f) != kept.end();
                EXPECT_EQ(isKept, f != c.dropped[size_t(cycle)]) << "mode " << c.mode << " ovr " << c.ovr << " frame " << f;
            }
        }
    }
    TDecimateSettings bad;
    bad.mode = 2;
    EXPECT_THROW(TDecimate(blockClip(delta), bad), AsifError);
}
