// The postprocessor lines of generated scripts act exactly on the frames
// whose field hint says combed; hint handling of the single filters.
#include "deint_fixtures.h"
#include "fixtures.h"
#include "test_clips.h"

#include "core/environment.h"
#include "core/error.h"
#include "filters/hints.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <unistd.h>

using namespace asif;
using namespace deint_test;
using testing_support::samePixels;

namespace {

// One postprocessor line, evaluated as the interpreter would: `last` is the
// hinted clip and `preMatch` the clip before field matching.
struct Line {
    // Script text of the line. It is both the trace label and, in EvaluateAsWrittenInTheScript,
    // the statement appended to the script, so it must name the same filter and arguments that
    // eval calls.
    const char* text;
    // Builds the same filter through env.call, with last passed as the implicit clip.
    // ChangeExactlyTheFramesHintedCombed checks these lambdas while EvaluateAsWrittenInTheScript
    // checks the texts, against the same expectation.
    std::function<ClipPtr(Environment&, const Value& last, const ClipPtr& preMatch)> eval;
};

// Mirrors "TelecideHints(inner(...))": inner runs on the implicit last and its result becomes
// TelecideHints' second unnamed argument. Frames hinted combed are then taken from inner's output
// and the others stay as last.
ClipPtr wrapped(Environment& env, const Value& last, const char* inner, std::vector<Argument> args)
{
    Value alt = env.call(inner, args, &last);
    return env.call("TelecideHints", {{"", alt}}, &last).asClip();
}

std::vector<Line> postprocessorLines()
{
    // The factory captures blend by value. dthreshold=7 must stay equal to the number in the
    // matching texts.
    auto fieldDeinterlace = [](bool blend) {
        return [=](Environment& env, const Value& last, const ClipPtr&) {
            return env.call("FieldDeinterlace", {{"blend", Value(blend)}, {"dthreshold", Value(7)}}, &last).asClip();
        };
    };
    // Every kernel line shares one set of arguments, the same one spelled out in the two
    // KernelDeint texts.
    auto kernel = [](const char* name) {
        return [=](Environment& env, const Value& last, const ClipPtr&) {
            return env
                .call(name,
                      {{"order", Value(1)}, {"sharp", Value(true)}, {"twoway", Value(false)}, {"threshold", Value(10)}},
                      &last)
                .asClip();
        };
    };
    auto nnedi = [](const char* name) {
        return [=](Environment& env, const Value& last, const ClipPtr&) { return wrapped(env, last, name, {}); };
    };
    // Ten lines, each pairing a text with the call it stands for; changing one side alone makes
    // the two tests disagree.
    return {
        {"FieldDeinterlace(blend=true,dthreshold=7)", fieldDeinterlace(true)},
        {"FieldDeinterlace(blend=false,dthreshold=7)", fieldDeinterlace(false)},
        {"TelecideHints(sangnom(order=0,aa=48))",
         [](Environment& env, const Value& last, const ClipPtr&) {
             return wrapped(env, last, "sangnom", {{"order", Value(0)}, {"aa", Value(48)}});
         }},
        {"KernelDeint(order=1,sharp=true,twoway=false,threshold=10)", kernel("KernelDeint")},
        {"LeakKernelDeint(order=1,sharp=true,twoway=false,threshold=10)", kernel("LeakKernelDeint")},
        {"TDeint(clip2=VeltoPreMatchClip,hints=true,order=1,type=2,sharp=true)",
         [](Environment& env, const Value& last, const ClipPtr& preMatch) {
             // TDeint reads the hints itself (hints=true) and gets the pre-match clip as clip2,
             // the clip the script keeps in VeltoPreMatchClip.
             return env
                 .call("TDeint",
                       {{"clip2", Value(preMatch)}, {"hints", Value(true)}, {"order", Value(1)}, {"type", Value(2)},
                        {"sharp", Value(true)}},
                       &last)
                 .asClip();
         }},
        {"TelecideHints(NNEDI())", nnedi("NNEDI")},
        {"TelecideHints(NNEDI2())", nnedi("NNEDI2")},
        {"TelecideHints(NNEDI3())", nnedi("NNEDI3")},
        {"TelecideHints(EEDI3())", nnedi("EEDI3")},
    };
}

TEST(PostprocessorLines, ChangeExactlyTheFramesHintedCombed)
{
    // interlacedMaterial is asked for 6 frames with the same flag that quality_test passes as tff,
    // so each of the six marks below hints one frame.
    InterlacedMaterial m = interlacedMaterial(cameraLike("testsrc2"), true, 6);
    // One mark per frame: '-' means the field hint says clean and '+' says combed. Frames 1, 2 and
    // 4 are the combed ones here.
    const std::string marks = "-++-+-";
    // The hints ride on the interlaced pixels, so an untouched output frame compares equal to the
    // input frame.
    ClipPtr hinted = withHints(m.interlaced, marks);
    for (const Line& line : postprocessorLines()) {
        SCOPED_TRACE(line.text);
        Environment env;
        // The clip without hints stands in for the pre-match clip that TDeint takes as clip2.
        ClipPtr out = line.eval(env, Value(hinted), m.interlaced);
        // ASSERT rather than EXPECT, because the loop below indexes marks by frame number and must
        // not run past its six entries.
        ASSERT_EQ(out->vi().num_frames, hinted->vi().num_frames);
        for (int n = 0; n < out->vi().num_frames; ++n) {
            // A frame must come back pixel-identical exactly when its mark is '-'. A '+' frame
            // that a postprocessor leaves unchanged fails too, so each line must visibly alter
            // every combed frame of this material.
            bool same = samePixels(*out->getFrame(n), *hinted->getFrame(n));
            EXPECT_EQ(same, marks[size_t(n)] == '-') << "frame " << n;
        }
    }
}

// The same lines as script text, in the order of a generated script: the
// field-hint file marks frames "+" (postprocess) or "-".
TEST(PostprocessorLines, EvaluateAsWrittenInTheScript)
{
    // This pattern differs from the first test and makes the first frame combed, so a filter that
    // only works away from the clip start would be caught.
    InterlacedMaterial m = interlacedMaterial(cameraLike("testsrc2"), true, 6);
    const std::string marks = "+--++-";
    // The process id in the name keeps parallel test runs from sharing one hint file.
    const std::string hints = ::testing::TempDir() + "postprocess_" + std::to_string(getpid()) + ".fh.txt";
    {
        // The inner block closes the stream, so the file is complete before any script reads it.
        std::ofstream out(hints, std::ios::binary);
        // Writes one line "n,n,mark" per frame, a one-frame range, with CRLF endings.
        for (size_t n = 0; n < marks.size(); ++n) out << n << "," << n << "," << marks[n] << "\r\n";
    }
    // The script sets VeltoPreMatchClip before FieldHint, so that name holds the unhinted clip.
    // The path sits inside double quotes, so it must not contain one.
    const std::string matched = "source\nVeltoPreMatchClip = last\nFieldHint(ovr=\"" + hints + "\")\n";
    for (const Line& line : postprocessorLines()) {
        SCOPED_TRACE(line.text);
        Environment env;
        env.setVar("source", Value(m.interlaced));
        // The reference comes from the same script without a postprocessor, evaluated in the same
        // environment.
        ClipPtr hinted = env.eval(matched, "hinted.avs").asClip();
        // Appending the line makes it the last statement, whose value is the script's result.
        Value result = env.eval(matched + line.text + "\n", "test.avs");
        ASSERT_TRUE(result.isClip());
        ClipPtr out = result.asClip();
        ASSERT_EQ(out->vi().num_frames, hinted->vi().num_frames);
        for (int n = 0; n < out->vi().num_frames; ++n)
            EXPECT_EQ(samePixels(*out->getFrame(n), *hinted->getFrame(n)), marks[size_t(n)] == '-') << "frame " << n;
    }
    std::filesystem::remove(hints);
}

TEST(TelecideHints, PicksTheClipByHint)
{
    ClipPtr base = testing_support::numberedClip(3, 64, 16);
    // Three hint states: frame 0 clean ('-'), frame 1 combed ('+'), frame 2 unknown (' ').
    ClipPtr hinted = withHints(base, "-+ ");
    ClipPtr alt = testing_support::numberedClip(3, 64, 16);
    auto constant = [](uint8_t v) {
        return testing_support::makeClip(testing_support::videoInfo(64, 16, CS_YV12, 3),
                                         [v](int, int, int, int) { return v; });
    };
    // Each source clip gets its own constant luma, so one sample tells which clip a frame came
    // from.
    ClipPtr altClip = constant(200), clean = constant(50), unknown = constant(90);
    Environment env;
    ClipPtr out = env.call("TelecideHints", {{"", Value(hinted)}, {"", Value(altClip)}, {"cleanclip", Value(clean)},
                                             {"unknownclip", Value(unknown)}})
                      .asClip();
    // Frame 0 is clean, so it comes from cleanclip (50). Frame 1 is combed, so it comes from the
    // alternative (200). Frame 2 is unknown, so it comes from unknownclip (90).
    EXPECT_EQ(out->getFrame(0)->read(PLANAR_Y)[70], 50);
    EXPECT_EQ(out->getFrame(1)->read(PLANAR_Y)[70], 200);
    EXPECT_EQ(out->getFrame(2)->read(PLANAR_Y)[70], 90);
    // Defaults: the hinted clip itself.
    ClipPtr plain = env.call("TelecideHints", {{"", Value(hinted)}, {"", Value(altClip)}}).asClip();
    EXPECT_TRUE(samePixels(*plain->getFrame(0), *hinted->getFrame(0)));
    EXPECT_TRUE(samePixels(*plain->getFrame(2), *hinted->getFrame(2)));
    (void)alt;

    // One clip differs only in width (32 against 64) and the other only in colour space (YUY2
    // against YV12). Both must be refused with the same message.
    ClipPtr otherSize = testing_support::numberedClip(3, 32, 16);
    ClipPtr yuy2 = testing_support::numberedClip(3, 64, 16, CS_YUY2);
    for (const ClipPtr& wrong : {otherSize, yuy2}) {
        try {
            env.call("TelecideHints", {{"", Value(hinted)}, {"", Value(wrong)}});
            ADD_FAILURE() << "incompatible clip accepted";
        } catch (const AsifError& e) {
            EXPECT_STREQ(e.what(), "TelecideHints: incompatible clips");
        }
    }
}

// A progressive frame and a frame whose odd rows are inverted (combed).
ClipPtr progressiveAndCombed()
{
    // Two 64x32 YV12 frames with flat chroma of 128. Luma is a ramp of 40+3x+2y; for example x=20,
    // y=2 gives 104.
    return testing_support::makeClip(testing_support::videoInfo(64, 32, CS_YV12, 2), [](int n, int plane, int x, int y) {
        if (plane > 0) return uint8_t(128);
        int v = 40 + 3 * x + 2 * y;
        // Only frame 1 is combed: on its odd rows, columns 16 to 47 hold 255-v. For example x=20,
        // y=1 turns 102 into 153.
        return uint8_t(n == 1 && (y & 1) && x >= 16 && x < 48 ? 255 - v : v);
    });
}

TEST(FieldDeinterlace, DetectsOrForcesTheFramesItProcesses)
{
    ClipPtr clip = progressiveAndCombed();
    // Uses a per-process file name in the fixture directory.
    std::string ovr = (std::filesystem::path(testing_support::fixtureDir()) /
                       ("fd_ovr." + std::to_string(getpid()) + ".txt"))
                          .string();
    // The override forces frame 0 to "+" (process) and the range 1..1 to "-" (leave alone), the
    // opposite of what detection finds.
    std::ofstream(ovr) << "# forced\n0 +\n1,1 -\n";
    struct Case {
        const char* label;
        std::vector<Argument> args;
        bool processed[2];
    };
    // With the default full processing, both frames are processed. With full=false, only the
    // detected comb in frame 1 is processed. With the override file, that choice is reversed.
    const std::vector<Case> cases = {
        {"full", {}, {true, true}},
        {"detected", {{"full", Value(false)}}, {false, true}},
        {"override", {{"full", Value(false)}, {"ovr", Value(ovr)}}, {true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Environment env;
        std::vector<Argument> args = c.args;
        // The clip goes in as the first unnamed argument, ahead of each case's named ones.
        args.insert(args.begin(), Argument{"", Value(clip)});
        ClipPtr out = env.call("FieldDeinterlace", args).asClip();
        for (int n = 0; n < 2; ++n) {
            // The progressive ramp has no comb: processing it changes nothing, so look at frame 1
            // for "processed" and at pointer identity for frame 0.
            FramePtr in = clip->getFrame(n), res = out->getFrame(n);
            // Frame 1 counts as processed when its pixels differ from the input. Frame 0 counts as
            // processed when a new frame object comes back, since it is a ramp.
            if (n == 1)
                EXPECT_EQ(!samePixels(*res, *in), c.processed[1]);
            else
                EXPECT_EQ(res != in, c.processed[0]);
        }
    }
    std::filesystem::remove(ovr);
}

TEST(FieldDeinterlace, BlendsOrInterpolatesOnlyMappedSamples)
{
    ClipPtr clip = progressiveAndCombed();
    FramePtr in = clip->getFrame(1);
    // Reads a luma byte through the plane pitch, so padding at the end of each row is never read
    // as a pixel.
    auto at = [](const Frame& f, int x, int y) { return int(f.read(PLANAR_Y)[y * f.pitch(PLANAR_Y) + x]); };
    for (bool blend : {true, false}) {
        Environment env;
        ClipPtr out = env.call("FieldDeinterlace", {{"", Value(clip)}, {"blend", Value(blend)}}).asClip();
        FramePtr res = out->getFrame(1);
        // Rows 1 to 30 are checked, so both vertical neighbours exist.
        for (int y = 1; y < 31; ++y) {
            // x=4 lies outside the inverted band, where a, c and b form a ramp: (-2)*(2) = -4
            // gives no mapping. x=20 lies inside it.
            for (int x : {4, 20}) {
                int a = at(*in, x, y - 1), c = at(*in, x, y), b = at(*in, x, y + 1);
                // A sample is mapped when it stands above or below both neighbours by a product
                // over 7. Interpolation touches odd rows only. For example at x=20, y=1: a=100,
                // c=153, b=104 gives (-53)*(-49) = 2597, so the sample is mapped.
                bool mapped = (a - c) * (b - c) > 7 && (blend || (y & 1));
                // For that sample, blending gives (100+306+104+2)/4 = 128 and interpolation gives
                // (100+104+1)/2 = 102. In blend mode, even rows inside the band are mapped too:
                // y=2 gives (153+208+149+2)/4 = 128.
                int expected = !mapped ? c : blend ? (a + 2 * c + b + 2) / 4 : (a + b + 1) / 2;
                ASSERT_EQ(at(*res, x, y), expected) << "blend " << blend << " x " << x << " y " << y;
            }
        }
    }
}

// Both kernel filters must throw when order is left out and when it is 2.
TEST(KernelDeint, RequiresTheOrder)
{
    Environment env;
    ClipPtr clip = testing_support::numberedClip(2, 64, 16);
    for (const char* name : {"KernelDeint", "LeakKernelDeint"}) {
        EXPECT_THROW(env.call(name, {{"", Value(clip)}}), AsifError);
        EXPECT_THROW(env.call(name, {{"", Value(clip)}, {"order", Value(2)}}), AsifError);
    }
}

} // namespace
