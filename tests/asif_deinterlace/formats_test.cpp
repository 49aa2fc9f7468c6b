// Pixel types: YV12 and YUY2 are deinterlaced, anything else is refused with
// a message naming the function.
#include "deint_fixtures.h"
#include "test_clips.h"

#include "core/environment.h"
#include "core/error.h"

#include <gtest/gtest.h>

using namespace asif;
using namespace deint_test;

namespace {

// A filter name and its named arguments; the clip is added at call time.
struct Call {
    const char* name;
    std::vector<Argument> args;
};

const std::vector<Call>& calls()
{
    // TDeint appears twice so that both its default call and type=1 go through each test.
    static const std::vector<Call> all = {
        {"FieldDeinterlace", {{"blend", Value(false)}}},
        {"KernelDeint", {{"order", Value(1)}}},
        {"LeakKernelDeint", {{"order", Value(1)}, {"sharp", Value(true)}}},
        {"TDeint", {{"order", Value(1)}}},
        {"TDeint", {{"order", Value(1)}, {"type", Value(1)}}},
        {"SangNom", {{"order", Value(1)}}},
        {"NNEDI", {}},
        {"NNEDI2", {}},
        {"NNEDI3", {}},
        {"EEDI3", {}},
    };
    return all;
}

Value apply(Environment& env, const Call& c, const ClipPtr& clip)
{
    std::vector<Argument> args = c.args;
    // The clip goes first, as the unnamed positional argument, ahead of the named ones.
    args.insert(args.begin(), Argument{"", Value(clip)});
    return env.call(c.name, args);
}

TEST(PixelTypes, YUY2IsDeinterlacedLikeYV12)
{
    // Three TFF frames: truth frame 2k holds the moment of the kept top field.
    InterlacedMaterial m = interlacedMaterial(cameraLike("testsrc2"), true, 3);
    ClipPtr input = toYUY2(m.interlaced);
    ClipPtr truth = toYUY2(m.progressive);
    for (const Call& c : calls()) {
        SCOPED_TRACE(c.name);
        Environment env;
        ClipPtr out = apply(env, c, input).asClip();
        ASSERT_EQ(out->vi().pixel_type, CS_YUY2);
        double gain = 0;
        for (int k = 0; k < 3; ++k) {
            FramePtr in = input->getFrame(k), res = out->getFrame(k), t = truth->getFrame(2 * k);
            // The top field, which is kept, must pass through byte for byte.
            ASSERT_TRUE(sameField(*res, *in, true)) << "frame " << k;
            // Gain is the PSNR of the rebuilt bottom field against truth 2k, minus that of plain
            // line doubling. It must average above 2 dB.
            gain += fieldPsnr(*res, *t, false) - fieldPsnr(*lineDoubled(*in, true), *t, false);
        }
        EXPECT_GT(gain / 3, 2.0);
    }
}

TEST(PixelTypes, RGBAndTooSmallPicturesAreRefused)
{
    // A 64×16 clip served as RGB32; every filter must refuse it with exactly this message.
    ClipPtr rgb = asRGB32(testing_support::numberedClip(3, 64, 16));
    std::vector<Call> all = calls();
    for (const Call& c : all) {
        Environment env;
        try {
            apply(env, c, rgb);
            ADD_FAILURE() << c.name << " accepted RGB32";
        } catch (const AsifError& e) {
            EXPECT_EQ(std::string(e.what()), std::string(c.name) + ": YV12 or YUY2 data only");
        }
    }
    // Two rows is under the stated minimum of four.
    ClipPtr flat = testing_support::numberedClip(3, 64, 2);
    for (const Call& c : all) {
        Environment env;
        try {
            apply(env, c, flat);
            ADD_FAILURE() << c.name << " accepted a picture of two rows";
        } catch (const AsifError& e) {
            EXPECT_EQ(std::string(e.what()), std::string(c.name) + ": height must be at least 4");
        }
    }
    Environment env;
    ClipPtr yv12 = testing_support::numberedClip(3, 64, 16);
    // An RGB clip in either argument position must make TelecideHints throw; only the error type
    // is checked.
    EXPECT_THROW(env.call("TelecideHints", {{"", Value(rgb)}, {"", Value(rgb)}}), AsifError);
    EXPECT_THROW(env.call("TelecideHints", {{"", Value(yv12)}, {"", Value(rgb)}}), AsifError);
}

} // namespace
