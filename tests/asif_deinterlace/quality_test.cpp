// Deinterlacers on true interlaced material: the kept field stays exact and
// the rebuilt one comes clearly closer to the progressive truth than line
// doubling; kernel and motion-adaptive ones leave a static scene untouched.
#include "deint_fixtures.h"
#include "test_clips.h"

#include "core/environment.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

using namespace asif;
using namespace deint_test;

namespace {

// Each entry builds a filter (make), tells which field the filter leaves as it is for a given
// field order (keepsTop), and sets the mean gain the rebuilt field must reach over line doubling.
struct Deinterlacer {
    const char* label;
    std::function<Value(Environment&, const ClipPtr&, bool tff)> make;
    std::function<bool(bool tff)> keepsTop;
    double minGainDb; // over line doubling
};

// args is taken by value, so putting the clip in front as the unnamed first argument leaves the
// caller's list as it is.
Value call(Environment& env, const char* name, const ClipPtr& clip, std::vector<Argument> args)
{
    args.insert(args.begin(), Argument{"", Value(clip)});
    return env.call(name, args);
}

// Order 1 for top field first and 0 for bottom field first, as these filters' order argument takes
// it.
int order(bool tff) { return tff ? 1 : 0; }
// Used as keepsTop by filters that follow the material's order: on TFF material they keep the top
// field.
bool sameAsOrder(bool tff) { return tff; }

std::vector<Deinterlacer> deinterlacers()
{
    // All kernel variants use threshold 10. Only sharp and twoway vary between them.
    auto kernel = [](const char* name, bool sharp, bool twoway) {
        return [=](Environment& env, const ClipPtr& c, bool tff) {
            return call(env, name, c,
                        {{"order", Value(order(tff))}, {"sharp", Value(sharp)}, {"twoway", Value(twoway)},
                         {"threshold", Value(10)}});
        };
    };
    auto tdeint = [](int type, bool sharp) {
        return [=](Environment& env, const ClipPtr& c, bool tff) {
            return call(env, "TDeint", c, {{"order", Value(order(tff))}, {"type", Value(type)}, {"sharp", Value(sharp)}});
        };
    };
    // These filters get no arguments and so ignore the field order they are given.
    auto noArgs = [](const char* name) {
        return [=](Environment& env, const ClipPtr& c, bool) { return call(env, name, c, {}); };
    };
    // The blend types of TDeint (4 and 5) need only a positive mean gain. Every other entry must
    // beat line doubling by more than 2 dB.
    return {
        {"KernelDeint", kernel("KernelDeint", false, false), sameAsOrder, 2.0},
        {"KernelDeint sharp", kernel("KernelDeint", true, false), sameAsOrder, 2.0},
        {"KernelDeint sharp twoway", kernel("KernelDeint", true, true), sameAsOrder, 2.0},
        {"LeakKernelDeint sharp", kernel("LeakKernelDeint", true, false), sameAsOrder, 2.0},
        {"TDeint cubic", tdeint(0, true), sameAsOrder, 2.0},
        {"TDeint ELA", tdeint(1, true), sameAsOrder, 2.0},
        {"TDeint kernel", tdeint(2, false), sameAsOrder, 2.0},
        {"TDeint sharp kernel", tdeint(2, true), sameAsOrder, 2.0},
        {"TDeint ELA-2", tdeint(3, true), sameAsOrder, 2.0},
        {"TDeint blend", tdeint(4, true), sameAsOrder, 0.0},
        {"TDeint bi-directional blend", tdeint(5, true), sameAsOrder, 0.0},
        {"SangNom order=1", [](Environment& env, const ClipPtr& c, bool) {
             // SangNom's kept field is fixed by its own order argument: order=1 keeps the top
             // field and order=0 keeps the bottom, whatever the material's order.
             return call(env, "SangNom", c, {{"order", Value(1)}, {"aa", Value(48)}});
         }, [](bool) { return true; }, 2.0},
        {"SangNom order=0", [](Environment& env, const ClipPtr& c, bool) {
             return call(env, "SangNom", c, {{"order", Value(0)}, {"aa", Value(48)}});
         }, [](bool) { return false; }, 2.0},
        {"NNEDI", noArgs("NNEDI"), sameAsOrder, 2.0},
        {"NNEDI2", noArgs("NNEDI2"), sameAsOrder, 2.0},
        {"NNEDI3", noArgs("NNEDI3"), sameAsOrder, 2.0},
        {"EEDI3", noArgs("EEDI3"), sameAsOrder, 2.0},
        {"FieldDeinterlace interpolate", [](Environment& env, const ClipPtr& c, bool) {
             // Interpolating FieldDeinterlace rewrites only odd rows, so the top field is kept on
             // both orders.
             return call(env, "FieldDeinterlace", c, {{"blend", Value(false)}, {"dthreshold", Value(7)}});
         }, [](bool) { return true; }, 2.0},
    };
}

struct Material {
    const char* source; // rendered camera-like
    bool tff;
};

class DeinterlacerQuality : public ::testing::TestWithParam<Material> {};

TEST_P(DeinterlacerQuality, KeepsOneFieldAndRebuildsTheOtherBetterThanLineDoubling)
{
    const Material& mat = GetParam();
    // Six frames of the material in the parameter's field order.
    InterlacedMaterial m = interlacedMaterial(cameraLike(mat.source), mat.tff, 6);
    for (const Deinterlacer& d : deinterlacers()) {
        SCOPED_TRACE(d.label);
        Environment env;
        ClipPtr out = d.make(env, m.interlaced, mat.tff).asClip();
        ASSERT_EQ(out->vi().num_frames, m.interlaced->vi().num_frames);
        const bool top = d.keepsTop(mat.tff);
        double gainSum = 0, psnrSum = 0;
        for (int k = 0; k < out->vi().num_frames; ++k) {
            FramePtr in = m.interlaced->getFrame(k);
            FramePtr result = out->getFrame(k);
            // The kept field must be bit-identical to the input's. Otherwise the PSNR below would
            // measure more than the rebuild.
            ASSERT_TRUE(sameField(*result, *in, top)) << "kept field changed in frame " << k;
            // truthFor picks, for frame k and the kept field, the progressive frame that the
            // rebuilt field is measured against.
            FramePtr truth = truthFor(m, k, top);
            // PSNR of the rebuilt field alone (!top); the kept field is never part of it.
            double psnr = fieldPsnr(*result, *truth, !top);
            psnrSum += psnr;
            // The gain is this frame's PSNR minus that of the same input with its kept field
            // line-doubled, both measured against the same truth.
            gainSum += psnr - fieldPsnr(*lineDoubled(*in, top), *truth, !top);
        }
        double n = out->vi().num_frames;
        // Reports mean PSNR and mean gain per filter and material. Only the gain is tested.
        std::printf("%-30s %-12s %s  PSNR %.2f dB, %+.2f dB over line doubling\n", d.label, mat.source,
                    mat.tff ? "TFF" : "BFF", psnrSum / n, gainSum / n);
        // For example, a filter averaging +2.5 dB over line doubling passes the 2.0 dB bar, and
        // one at +1.8 dB fails it.
        EXPECT_GT(gainSum / n, d.minGainDb);
    }
}

// Three materials: testsrc2 in both field orders and mandelbrot top field first.
INSTANTIATE_TEST_SUITE_P(Sources, DeinterlacerQuality,
                         ::testing::Values(Material{"testsrc2", true}, Material{"testsrc2", false},
                                           Material{"mandelbrot", true}));

} // namespace

namespace {

// Kernel and motion-adaptive deinterlacers weave what does not move: on a
// still scene every output frame equals its input.
TEST(DeinterlacerQuality, StaticSceneStaysUntouched)
{
    // Two frames are rendered; frame 1 becomes the still picture.
    InterlacedMaterial m = interlacedMaterial(cameraLike("testsrc2"), true, 2);
    FramePtr still = m.interlaced->getFrame(1);
    // Five references to one frame: no sample changes over time, so a motion-adaptive filter
    // should weave everywhere.
    ClipPtr scene = std::make_shared<testing_support::FrameListClip>(m.interlaced->vi(),
                                                                     std::vector<FramePtr>(5, still));
    struct Case {
        const char* name;
        std::vector<Argument> args;
    };
    // Covers both orders, sharp and twoway, two TDeint types, and TDeint mode=1.
    const std::vector<Case> cases = {
        {"KernelDeint", {{"order", Value(1)}}},
        {"KernelDeint", {{"order", Value(0)}, {"sharp", Value(true)}, {"twoway", Value(true)}}},
        {"LeakKernelDeint", {{"order", Value(1)}, {"sharp", Value(true)}}},
        {"TDeint", {{"order", Value(1)}, {"type", Value(2)}}},
        {"TDeint", {{"order", Value(0)}, {"type", Value(1)}}},
        {"TDeint", {{"mode", Value(1)}, {"type", Value(0)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Environment env;
        ClipPtr out = call(env, c.name, scene, c.args).asClip();
        // Loops over the output's own frame count, since mode=1 may give more frames than the five
        // input ones. Each of them must equal the still frame.
        for (int n = 0; n < out->vi().num_frames; ++n)
            EXPECT_TRUE(testing_support::samePixels(*out->getFrame(n), *still)) << "frame " << n;
    }
}

} // namespace

namespace {

// Double rate: output frames 2k and 2k+1 keep the first and the second field
// of input frame k, each compared with the progressive frame of its time.
TEST(DeinterlacerQuality, DoubleRateKeepsEachFieldInTurn)
{
    // Three bottom-field-first frames. The double-rate output has six, one per field time.
    InterlacedMaterial m = interlacedMaterial(cameraLike("testsrc2"), false, 3);
    struct Case {
        const char* name;
        std::vector<Argument> args;
    };
    // Each case asks its filter for double rate through that filter's own argument.
    const std::vector<Case> cases = {
        {"SangNom", {{"order", Value(2)}}},
        {"NNEDI3", {{"field", Value(-2)}}},
        {"TDeint", {{"mode", Value(1)}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Environment env;
        ClipPtr out = call(env, c.name, m.interlaced, c.args).asClip();
        ASSERT_EQ(out->vi().num_frames, 6);
        // The doubled rate shows in the numerator only; the denominator is not checked.
        EXPECT_EQ(out->vi().fps_numerator, 60u);
        for (int n = 0; n < 6; ++n) {
            // Even n keeps the bottom field, which comes first in time; odd n keeps the top.
            bool top = n % 2 == 1; // BFF: the bottom field first
            // Output frames 2k and 2k+1 both come from input frame k.
            FramePtr in = m.interlaced->getFrame(n / 2), res = out->getFrame(n);
            ASSERT_TRUE(sameField(*res, *in, top)) << "frame " << n;
            // The progressive clip has one frame per field time, so frame n is the truth for
            // output n.
            FramePtr truth = m.progressive->getFrame(n);
            // Every output frame's rebuilt field must beat line doubling of the same field by more
            // than 1 dB.
            EXPECT_GT(fieldPsnr(*res, *truth, !top), fieldPsnr(*lineDoubled(*in, top), *truth, !top) + 1.0)
                << "frame " << n;
        }
    }
}

} // namespace
