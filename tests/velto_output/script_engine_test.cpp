// Generated scripts evaluated by the engine: each delivers the frame count
// that the frame map predicts.
#include "common/asif_binding.h"
#include "output_test_helpers.h"
#include "velto/core/save_all_overrides.h"
#include "velto/core/script_generator.h"

#include <gtest/gtest.h>

#include <functional>

using namespace velto;
using namespace output_test;

namespace {

constexpr int Width = 64;
constexpr int Height = 48;

// Returns one CRLF-terminated line of script text for a YV12 blank clip of `frames` frames at
// 30000/1001. It is written as source.avs, and the generated script imports that file as its
// source.
std::string blankClipScript(int frames)
{
    return "BlankClip(length=" + std::to_string(frames) + ", width=" + std::to_string(Width) +
           ", height=" + std::to_string(Height) + ", pixel_type=\"YV12\", fps=30000, fps_denominator=1001)\r\n";
}

// Passes the whole text as the single argument of Eval and returns the resulting clip. Variables
// set in `env` earlier, such as veltovideosource, stay visible to the script.
IAsifClipPtr evaluate(TAsifScriptEnvironment& env, const std::string& text)
{
    env.CharArg(text);
    return env.InvokeWithClipResult("Eval");
}

// The project's cut source clip as the editor hands it to the preview.
void setVideoSource(TAsifScriptEnvironment& env, int frames)
{
    // The named arguments repeat blankClipScript's values, so the preview form starts from a clip
    // with the same size, format and rate as the imported source.
    env.IntArg(frames, "length");
    env.IntArg(Width, "width");
    env.IntArg(Height, "height");
    env.CharArg("YV12", "pixel_type");
    env.IntArg(30000, "fps");
    env.IntArg(1001, "fps_denominator");
    IAsifClipPtr clip = env.InvokeWithClipResult("BlankClip");
    // The preview form of the override list names this variable where the full form has its source
    // line and cut, so it must be set before that form is evaluated.
    env.SetVar("veltovideosource", AsifClipValue(clip));
}

// `sourceFrames` is the length before cuts. `setup` runs on the freshly built project to add
// presets, sections, ranges or settings.
struct EngineCase {
    std::string name;
    uint8_t type;
    int sourceFrames;
    TCutRanges cuts;
    std::function<void(Project&)> setup;
};

// Cut ranges are inclusive on both ends. For example, 1000 frames with cuts {0,99} and {500,599}
// lose 100 frames each and leave 800.
int framesAfterCuts(int sourceFrames, const TCutRanges& cuts)
{
    int frames = sourceFrames;
    for (const TCutRange& cut : cuts) frames -= cut.CutEnd - cut.CutStart + 1;
    return frames;
}

// Names the list after its placement number, so lists with different placements get different
// names. `processing` is a template whose %s and %e are filled from each range.
void addList(Project& p, uint8_t placement, const std::string& processing, std::vector<std::pair<int, int>> ranges)
{
    auto list = std::make_unique<TCustomList>("list " + std::to_string(placement));
    list->FOutputMethod = placement;
    list->FProcessing = processing;
    for (auto [start, end] : ranges) list->Add(start, end);
    p.AddCustomList(std::move(list));
}

// Builds the case's project with its source file in `dir`; evaluates the
// full script, its preview form and the small script.
void checkCase(const EngineCase& c, const TempDir& dir)
{
    // Every case runs through this one function, so the trace names the case in any failure.
    SCOPED_TRACE(c.name);
    // Rewritten for each case, so the shared directory always holds a source of the current case's
    // uncut length.
    writeBytes(dir.file("source.avs"), blankClipScript(c.sourceFrames));
    Project p;
    // The project gets the frame count after cuts, while FActualFramecount below keeps the uncut
    // length that the cut line's Trim pieces refer to.
    newProject(p, framesAfterCuts(c.sourceFrames, c.cuts), c.type);
    p.SourceFile = dir.file("source.avs");
    p.ProjectFileName = dir.file("source.avs.vpj");
    p.FActualFramecount = c.sourceFrames;
    p.FCuts = c.cuts;
    p.Resize = false; // until the engine has the resizers (see ResizedScript)
    c.setup(p);
    // Runs after `setup`, so the frame map includes the sections, ranges and marks that setup
    // added.
    p.UpdateFrameMap();
    ASSERT_TRUE(SaveAllOverrides(p, {})); // the override files the script reads

    TAsifScriptEnvironment env;
    const int predicted = PredictedOutputFrameCount(p);
    // The full script imports source.avs and applies the cuts itself, so its clip must end with
    // the predicted output count.
    EXPECT_EQ(evaluate(env, FullScriptText(p, {}))->GetVideoInfo().num_frames, predicted);
    // The preview form applies no cut, so its source clip already has the cut length,
    // p.FrameCount().
    setVideoSource(env, p.FrameCount());
    EXPECT_EQ(evaluate(env, JoinEntries(MakeOverrideList(p, nullptr, true)))->GetVideoInfo().num_frames, predicted);
    // The small script has no sections or decimation, so its clip keeps the project frame count
    // rather than the predicted output count.
    EXPECT_EQ(evaluate(env, SmallScriptText(p, {}))->GetVideoInfo().num_frames, p.FrameCount());
}

// Gives each placement both a preset and a custom list, and adds alternating sections, two freeze
// frames and a crop. Every frame number stays below 60, so the same setup fits the 60-frame cases
// and the 800 frames left in the cuts case.
void typeZeroProjectWithEverything(Project& p)
{
    p.AddPreset("Tff", 1, "AssumeTFF()");
    p.AddPreset("Freeze", 2, "AssumeBFF()\r\nFreezeFrame(0,1,2)");
    p.AddSection(10, 1, 0);
    p.AddSection(20, 2, 0);
    p.AddSection(30, 1, 0);
    p.PreTelecide = 1;
    p.PostTelecide = 2;
    p.PreDecimate = 1;
    p.PostDecimate = 2;
    p.PostResize = 1;
    p.AddFreezeFrame(3, 5, 2);
    p.AddFreezeFrame(40, 41, 45);
    p.CropLeft = p.CropRight = 8;
    p.CropTop = p.CropBottom = 2;
    addList(p, OutputPreTelecide, "FreezeFrame(%s,%e,%s)", {{1, 2}});
    addList(p, OutputPostTelecide, "FreezeFrame(%s,%e,%s)", {{4, 6}});
    addList(p, OutputPreDecimate, "FreezeFrame(%s,%e,%s)", {{7, 9}});
    addList(p, OutputPostDecimate, "FreezeFrame(%s,%e,%s)", {{10, 12}});
    addList(p, OutputPostResize, "FreezeFrame(%s,%e,%s)", {{13, 14}});
    addList(p, OutputExternalFile, "Tirm(%s,%e)", {{1, 2}}); // written to a file, never into the script
}

TEST(GeneratedScriptsInTheEngine, TypeZeroProjects)
{
    // The edge cases are a section starting at frame 1, which leaves frame 0 as a one-frame first
    // section; a section on frame 59, the last of 60; a cut starting at frame 1, which leaves
    // frame 0 as a one-frame piece; and a cut running to the last frame.
    const EngineCase cases[] = {
        {"single section", ProjectTypeFreezeAndSections, 60, {}, [](Project&) {}},
        {"presets, sections, freeze frames, crop, custom lists", ProjectTypeFreezeAndSections, 60, {},
         typeZeroProjectWithEverything},
        {"first section of frame 0 alone", ProjectTypeFreezeAndSections, 60, {},
         [](Project& p) {
             p.AddPreset("Tff", 1, "AssumeTFF()");
             p.AddSection(1, 1, 0);
         }},
        {"section on the last frame", ProjectTypeFreezeAndSections, 60, {},
         [](Project& p) {
             p.AddPreset("Tff", 1, "AssumeTFF()");
             p.AddSection(59, 1, 0);
         }},
        {"cuts", ProjectTypeFreezeAndSections, 1000, {{0, 99}, {500, 599}}, typeZeroProjectWithEverything},
        {"cut after frame 0", ProjectTypeFreezeAndSections, 300, {{1, 10}, {100, 120}}, [](Project&) {}},
        {"cuts at the end", ProjectTypeFreezeAndSections, 300, {{250, 299}}, [](Project&) {}},
    };
    // One directory serves all cases; checkCase overwrites source.avs and the override files each
    // time.
    TempDir dir;
    for (const EngineCase& c : cases) checkCase(c, dir);
}

// Type-1 scripts need the field-matching and decimation filters.
bool engineHasFieldMatching()
{
    // A fresh environment probes every filter a type-1 script can name; if any one is missing, the
    // test is skipped.
    TAsifScriptEnvironment env;
    for (const char* name : {"FieldHint", "FieldDeinterlace", "TelecideHints", "KernelDeint", "TDeint", "Decimate", "TDecimate"})
        if (!env.FunctionExists(name)) return false;
    return true;
}

TEST(GeneratedScriptsInTheEngine, TypeOneProjects)
{
    if (!engineHasFieldMatching()) GTEST_SKIP() << "waiting for FieldHint, the postprocessors and the decimation filters";
    // With the default cycle of 5, lengths 101 to 104 leave partial last cycles of 1 to 4 frames.
    // DecimateType 1 selects TDecimate, and PostProcessor 3 and 5 select KernelDeint and TDeint.
    const EngineCase cases[] = {
        {"decimation without ranges", ProjectTypeFieldMatching, 100, {}, [](Project&) {}},
        {"no-decimate ranges", ProjectTypeFieldMatching, 100, {},
         [](Project& p) {
             p.AddNoDecimate(20, 29);
             p.AddNoDecimate(50, 59);
         }},
        {"ranges at both ends, TDecimate, TDeint", ProjectTypeFieldMatching, 100, {},
         [](Project& p) {
             p.DecimateType = 1;
             p.PostProcessor = 5;
             p.PostThreshold = 2;
             p.AddNoDecimate(0, 9);
             p.AddNoDecimate(90, 99);
             p.Frames[12].Decimate = true;
         }},
        {"marks, matches, cuts and a kernel postprocessor", ProjectTypeFieldMatching, 120, {{0, 19}},
         [](Project& p) {
             p.PostProcessor = 3;
             p.Frames[7].Decimate = true;
             p.Frames[8].Match = MatchN;
             p.Frames[9].Match = MatchP;
             p.Frames[9].PostProcess = true;
             p.AddNoDecimate(40, 44);
         }},
        {"a lone frame after the last range", ProjectTypeFieldMatching, 101, {},
         [](Project& p) { p.AddNoDecimate(95, 99); }},
        {"two frames after the last range", ProjectTypeFieldMatching, 102, {},
         [](Project& p) { p.AddNoDecimate(95, 99); }},
        {"one decimated frame before the first range", ProjectTypeFieldMatching, 20, {},
         [](Project& p) {
             // A cycle of 2 makes frames 0–1 decimate to a single frame ahead of the range.
             p.Distance = 2;
             p.AddNoDecimate(2, 3);
         }},
        {"hundreds of no-decimate ranges, spliced in groups", ProjectTypeFieldMatching, 4000, {},
         [](Project& p) {
             // Starts at 10, 30, … 3990, giving 200 five-frame ranges.
             for (int start = 10; start + 5 < 4000; start += 20) p.AddNoDecimate(start, start + 4);
         }},
        {"a mark in the partial last cycle", ProjectTypeFieldMatching, 103, {},
         [](Project& p) { p.Frames[101].Decimate = true; }},
        {"a mark in the partial last cycle, TDecimate", ProjectTypeFieldMatching, 104, {},
         [](Project& p) {
             p.DecimateType = 1;
             p.Frames[102].Decimate = true;
         }},
        {"decimation off", ProjectTypeFieldMatching, 50, {},
         [](Project& p) {
             // Without decimation there is no Decimate or DClip line; PostProcessor 1 writes
             // FieldDeinterlace with blend=false.
             p.WithDecimation = false;
             p.PostProcessor = 1;
         }},
    };
    TempDir dir;
    for (const EngineCase& c : cases) checkCase(c, dir);
}

TEST(GeneratedScriptsInTheEngine, ResizedScript)
{
    // Both resizers must exist; otherwise the test is skipped.
    TAsifScriptEnvironment probe;
    if (!probe.FunctionExists("LanczosResize") || !probe.FunctionExists("BicubicResize"))
        GTEST_SKIP() << "waiting for the resizers";
    TempDir dir;
    // Values 0 to 6 cover every resizer choice, from Lanczos4Resize to GaussResize, each halving
    // the 64×48 source to 32×24.
    for (int resizer = 0; resizer < 7; ++resizer) {
        checkCase({"resizer " + std::to_string(resizer), ProjectTypeFreezeAndSections, 20, {},
                   [resizer](Project& p) {
                       p.Resize = true;
                       p.Resizer = resizer;
                       p.ResizeWidth = 32;
                       p.ResizeHeight = 24;
                   }},
                  dir);
    }
}

// No source file is needed, because the preview form starts from veltovideosource. The section
// that newProject creates uses preset 0 from frame 0, preset 1 replaces frames 40–59 with white,
// and frame 60 returns to preset 0.
TEST(GeneratedScriptsInTheEngine, SectionsGetTheirPresetsFrames)
{
    Project p;
    newProject(p, 100, ProjectTypeFreezeAndSections);
    p.Resize = false;
    p.AddPreset("White", 1, "BlankClip(last, color=$FFFFFF)");
    p.AddSection(40, 1, 0);
    p.AddSection(60, 0, 0);
    TAsifScriptEnvironment env;
    setVideoSource(env, 100);
    IAsifClipPtr clip = evaluate(env, JoinEntries(MakeOverrideList(p, nullptr, true)));
    ASSERT_EQ(clip->GetVideoInfo().num_frames, 100);
    // Reads the first luma byte of frame n. The blank source is black, near 16, and the white
    // preset is near 235, so the thresholds 50 and 200 separate them on both sides of each section
    // boundary.
    auto luma = [&](int n) { return int(clip->GetFrame(n)->GetReadPtr(PLANAR_Y)[0]); };
    EXPECT_LT(luma(0), 50);
    EXPECT_LT(luma(39), 50);
    EXPECT_GT(luma(40), 200);
    EXPECT_GT(luma(59), 200);
    EXPECT_LT(luma(60), 50);
}

TEST(GeneratedScriptsInTheEngine, ErrorInAPresetIsReportedWithItsBodyLine)
{
    Project p;
    newProject(p, 30, ProjectTypeFreezeAndSections);
    p.Resize = false;
    // Preset A's three-line body makes the engine's line numbers count more than one text line per
    // preset entry, so mapping an error back to its preset must count body lines.
    p.AddPreset("A multi", 1, "AssumeTFF()\r\nAssumeBFF()\r\nAssumeTFF()");
    p.AddPreset("B broken", 2, "AssumeTFF()\r\nTirm(0,10)");
    p.AddSection(10, 1, 0);
    p.AddSection(20, 2, 0);
    PresetFunctionList functions;
    // Fills `functions` with each preset function's line span, so PresetErrorText can map an
    // engine line to a preset.
    const std::string text = PreviewScriptText(p, &functions);
    // The preview text always ends with the RGB conversion; the 20 characters are CRLF, the
    // 16-character call and CRLF.
    EXPECT_EQ(text.substr(text.size() - 20), "\r\nconverttorgb32()\r\n");
    TAsifScriptEnvironment env;
    setVideoSource(env, 30);
    try {
        evaluate(env, text);
        FAIL() << "the script evaluated";
    } catch (const EInvokeFailed& e) {
        EXPECT_EQ(PresetErrorText(e.what(), functions),
                  "Error in the preset \"B broken\"\r\nLine: 2\r\n\r\n" + std::string(e.what()));
    }
}

} // namespace
