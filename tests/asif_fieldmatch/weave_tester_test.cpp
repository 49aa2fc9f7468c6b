/*
 * Checks the weave tester on synthetic clips: each test builds a two-frame clip, configures a
 * tester from its video info and options, and measures a Weave that pairs two of its frames. The
 * first test reads mic, the count of combed samples in the worst window, across thresholds,
 * metrics and formats. The second splits the same measurement into two bands, merges the partial
 * results and finishes them, asking for one field's fit at a time.
 */
#include "filters/fieldmatch/weave_tester.h"
#include "test_clips.h"

#include <gtest/gtest.h>

using namespace asif;
using testing_support::makeClip;
using testing_support::videoInfo;

namespace {
// Frame 0 flat 100, frame 1 flat `other`; chroma 128.
ClipPtr twoFlatFrames(int width, int height, int other, int32_t type = CS_YV12)
{
    return makeClip(videoInfo(width, height, type, 2), [other, type](int n, int plane, int x, int) -> uint8_t {
        // In packed YUY2 every odd byte of a row is chroma, so odd x also gets 128 there and only
        // luma differs between the frames.
        bool chroma = plane > 0 || (type == CS_YUY2 && (x & 1));
        if (chroma) return 128;
        return uint8_t(n == 0 ? 100 : other);
    });
}
} // namespace

TEST(WeaveTester, CountsCombedSamplesOfTheWorstWindow)
{
    struct Case {
        int other;
        int cthresh;
        int metric;
        int32_t type;
        int expectedMic;
    };
    // 64x32 picture, 16x16 windows: an interior window holds 256 samples; the
    // first and last rows have no neighbour on one side and never count.
    const Case cases[] = {
        {200, 9, 0, CS_YV12, 256}, {200, 9, 1, CS_YV12, 256}, {105, 9, 0, CS_YV12, 0},
        {109, 9, 0, CS_YV12, 0},   {110, 9, 0, CS_YV12, 256}, {103, 1, 1, CS_YV12, 256},
        {101, 1, 1, CS_YV12, 0},   {100, -1, 0, CS_YV12, 256}, {200, 9, 0, CS_YUY2, 256},
    };
    for (const Case& c : cases) {
        auto clip = twoFlatFrames(64, 32, c.other, c.type);
        WeaveTester::Options o;
        o.cthresh = c.cthresh;
        o.metric = c.metric;
        WeaveTester tester(clip->vi(), o);
        auto f0 = clip->getFrame(0), f1 = clip->getFrame(1);
        EXPECT_EQ(tester.test(Weave{f0.get(), f1.get()}).mic, c.expectedMic)
            << "other " << c.other << " cthresh " << c.cthresh << " metric " << c.metric;
        // Weaving a frame with itself leaves flat luma, so nothing combs unless cthresh is
        // negative, where the whole window counts.
        EXPECT_EQ(tester.test(Weave{f0.get(), f0.get()}).mic, c.cthresh < 0 ? 256 : 0);
    }
}

TEST(WeaveTester, MeasuresTheFitOfOnlyTheFieldsAsked)
{
    // Two frames of different diagonal stripes: every weave of them fits badly in both fields and combs.
    auto clip = makeClip(videoInfo(96, 48, CS_YV12, 2), [](int n, int plane, int x, int y) -> uint8_t {
        // Chroma differs by 9 between the frames, and luma stripes run at slope n+2 with a 90
        // offset, so the two frames' lines never agree.
        return uint8_t(plane > 0 ? 128 + 9 * n : ((x + y * (n + 2)) * 37 + n * 90) % 256);
    });
    WeaveTester tester(clip->vi(), WeaveTester::Options{});
    auto f0 = clip->getFrame(0), f1 = clip->getFrame(1);
    const Weave weave{f0.get(), f1.get()};
    const WeaveTester::Result both = tester.test(weave);
    // Both fields must misfit for the zero checks below to prove that the unasked field was
    // skipped rather than merely clean.
    ASSERT_GT(both.deviation[0], 0);
    ASSERT_GT(both.deviation[1], 0);
    for (int field : {0, 1}) {
        WeaveTester::Fields fits{field == 0, field == 1};
        // Bands 0 and 1 of 2 are measured separately, merged into sum, and only then finished,
        // matching the single-call result.
        WeaveTester::Partial sum = tester.testBand(weave, 0, 2, fits);
        WeaveTester::merge(sum, tester.testBand(weave, 1, 2, fits));
        const WeaveTester::Result one = tester.finish(sum);
        EXPECT_EQ(one.mic, both.mic);
        EXPECT_EQ(one.deviation[size_t(field)], both.deviation[size_t(field)]) << field;
        EXPECT_EQ(one.fineDeviation[size_t(field)], both.fineDeviation[size_t(field)]) << field;
        // Restricting fits leaves mic untouched but zeroes both deviations of the other field.
        EXPECT_EQ(one.deviation[size_t(1 - field)], 0) << field;
        EXPECT_EQ(one.fineDeviation[size_t(1 - field)], 0) << field;
    }
}
