// The everyday picture filters, checked sample by sample.
#include "core/environment.h"
#include "core/error.h"
#include "test_clips.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace asif;
using testing_support::makeClip;

namespace {

// Every test clip runs at 24 frames per second and has 3 frames unless asked otherwise.
VideoInfo info(int width, int height, int32_t type, int frames = 3)
{
    VideoInfo vi{};
    vi.width = width;
    vi.height = height;
    vi.pixel_type = type;
    vi.num_frames = frames;
    vi.fps_numerator = 24;
    vi.fps_denominator = 1;
    return vi;
}

// A YV12 clip whose samples are given per plane index (0 luma, 1 U, 2 V).
ClipPtr yv12(int width, int height, const std::function<uint8_t(int n, int plane, int x, int y)>& fill, int frames = 3)
{
    return makeClip(info(width, height, CS_YV12, frames), fill);
}

// Planar clips map the plane index to its plane code; packed formats have one plane, so planeIndex
// is ignored and x counts bytes, not pixels.
int sample(const ClipPtr& c, int n, int planeIndex, int x, int y)
{
    FramePtr f = c->getFrame(n);
    const int p = isPlanar(c->vi()) ? Frame::planeCode(planeIndex) : 0;
    return f->read(p)[y * f->pitch(p) + x];
}

ClipPtr call(Environment& env, const std::string& name, std::vector<Argument> args)
{
    return env.call(name, args).asClip();
}

Argument arg(Value v) { return Argument{"", std::move(v)}; }
Argument named(const std::string& n, Value v) { return Argument{n, std::move(v)}; }

// Returns the message of a script error, or an empty string when the call succeeds; other
// exceptions are not caught.
std::string errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const AsifError& e) {
        return e.what();
    }
    return "";
}

} // namespace

TEST(Adjust, BlurAveragesNeighboursAndSharpenSteepensAnEdge)
{
    Environment env;
    // A vertical edge: luma 40 left of x 8, 200 from there; chroma flat.
    ClipPtr edge = yv12(16, 8, [](int, int p, int x, int) { return uint8_t(p ? 128 : x < 8 ? 40 : 200); });
    ClipPtr blurred = call(env, "Blur", {arg(edge), arg(1.58f)});
    // 1.58 is an even three-sample average, horizontally and (flat) vertically.
    EXPECT_EQ(sample(blurred, 0, 0, 7, 4), (40 + 40 + 200 + 1) / 3);
    // At x 8 the window covers 40, 200 and 200: (440 + 1) / 3 = 147.
    EXPECT_EQ(sample(blurred, 0, 0, 8, 4), (40 + 200 + 200 + 1) / 3);
    // x 2 lies well away from the edge, so its neighbours are all 40 and nothing changes.
    EXPECT_EQ(sample(blurred, 0, 0, 2, 4), 40);
    EXPECT_EQ(sample(blurred, 0, 1, 3, 2), 128);
    ClipPtr sharper = call(env, "Sharpen", {arg(edge), arg(1.0f)});
    // Sharpening overshoots on both sides of the edge: the dark side drops below 40 and the bright
    // side rises above 200.
    EXPECT_LT(sample(sharper, 0, 0, 7, 4), 40);
    EXPECT_GT(sample(sharper, 0, 0, 8, 4), 200);
    EXPECT_EQ(sample(sharper, 0, 0, 2, 4), 40);
    // amountV 0 leaves a horizontal edge alone.
    ClipPtr rows = yv12(16, 8, [](int, int p, int, int y) { return uint8_t(p ? 128 : y < 4 ? 40 : 200); });
    EXPECT_EQ(sample(call(env, "Blur", {arg(rows), arg(1.0f), arg(0.0f)}), 0, 0, 5, 3), 40);
    // A Blur amount of 2.0 is refused with a script error.
    EXPECT_NE(errorOf([&] { call(env, "Blur", {arg(edge), arg(2.0f)}); }), "");
}

TEST(Adjust, LevelsTweakAndColorYUVMapSamples)
{
    Environment env;
    // Luma equals x over 0..255; chroma planes are half as wide, so their x runs 0..127 and x %
    // 128 + 64 gives 64..191.
    ClipPtr ramp = yv12(256, 4, [](int, int p, int x, int) { return uint8_t(p ? x % 128 + 64 : x); });
    // Full-range levels without coring: 0..255 onto 16..235 is the linear studio squeeze.
    ClipPtr squeezed = call(env, "Levels", {arg(ramp), arg(0), arg(1.0f), arg(255), arg(16), arg(235), named("coring", false)});
    // x 100: 100 * 219 / 255 + 16 = 101.9, rounded to 102; x 0 gives 16 and x 255 gives 235.
    for (int x : {0, 100, 255}) EXPECT_EQ(sample(squeezed, 0, 0, x, 0), int(std::lround(x * 219.0 / 255 + 16)));
    // Gamma 2 brightens the middle.
    ClipPtr bright = call(env, "Levels", {arg(ramp), arg(0), arg(2.0f), arg(255), arg(0), arg(255), named("coring", false)});
    // x 64: sqrt(64 / 255) * 255 = 127.7, which rounds to 128.
    EXPECT_EQ(sample(bright, 0, 0, 64, 0), int(std::lround(std::sqrt(64 / 255.0) * 255)));

    ClipPtr tweaked = call(env, "Tweak", {arg(ramp), named("bright", 10.0f), named("cont", 1.5f), named("sat", 0.0f)});
    // Contrast scales around 16: (100 - 16) * 1.5 + 10 + 16 = 152.
    EXPECT_EQ(sample(tweaked, 0, 0, 100, 0), int(std::lround((100 - 16) * 1.5 + 10 + 16)));
    // x 250 would give (234 * 1.5) + 26 = 377, which is held at 235.
    EXPECT_EQ(sample(tweaked, 0, 0, 250, 0), 235) << "coring";
    EXPECT_EQ(sample(tweaked, 0, 1, 10, 0), 128) << "no saturation, no colour";
    // A hue turn of 180 degrees mirrors chroma around 128.
    ClipPtr turned = call(env, "Tweak", {arg(ramp), named("hue", 180.0f), named("coring", false)});
    // Chroma at x 10 is 74, so the turned sample is 182.
    EXPECT_EQ(sample(turned, 0, 1, 10, 0), 256 - sample(ramp, 0, 1, 10, 0));

    ClipPtr shifted = call(env, "ColorYUV", {arg(ramp), named("off_y", 20.0f), named("off_u", -8.0f), named("gain_v", 256.0f)});
    EXPECT_EQ(sample(shifted, 0, 0, 50, 0), 70);
    // U at x 10 is 74, so it becomes 66.
    EXPECT_EQ(sample(shifted, 0, 1, 10, 0), sample(ramp, 0, 1, 10, 0) - 8);
    // A gain of 256 doubles the sample; V at x 10 goes from 74 to 148, and the min covers the
    // clamp at 255.
    EXPECT_EQ(sample(shifted, 0, 2, 10, 0), std::min(255, 2 * sample(ramp, 0, 2, 10, 0)));
}

TEST(Adjust, FlipsAndBordersMovePixelsInEveryFormat)
{
    Environment env;
    for (int32_t type : {CS_YV12, CS_YUY2, CS_BGR32}) {
        SCOPED_TRACE(type);
        ClipPtr c = makeClip(info(8, 4, type), [](int, int p, int x, int y) { return uint8_t(p * 60 + y * 16 + x); });
        ClipPtr v = call(env, "FlipVertical", {arg(c)});
        EXPECT_EQ(sample(v, 0, 0, 3, 0), sample(c, 0, 0, 3, 3));
        ClipPtr h = call(env, "FlipHorizontal", {arg(c)});
        // For packed formats a single horizontal flip moves whole pixels, not bytes, so only the
        // double flip is compared byte by byte.
        ClipPtr back = call(env, "FlipHorizontal", {arg(h)});
        for (int x = 0; x < 8; ++x) EXPECT_EQ(sample(back, 0, 0, x, 1), sample(c, 0, 0, x, 1)) << x;
        // Left 2, top 2, right 4, bottom 0: width 8 + 2 + 4 = 14 and height 4 + 2 + 0 = 6.
        ClipPtr b = call(env, "AddBorders", {arg(c), arg(2), arg(2), arg(4), arg(0)});
        EXPECT_EQ(b->vi().width, 14);
        EXPECT_EQ(b->vi().height, 6);
    }
    // YV12: the picture's first luma row lands at (2, 2); black borders.
    ClipPtr c = yv12(8, 4, [](int, int p, int x, int y) { return uint8_t(p ? 90 : 100 + y * 8 + x); });
    ClipPtr b = call(env, "AddBorders", {arg(c), arg(2), arg(2), arg(4), arg(0)});
    EXPECT_EQ(sample(b, 0, 0, 2, 2), 100);
    EXPECT_EQ(sample(b, 0, 0, 0, 0), 16);
    EXPECT_EQ(sample(b, 0, 1, 0, 0), 128);
    // Chroma is half size, so chroma (1, 1) is the picture's first chroma sample, shifted by the
    // halved 2-pixel border.
    EXPECT_EQ(sample(b, 0, 1, 1, 1), 90);
    ClipPtr white = call(env, "AddBorders", {arg(c), arg(2), arg(0), arg(0), arg(0), named("color", 0xFFFFFF)});
    // White is written as studio-range luma 235, not 255.
    EXPECT_EQ(sample(white, 0, 0, 0, 0), 235);
    // YV12 luma mirrored.
    ClipPtr h = call(env, "FlipHorizontal", {arg(c)});
    EXPECT_EQ(sample(h, 0, 0, 0, 1), sample(c, 0, 0, 7, 1));
    // An odd left border on a YV12 clip is refused.
    EXPECT_NE(errorOf([&] { call(env, "AddBorders", {arg(c), arg(1), arg(0), arg(0), arg(0)}); }), "");
}

TEST(Adjust, MergeOverlayAndTemporalSoftenMixClips)
{
    Environment env;
    ClipPtr dark = yv12(16, 8, [](int, int p, int, int) { return uint8_t(p ? 100 : 40); });
    ClipPtr light = yv12(16, 8, [](int, int p, int, int) { return uint8_t(p ? 160 : 200); });
    ClipPtr half = call(env, "Merge", {arg(dark), arg(light)});
    EXPECT_EQ(sample(half, 0, 0, 3, 3), 120);
    EXPECT_EQ(sample(half, 0, 1, 3, 3), 130);
    ClipPtr luma = call(env, "MergeLuma", {arg(dark), arg(light)});
    // Full weight on the luma: the light clip's luma 200 with the dark clip's chroma 100.
    EXPECT_EQ(sample(luma, 0, 0, 3, 3), 200);
    EXPECT_EQ(sample(luma, 0, 1, 3, 3), 100);
    ClipPtr chroma = call(env, "MergeChroma", {arg(dark), arg(light), arg(0.25f)});
    EXPECT_EQ(sample(chroma, 0, 0, 3, 3), 40);
    // Chroma weight 0.25: 100 + 0.25 * (160 - 100) = 115 on V, while luma keeps the dark clip's
    // 40.
    EXPECT_EQ(sample(chroma, 0, 2, 3, 3), 115);

    ClipPtr patch = yv12(4, 4, [](int, int p, int, int) { return uint8_t(p ? 160 : 200); });
    // The 4x4 patch at (4, 2) covers luma x 4..7 and y 2..5; half opacity gives (40 + 200) / 2 =
    // 120 inside it.
    ClipPtr over = call(env, "Overlay", {arg(dark), arg(patch), named("x", 4), named("y", 2), named("opacity", 0.5f)});
    EXPECT_EQ(sample(over, 0, 0, 3, 3), 40);
    EXPECT_EQ(sample(over, 0, 0, 4, 2), 120);
    EXPECT_EQ(sample(over, 0, 0, 7, 5), 120);
    EXPECT_EQ(sample(over, 0, 0, 8, 5), 40);
    // Chroma (2, 1) lies inside the patch's half-size chroma area: (100 + 160) / 2 = 130.
    EXPECT_EQ(sample(over, 0, 1, 2, 1), 130);

    // Frames 0..4 of luma 50, 52, 90, 54, 56: the outlier is left out of its neighbours' average.
    const int values[] = {50, 52, 90, 54, 56};
    ClipPtr steps = yv12(8, 4, [&](int n, int p, int, int) { return uint8_t(p ? 128 : values[n]); }, 5);
    // Radius 1 with thresholds 4: a neighbour more than 4 away is left out, so frame 2 (90) keeps
    // its value and frames 1 and 3 each average with only their close neighbour.
    ClipPtr soft = call(env, "TemporalSoften", {arg(steps), arg(1), arg(4), arg(4)});
    EXPECT_EQ(sample(soft, 1, 0, 2, 2), (50 + 52 + 1) / 2);
    EXPECT_EQ(sample(soft, 2, 0, 2, 2), 90);
    EXPECT_EQ(sample(soft, 3, 0, 2, 2), (54 + 56 + 1) / 2);
}

TEST(Adjust, ApplyRangeFiltersOnlyItsFramesAndTheTemplateExampleWorks)
{
    Environment env;
    ClipPtr edge = yv12(16, 8, [](int n, int p, int x, int) { return uint8_t(p ? 128 : x < 8 ? 40 + n : 200); }, 10);
    ClipPtr ranged = call(env, "ApplyRange", {arg(edge), arg(3), arg(5), arg("Blur"), arg(1.58f)});
    ASSERT_EQ(ranged->vi().num_frames, 10);
    for (int n = 0; n < 10; ++n) {
        const bool inRange = n >= 3 && n <= 5;
        // Frame 3 in range: (2 * 43 + 200 + 1) / 3 = 95.
        EXPECT_EQ(sample(ranged, n, 0, 7, 4), inRange ? (2 * (40 + n) + 200 + 1) / 3 : 40 + n) << n;
    }
    // The custom-list template's example, as the script generator writes it for a range.
    env.setVar("last", Value(edge));
    // ApplyRange here takes no clip argument, so it works on the variable last.
    ClipPtr script = env.eval("ApplyRange(0, 9, \"Blur\", 1.0)", "template").asClip();
    EXPECT_EQ(script->vi().num_frames, 10);
    // A start after the end is refused.
    EXPECT_NE(errorOf([&] { call(env, "ApplyRange", {arg(edge), arg(5), arg(3), arg("Blur"), arg(1.0f)}); }), "");
}
