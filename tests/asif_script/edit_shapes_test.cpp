// Generated-script lines that cut, splice and freeze, checked frame by frame.
#include "core/environment.h"
#include "script_test_util.h"
#include "test_clips.h"

#include <gtest/gtest.h>

#include <numeric>

using namespace asif;
using script_test::errorOf;

namespace {

// Source frame numbers shown by a clip made from numberedClip (luma = n).
std::vector<int> frameNumbers(const ClipPtr& clip)
{
    // numberedClip paints luma with the source frame number, so the first Y sample of each output
    // frame names the source frame it came from.
    std::vector<int> numbers;
    for (int n = 0; n < clip->vi().num_frames; ++n) numbers.push_back(clip->getFrame(n)->read(PLANAR_Y)[0]);
    return numbers;
}

// Inclusive at both ends: range(20, 39) yields 20 values.
std::vector<int> range(int first, int last)
{
    std::vector<int> r(size_t(last - first + 1));
    std::iota(r.begin(), r.end(), first);
    return r;
}

std::vector<int> join(std::initializer_list<std::vector<int>> parts)
{
    std::vector<int> all;
    for (const auto& p : parts) all.insert(all.end(), p.begin(), p.end());
    return all;
}

// One script and the exact source-frame sequence it must deliver; title only labels the case.
struct ShapeCase {
    const char* title;
    std::string text;
    std::vector<int> frames;
};

// gtest prints this instead of the whole script when a parameterized case fails.
void PrintTo(const ShapeCase& c, std::ostream* os) { *os << c.title; }

class EditShapes : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(EditShapes, DeliverTheExpectedSourceFrames)
{
    Environment env;
    // Each case gets a fresh environment with a 40-frame, 16x8 numbered clip under the name the
    // generated scripts use.
    env.setVar("veltovideosource", Value(testing_support::numberedClip(40, 16, 8)));
    Value v = env.eval(GetParam().text, "Eval");
    ASSERT_TRUE(v.isClip());
    EXPECT_EQ(frameNumbers(v.asClip()), GetParam().frames);
}

INSTANTIATE_TEST_SUITE_P(
    Generated, EditShapes,
    ::testing::Values(
        ShapeCase{"cut line", "veltovideosource\nTrim(0,9)++Trim(20,0)", join({range(0, 9), range(20, 39)})},
        ShapeCase{"one-frame piece then the rest",
                  "veltovideosource\nPresetClip0=veltovideosource\nPresetClip1=veltovideosource.Trim(10,0)\n"
                  "PresetClip0.Trim(0,1).deleteframe(1)+PresetClip1.Trim(1,500)",
                  join({{0}, range(11, 39)})},
        ShapeCase{"freeze frames", "veltovideosource\nFreezeFrame(5,7,9)\nFreezeFrame(0,0,1)",
                  join({{1}, range(1, 4), {9, 9, 9}, range(8, 39)})},
        ShapeCase{"decimated clip spliced with full-rate ranges",
                  "veltovideosource\nDClip = Trim(0,39).assumefps(last.framerate)\n"
                  "DClip.Trim(0,15)+Trim(20,29)+DClip.Trim(24,39)",
                  join({range(0, 15), range(20, 29), range(24, 39)})},
        ShapeCase{"preset functions applied per section",
                  "\nfunction Preset0(clip c) {\n#Name: Default\nc\nreturn last\n}\n\n"
                  "function Preset1(clip c) {\n#Name: Slow\nc\nFreezeFrame(2,3,1)\nTrim(0,4)\nreturn last\n}\n\n"
                  "veltovideosource\nPresetClip0=Preset0()\nPresetClip1=Preset1()\n"
                  "PresetClip0.Trim(0,2)+PresetClip1.Trim(3,4)++PresetClip0.Trim(30,31)",
                  join({range(0, 2), {1, 4}, range(30, 31)})},
        ShapeCase{"continued cut line", "veltovideosource\nTrim(0,1) \\\n ++ Trim(5,6) \\\n ++ Trim(38,0)",
                  join({range(0, 1), range(5, 6), range(38, 39)})}));

TEST(EditShapes, FaultOfARealFilterInAPresetBody)
{
    Environment env;
    env.setVar("veltovideosource", Value(testing_support::numberedClip(10, 16, 8)));
    std::string text = "\nfunction Preset0(clip c) {\n#Name: Default\nc\nCrop(0,0,-16,0)\nreturn last\n}\n\n"
                       "veltovideosource\nPresetClip0=Preset0()\n";
    // Crop's right edge of -16 on a 16-wide clip leaves width 0; the error carries the row of the
    // Crop call.
    EXPECT_EQ(errorOf(env, text), "Crop: Destination width is 0 or less.\n(Eval, line 5)");
    // Taking away the leading blank row and the three fixed preset rows (header, name comment, c)
    // leaves 1, the first row the user wrote in the body.
    EXPECT_EQ(script_test::previewLine(errorOf(env, text)) - 1 - 3, 1);
}

TEST(EditShapes, AudioScriptShape)
{
    Environment env;
    // The two inputs differ in rate, and the result's 30000/1001 matches the second clip; the
    // splice keeps 10 plus 5 frames.
    Value v = env.eval("BlankClip(length=20, width=16, height=16, pixel_type=\"YV12\")\n"
                       "AudioDub(BlankClip(width=16, height=16, length=20, fps=30000, fps_denominator=1001), last)\n"
                       "DelayAudio(-0.12)\n"
                       "Trim(0,9)++Trim(15,0)",
                       "Eval");
    ASSERT_TRUE(v.isClip());
    const VideoInfo& vi = v.asClip()->vi();
    EXPECT_EQ(vi.num_frames, 15);
    EXPECT_EQ(vi.fps_numerator, 30000u);
    EXPECT_EQ(vi.fps_denominator, 1001u);
    EXPECT_GT(vi.audio_samples_per_second, 0);
}

} // namespace
