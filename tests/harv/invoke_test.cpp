/*
 * Checks the calls each plugin makes on a script environment. RecordingEnvironment records every
 * invoked function with its arguments as text and names each new clip by a running number. Tests
 * compare those calls for full and preview runs, and check what Invoke leaves on the plugin, such
 * as FFramecount or FLogPath. The last test runs the cutter on a real BlankClip and then reads its
 * project header.
 */
#include "harv/core/decimation_plugins.h"
#include "harv/core/field_matching_plugins.h"
#include "harv/core/source_shaping_plugins.h"

#include "recording_environment.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// Builds a fresh environment and clip for every call, so numbering restarts at clip1. The clip
// Invoke returns can be handed back through result.
std::vector<std::string> invoke(THarvPlugin& plugin, bool preview, int frames = 100, IAsifClipPtr* result = nullptr)
{
    RecordingEnvironment env;
    IAsifClipPtr clip = env.NewClip(frames); // clip1
    IAsifClipPtr out = plugin.Invoke(env, clip, preview);
    if (result) *result = out;
    return env.Calls;
}

} // namespace

TEST(PluginInvoke, TelecideArgumentsInOrder)
{
    TTelecide telecide("", true);
    // In a full run the AssumeTFF output, clip2, is what Telecide receives.
    EXPECT_EQ(invoke(telecide, false),
              (std::vector<std::string>{"AssumeTFF(clip1)",
                                        "Telecide(clip2, debug=true, blend=true, show=false, guide=0, back=0, nt=10, "
                                        "gthresh=10, vthresh=50, bthresh=50, dthresh=7, chroma=true, y0=0, y1=0, post=2, cadence=true)"}));
    EXPECT_EQ(telecide.FFramecount, 100);
    // Order 0 switches the field-order call to AssumeBFF, and a preview run turns debug off.
    telecide.Settings.order = 0;
    telecide.Settings.post = 0;
    const auto calls = invoke(telecide, true);
    EXPECT_EQ(calls[0], "AssumeBFF(clip1)");
    EXPECT_NE(calls[1].find("debug=false"), std::string::npos);
    EXPECT_NE(calls[1].find("post=1, cadence=true)"), std::string::npos);
}

TEST(PluginInvoke, TFMArgumentsAndOutputFile)
{
    TTFM tfm("", true);
    tfm.Settings.pp = 0;
    tfm.Settings.SetD2V("/v/a.d2v");
    // A full run passes the D2V path quoted and adds output= naming FLogPath.
    const auto calls = invoke(tfm, false);
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0], "TFM(clip1, order=1, mode=0, pp=1, field=0, cthresh=9, mi=80, blockx=16, blocky=16, mthresh=0, "
                        "y0=0, y1=0, slow=1, micmatching=0, micout=2, metric=0, chroma=false, mchroma=true, "
                        "display=false, debug=false, flags=4, d2v=\"/v/a.d2v\", output=\"" +
                            tfm.FLogPath + "\")");
    // Invoke creates the output file itself before TFM runs.
    EXPECT_TRUE(std::filesystem::exists(tfm.FLogPath));
    TTFM preview("", true);
    EXPECT_EQ(invoke(preview, true)[0].find("output="), std::string::npos);
    // A preview writes no log, so FLogPath stays empty.
    EXPECT_TRUE(preview.FLogPath.empty());
}

TEST(PluginInvoke, TFMWithTelecideStacksAndCropsBack)
{
    TTFMAndTelecide both("", true);
    IAsifClipPtr result;
    // TFM on clip1 gives clip2. Telecide on a field-order copy of clip1 gives clip4. The two are
    // stacked as clip5, and Crop on clip5 gives the returned clip.
    const auto calls = invoke(both, false, 100, &result);
    ASSERT_EQ(calls.size(), 5u);
    EXPECT_EQ(calls[0].substr(0, 10), "TFM(clip1,");
    EXPECT_EQ(calls[1], "AssumeTFF(clip1)");
    EXPECT_EQ(calls[2], "Telecide(clip3, post=1, debug=true, cadence=true)");
    EXPECT_EQ(calls[3], "StackVertical(clip2, clip4)");
    EXPECT_EQ(calls[4], "Crop(clip5, 0, 0, 0, 48)");
    EXPECT_EQ(invoke(both, true).size(), 1u); // preview: TFM only
}

TEST(PluginInvoke, DecimationAndSceneKinds)
{
    TDecimate decimate("", true);
    EXPECT_EQ(invoke(decimate, true), (std::vector<std::string>{"Decimate(clip1, mode=2, cycle=5, debug=true)"}));
    TTDecimate tdecimate("", true);
    auto calls = invoke(tdecimate, false);
    // A full TDecimate run adds Output= with FLogPath; the preview call leaves it off.
    EXPECT_EQ(calls, (std::vector<std::string>{"TDecimate(clip1, mode=1, cycle=5, Output=\"" + tdecimate.FLogPath + "\")"}));
    EXPECT_EQ(invoke(tdecimate, true), (std::vector<std::string>{"TDecimate(clip1, mode=1, cycle=5)"}));
    TSCXvid scxvid("", true);
    EXPECT_EQ(invoke(scxvid, true), std::vector<std::string>{}); // adds nothing to a preview chain
    calls = invoke(scxvid, false);
    EXPECT_EQ(calls, (std::vector<std::string>{"SCXvid(clip1, log=\"" + scxvid.FLogPath + "\")"}));
}

TEST(PluginInvoke, CropAndResize)
{
    TCrop crop("8,8,0,0", true);
    // Settings are Left, Right, Top, Bottom. Left 8 and Right 8 become Crop arguments 8, 0, -8, 0,
    // the right and bottom margins given as negatives.
    EXPECT_EQ(invoke(crop, false), (std::vector<std::string>{"Crop(clip1, 8, 0, -8, 0)"}));
    TResize resize("1280,720,Spline36", true);
    EXPECT_EQ(invoke(resize, true), (std::vector<std::string>{"Spline36Resize(clip1, 1280, 720)"}));
}

TEST(PluginInvoke, CutterPieces)
{
    struct Case {
        const char* cuts;
        int frames;
        std::vector<std::string> calls;
    };
    // Each cut removes its inclusive range. For 10,20,50,60 the kept pieces are 0..9, 21..49 and
    // 61 to the end, where an end of 0 means the last frame, and AlignedSplice joins them. A
    // single piece is returned without any splice.
    const Case cases[] = {
        {"", 100, {}},
        {"10,20,50,60", 100,
         {"Trim(clip1, 0, 9)", "Trim(clip1, 21, 49)", "Trim(clip1, 61, 0)", "AlignedSplice(clip2, clip3, clip4)"}},
        {"0,49", 100, {"Trim(clip1, 50, 0)"}},
        {"50,99", 100, {"Trim(clip1, 0, 49)"}},
        {"10,20,21,30", 100, {"Trim(clip1, 0, 9)", "Trim(clip1, 31, 0)", "AlignedSplice(clip2, clip3)"}}, // touching
        {"1,98", 100, {"Trim(clip1, 0, -1)", "Trim(clip1, 99, 0)", "AlignedSplice(clip2, clip3)"}},      // one frame at 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cuts);
        TCutter cutter(c.cuts, true);
        EXPECT_EQ(invoke(cutter, false, c.frames), c.calls);
        // Invoke records the input length in FFramecount whatever the cuts.
        EXPECT_EQ(cutter.FFramecount, c.frames);
    }
    TCutter all("0,99", true);
    // Cutting every frame fails with a plugin exception rather than producing an empty clip.
    try {
        invoke(all, false, 100);
        ADD_FAILURE() << "no error";
    } catch (const EHarvPluginException& e) {
        EXPECT_STREQ(e.what(), "Nothing left after cutting");
    }
    // The end of a cut is checked against the clip length, which only Invoke knows.
    TCutter beyond("90,120", true);
    try {
        invoke(beyond, false, 100);
        ADD_FAILURE() << "no error";
    } catch (const EHarvPluginException& e) {
        EXPECT_STREQ(e.what(), "the cut 90,120 goes beyond the last frame of the video (99)");
    }
}

TEST(PluginInvoke, CutterOnRealFramesAndItsHeader)
{
    TAsifScriptEnvironment env;
    env.IntArg(100, "length");
    env.IntArg(16, "width");
    env.IntArg(16, "height");
    env.CharArg("YV12", "pixel_type");
    IAsifClipPtr clip = env.InvokeWithClipResult("BlankClip");
    TCutter cutter("10,20,50,60", true);
    IAsifClipPtr cut = cutter.Invoke(env, clip, false);
    // Two cuts of 11 frames each leave 78 of the 100 frames.
    EXPECT_EQ(cut->GetVideoInfo().num_frames, 100 - 22);
    THarvProjectHeader header;
    TStrings out;
    // The cutter writes no section, but it records the source frame count and its cut list in the
    // header.
    cutter.ProcessLog({}, out, header);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(header.FrameCount, 100);
    EXPECT_EQ(header.CutList, "10,20,50,60");
}
