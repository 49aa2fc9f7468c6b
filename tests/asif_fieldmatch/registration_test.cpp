/*
 * Checks that the filters can be called by name through Environment with the argument names and
 * types the collector passes. It also checks that the show and display overlays draw only in the
 * top-left corner. Each test builds a small synthetic clip and compares what the filters report or
 * draw.
 */
#include "collector_parsers.h"
#include "debug_capture.h"
#include "pipeline.h"
#include "test_clips.h"

#include "core/environment.h"
#include "core/error.h"
#include "filters/hints.h"

#include <gtest/gtest.h>

#include <fstream>

using namespace asif;
using namespace fieldmatch_test;

// The collector's calls, by name and with its argument names and types.
TEST(Registration, CollectorCallsBindAndRun)
{
    Environment env;
    ClipPtr clip = testing_support::numberedClip(12, 64, 32, CS_YV12);
    // The call is expected to bind every one of these named arguments and return a clip.
    Value tele = env.call("Telecide", {{"", Value(clip)}, {"debug", Value(true)}, {"blend", Value(true)},
                                       {"show", Value(false)}, {"guide", Value(1)}, {"back", Value(0)},
                                       {"nt", Value(10)}, {"gthresh", Value(10)}, {"vthresh", Value(50)},
                                       {"bthresh", Value(50)}, {"dthresh", Value(7)}, {"chroma", Value(true)},
                                       {"y0", Value(0)}, {"y1", Value(0)}, {"post", Value(2)}});
    ASSERT_TRUE(tele.isClip());
    Value dec = env.call("Decimate", {{"", tele}, {"mode", Value(2)}, {"cycle", Value(5)}, {"debug", Value(true)}});
    ASSERT_TRUE(dec.isClip());
    // Decimate in mode 2 with cycle 5 is expected to turn the 12 input frames into 9.
    EXPECT_EQ(dec.asClip()->vi().num_frames, 9);

    std::string tfmOut = scratchPath("tfm.txt"), tdecOut = scratchPath("tdec.txt");
    Value tfm = env.call("TFM", {{"", Value(clip)}, {"order", Value(1)}, {"mode", Value(0)}, {"pp", Value(6)},
                                 {"field", Value(0)}, {"cthresh", Value(9)}, {"mi", Value(80)}, {"blockx", Value(16)},
                                 {"blocky", Value(16)}, {"mthresh", Value(0)}, {"y0", Value(0)}, {"y1", Value(0)},
                                 {"slow", Value(1)}, {"micmatching", Value(0)}, {"micout", Value(2)},
                                 {"metric", Value(0)}, {"chroma", Value(false)}, {"mchroma", Value(true)},
                                 {"display", Value(false)}, {"debug", Value(false)}, {"flags", Value(4)},
                                 {"d2v", Value("")}, {"output", Value(tfmOut)}});
    Value tdec = env.call("TDecimate", {{"", tfm}, {"mode", Value(1)}, {"cycle", Value(5)}, {"Output", Value(tdecOut)}});
    ASSERT_TRUE(tdec.isClip());
    // Every frame is requested before the two output files are parsed, and each file is expected
    // to list all 12 input frames.
    for (int n = 0; n < tdec.asClip()->vi().num_frames; ++n) tdec.asClip()->getFrame(n);
    EXPECT_EQ(parseTfmOutput(tfmOut, 12, true, 6).match.size(), 12u);
    EXPECT_EQ(parseTDecimateOutput(tdecOut, 12).size(), 12u);

    std::string fh = scratchPath("x.fh.txt");
    // Two hint lines make FieldHint output two frames, so the frame count follows the file rather
    // than the 12-frame clip.
    std::ofstream(fh) << "0,0,-\n1,0,+\n";
    Value hinted = env.call("FieldHint", {{"", Value(clip)}, {"ovr", Value(fh)}});
    EXPECT_EQ(hinted.asClip()->vi().num_frames, 2);
}

// show/display draw text in the top left corner and leave the hint readable.
TEST(Overlays, ShowDrawsTextAndKeepsTheHint)
{
    Environment env;
    // Six frames of a diagonal ramp of values 60 to 109 that shifts with the frame number.
    ClipPtr clip = testing_support::makeClip(testing_support::videoInfo(320, 96, CS_YV12, 6),
                                             [](int n, int, int x, int y) { return uint8_t(60 + (x + y + n) % 50); });
    struct Case {
        const char* function;
        const char* flag;
        bool hinted;
    };
    for (Case c : {Case{"Telecide", "show", true}, Case{"TFM", "display", true}, Case{"Decimate", "show", false},
                   Case{"TDecimate", "display", false}}) {
        ClipPtr plain = env.call(c.function, {{"", Value(clip)}}).asClip();
        ClipPtr shown = env.call(c.function, {{"", Value(clip)}, {c.flag, Value(true)}}).asClip();
        FramePtr a = plain->getFrame(2), b = shown->getFrame(2);
        int changed = 0;
        // At least 500 of the 160x40 top-left luma samples of frame 2 must change once the overlay
        // is on.
        for (int y = 0; y < 40; ++y)
            for (int x = 0; x < 160; ++x) changed += a->read(0)[y * a->pitch(0) + x] != b->read(0)[y * b->pitch(0) + x];
        EXPECT_GT(changed, 500) << c.function;
        int below = 0;
        // Row 90, below the text, must stay the same across its whole width.
        for (int x = 0; x < 320; ++x) below += a->read(0)[90 * a->pitch(0) + x] != b->read(0)[90 * b->pitch(0) + x];
        EXPECT_EQ(below, 0) << c.function << ": the text stays in its corner";
        // Telecide and TFM must still carry a readable hint under the text; the decimators are not
        // checked for one.
        if (c.hinted) {
            EXPECT_NE(hintVerdict(*b), HintVerdict::None) << c.function;
        }
    }
}
