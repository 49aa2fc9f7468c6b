/*
 * Checks the script text the generator writes, without running an engine. Most checks build a
 * project with newProject and its setters, call MakeOverrideList and look entries up by prefix.
 * The full form starts with the source line and cut, while the preview form uses veltovideosource
 * and applies no cut. Separate checks cover the source, postprocessor, cut, small, audio and
 * prologue texts, CRLF line breaks, and mapping engine error lines back to preset bodies.
 */
#include "output_test_helpers.h"
#include "velto/core/errors.h"
#include "velto/core/script_generator.h"

#include <gtest/gtest.h>

using namespace velto;
using namespace output_test;

namespace {

// The entry of the script that starts with `prefix`, or "<none>".
std::string entryStartingWith(const TextEntries& entries, const std::string& prefix)
{
    for (const std::string& entry : entries)
        if (entry.rfind(prefix, 0) == 0) return entry;
    return "<none>";
}

int countEntriesStartingWith(const TextEntries& entries, const std::string& prefix)
{
    int count = 0;
    // Each match adds the bool as 1.
    for (const std::string& entry : entries) count += entry.rfind(prefix, 0) == 0;
    return count;
}

void addCustomList(Project& project, const std::string& name, uint8_t placement, const std::string& processing,
                   std::vector<std::pair<int, int>> ranges)
{
    auto list = std::make_unique<TCustomList>(name);
    list->FOutputMethod = placement;
    list->FProcessing = processing;
    for (auto [start, end] : ranges) list->Add(start, end);
    project.AddCustomList(std::move(list));
}

// Preset functions appear only for presets that are used: Default, Sharpen (by the section and
// PreDecimate) and Zed (by PostResize). "Unused" is left out, and Zed's empty body adds no entry.
TEST(FullScript, EveryStepInItsPlace)
{
    Project p;
    newProject(p, 100, ProjectTypeFieldMatching);
    p.AddPreset("Sharpen", 1, "Sharpen(0.3)\r\nBlur(0.1)");
    p.AddPreset("Unused", 2, "Blur(1)");
    p.AddPreset("Zed", 3, "");
    p.AddSection(50, 1, 50 / p.FFPS);
    p.SourceFile = "/v/Movie.D2V";
    p.ProjectFileName = "/p/movie.d2v.vpj";
    p.PreDecimate = 1;
    p.PostResize = 3;
    // AddFreezeFrame reports success as true, while AddNoDecimate reports it as 0.
    ASSERT_TRUE(p.AddFreezeFrame(10, 12, 9));
    ASSERT_EQ(p.AddNoDecimate(20, 29), 0);
    addCustomList(p, "CL", OutputPreTelecide, "Tweak(%s,%e)", {{5, 6}});
    // The range {40,-5} uses the count form: a negative end counts frames from the start.
    addCustomList(p, "PD", OutputPostDecimate, "Sub(%s,%e)", {{35, 39}, {40, -5}});
    p.CropLeft = p.CropRight = 8;
    p.Resizer = 2;
    p.PostProcessor = 5;
    p.PostThreshold = 2;

    // With cycle 5, source frames 0–19 become DClip 0–15. The range 20–29 adds 10 frames, and
    // DClip resumes at 30·4/5 = 24. The PostDecimate list is renumbered to match: source 35 is
    // output 26+4 = 30 and source 39 is 33, and 40 with 5 frames becomes 34 with 4 output frames.
    // The total is 16+10+56 = 82.
    const TextEntries expected = {
        "",
        "function Preset0(clip c) {",
        "#Name: Default",
        "c",
        "return last",
        "}",
        "",
        "function Preset1(clip c) {",
        "#Name: Sharpen",
        "c",
        "Sharpen(0.3)\r\nBlur(0.1)",
        "return last",
        "}",
        "",
        "function Preset3(clip c) {",
        "#Name: Zed",
        "c",
        "return last",
        "}",
        "",
        "DGDecode_Mpeg2Source(\"/v/Movie.D2V\")",
        "",
        "",
        "Tweak(5,6)",
        "",
        "VeltoPreMatchClip = last",
        "FieldHint(ovr=\"/p/movie.d2v.fh.txt\")",
        "TDeint(clip2=VeltoPreMatchClip,hints=true,order=1,type=2,sharp=true)",
        "",
        "",
        "PresetClip0=Preset0()",
        "PresetClip1=Preset1()",
        "",
        "PresetClip0.Trim(0,49)+PresetClip1.Trim(50,99)",
        "",
        "FreezeFrame(10,12,9)",
        "",
        "Preset1()",
        "",
        "",
        "DClip = Decimate(cycle=5,quality=3,ovr=\"/p/movie.d2v.dec.txt\").assumefps(last.framerate)",
        "DClip.Trim(0,15)+Trim(20,29)+DClip.Trim(24,0)",
        "",
        // After decimation the entries are output frames; the count form keeps
        // counting the output frames that show its source frames.
        "Sub(30,33)",
        "Sub(34,-4)",
        "",
        "Crop(8,0,-8,0)",
        "BicubicResize(640,480,0.333,0.333)",
        "",
        "Preset3()",
        "",
    };
    PresetFunctionList functions;
    EXPECT_EQ(MakeOverrideList(p, &functions, false), expected);
    ASSERT_EQ(functions.size(), 3u);
    EXPECT_EQ(functions[0].name, "Default");
    // firstLine is the 0-based text line of the function header, and endLine is one past its
    // closing brace, here the empty entry that follows it.
    EXPECT_EQ(functions[0].firstLine, 1);
    EXPECT_EQ(functions[0].endLine, 6);
    // The two-line body counts as two text lines.
    EXPECT_EQ(functions[1].firstLine, 7);
    EXPECT_EQ(functions[1].endLine, 14);
    EXPECT_EQ(functions[2].firstLine, 15);
    EXPECT_EQ(functions[2].endLine, 20);
    EXPECT_EQ(PredictedOutputFrameCount(p), 82);

    // The preview form: the source variable, no cut, the same rest.
    p.FCuts = {{0, 9}};
    p.FActualFramecount = 110;
    TextEntries preview = MakeOverrideList(p, nullptr, true);
    TextEntries full = MakeOverrideList(p, nullptr, false);
    EXPECT_EQ(full[20], "DGDecode_Mpeg2Source(\"/v/Movie.D2V\")");
    EXPECT_EQ(full[21], "Trim(10,0)");
    EXPECT_EQ(preview[20], "veltovideosource");
    EXPECT_EQ(preview[21], "");
    EXPECT_EQ(preview.size(), full.size() - 1);
}

TEST(FullScript, TypeZeroHasNoFieldMatchingOrDecimation)
{
    Project p;
    newProject(p, 40, ProjectTypeFreezeAndSections);
    p.AddPreset("Pre", 1, "x");
    p.PreTelecide = 1;
    p.AddFreezeFrame(3, 4, 2);
    p.Resize = false;
    p.CropTop = 2;
    // A no-decimate range appended straight to the list still produces no decimation in a type-0
    // project.
    p.NoDecimate.Append("NoDecimate(0,9,Freedecimate)", std::make_unique<TDecimateInfo>(0, 9));
    addCustomList(p, "PR", OutputPostResize, "Last(%s,%e)", {{12, 14}, {20, -3}});
    TextEntries entries = MakeOverrideList(p, nullptr, false);
    for (const char* absent : {"FieldHint", "FieldDeinterlace", "Decimate(", "DClip", "VeltoPreMatchClip", "LanczosResize"})
        EXPECT_EQ(entryStartingWith(entries, absent), "<none>") << absent;
    // The PreTelecide preset is still called once, even though type 0 writes no field hints.
    EXPECT_EQ(countEntriesStartingWith(entries, "Preset1()"), 1);
    EXPECT_EQ(entryStartingWith(entries, "FreezeFrame"), "FreezeFrame(3,4,2)");
    // Zero sides stay 0; only the right and bottom values would be written negated.
    EXPECT_EQ(entryStartingWith(entries, "Crop"), "Crop(0,2,0,0)");
    // Without decimation custom lines keep source numbers.
    EXPECT_EQ(entryStartingWith(entries, "Last"), "Last(12,14)");
    // With no PostResize preset, the PostResize list is the script's last entry, and its count
    // form keeps -3.
    EXPECT_EQ(entries.back(), "Last(20,-3)");
    EXPECT_EQ(PredictedOutputFrameCount(p), 40);
}

struct SpliceCase {
    int frames;
    std::vector<std::pair<int, int>> sections; // start, preset
    std::string splice;
};

TEST(FullScript, SectionSplice)
{
    // A one-frame first section is written as Trim(0,1).deleteframe(1), because Trim(0,0) would
    // mean the whole clip. Neighbouring sections with the same preset merge into one piece, as
    // with 0–59. A last-frame section is written as Trim(99,99).
    const SpliceCase cases[] = {
        {100, {{0, 0}}, "PresetClip0.Trim(0,99)"},
        {100, {{0, 0}, {1, 1}}, "PresetClip0.Trim(0,1).deleteframe(1)+PresetClip1.Trim(1,99)"},
        {100, {{0, 0}, {99, 1}}, "PresetClip0.Trim(0,98)+PresetClip1.Trim(99,99)"},
        {100, {{0, 0}, {30, 0}, {60, 1}}, "PresetClip0.Trim(0,59)+PresetClip1.Trim(60,99)"},
        {100, {{0, 1}, {1, 0}, {2, 1}}, "PresetClip1.Trim(0,1).deleteframe(1)+PresetClip0.Trim(1,1)+PresetClip1.Trim(2,99)"},
        {1, {{0, 0}}, "PresetClip0.Trim(0,0)"},
    };
    for (const SpliceCase& c : cases) {
        Project p;
        newProject(p, c.frames, ProjectTypeFreezeAndSections);
        p.AddPreset("One", 1, "");
        p.AddPreset("Two", 2, "");
        // Removes the section newProject starts with, so the case's list, which begins at frame 0,
        // becomes the whole section list.
        p.DeleteSection(0);
        for (auto [start, preset] : c.sections) p.AddSection(start, preset, 0);
        TextEntries entries = MakeOverrideList(p, nullptr, false);
        // The splice entry starts with the clip of the first section's preset.
        EXPECT_EQ(entryStartingWith(entries, "PresetClip" + std::to_string(c.sections[0].second) + ".Trim"), c.splice);
        // Only the presets the sections use get a function and a clip; "Two" is never used.
        EXPECT_EQ(countEntriesStartingWith(entries, "function Preset2("), 0);
        EXPECT_EQ(countEntriesStartingWith(entries, "PresetClip2="), 0);
        EXPECT_EQ(countEntriesStartingWith(entries, "function Preset0("), 1);
        EXPECT_EQ(countEntriesStartingWith(entries, "PresetClip0=Preset0()"), 1);
    }
}

struct DecimationCase {
    int distance;
    int frames;
    std::vector<std::pair<int, int>> ranges;
    std::string splice;
    int outputFrames;
};

TEST(FullScript, DecimationSpliceWithNoDecimateRanges)
{
    // Each range is kept whole, and DClip resumes at start·4/5 after it. For {0,9}, that is 10
    // frames plus DClip from 8: 10 + 72 = 82. Touching ranges merge, as 20–39 does. With cycle 2,
    // frames 0–1 become the single frame DClip.Trim(0,-1), and the total is 1+2+8 = 11.
    const DecimationCase cases[] = {
        {5, 100, {{20, 29}, {50, 59}}, "DClip.Trim(0,15)+Trim(20,29)+DClip.Trim(24,39)+Trim(50,59)+DClip.Trim(48,0)", 84},
        {5, 100, {{0, 9}}, "Trim(0,9)+DClip.Trim(8,0)", 82},
        {5, 100, {{90, 99}}, "DClip.Trim(0,71)+Trim(90,99)", 82},
        {5, 100, {{20, 29}, {30, 39}}, "DClip.Trim(0,15)+Trim(20,39)+DClip.Trim(32,0)", 84},
        {5, 100, {{0, 9}, {10, 19}, {40, 44}}, "Trim(0,19)+DClip.Trim(16,31)+Trim(40,44)+DClip.Trim(36,0)", 85},
        // The lone frame after the last range is dropped: no piece of the decimated clip is left for it.
        {5, 101, {{95, 99}}, "DClip.Trim(0,75)+Trim(95,99)", 81},
        {5, 102, {{95, 99}}, "DClip.Trim(0,75)+Trim(95,99)+DClip.Trim(80,0)", 82},
        // One decimated frame before the range must not become the whole clip.
        {2, 20, {{2, 3}}, "DClip.Trim(0,-1)+Trim(2,3)+DClip.Trim(2,0)", 11},
    };
    for (const DecimationCase& c : cases) {
        Project p;
        newProject(p, c.frames, ProjectTypeFieldMatching);
        p.Distance = c.distance;
        p.ProjectFileName = "/p/m.vpj";
        for (auto [start, end] : c.ranges) ASSERT_EQ(p.AddNoDecimate(start, end), 0) << start;
        TextEntries entries = MakeOverrideList(p, nullptr, false);
        EXPECT_EQ(entryStartingWith(entries, "DClip = "),
                  "DClip = Decimate(cycle=" + std::to_string(c.distance) +
                      ",quality=3,ovr=\"/p/m.dec.txt\").assumefps(last.framerate)");
        // Uses the splice's leading name, such as "DClip.Trim" or "Trim", as the lookup prefix.
        const std::string first = c.splice.substr(0, c.splice.find('('));
        EXPECT_EQ(entryStartingWith(entries, first + "("), c.splice);
        EXPECT_EQ(PredictedOutputFrameCount(p), c.outputFrames) << c.splice;
    }
}

TEST(FullScript, DecimationLineForEachFilterAndSetting)
{
    Project p;
    newProject(p, 50, ProjectTypeFieldMatching);
    p.ProjectFileName = "/p/m.vpj";
    EXPECT_EQ(entryStartingWith(MakeOverrideList(p, nullptr, false), "Decimate("),
              "Decimate(cycle=5,quality=3,ovr=\"/p/m.dec.txt\")");
    p.DecimateType = 1;
    p.Distance = 6;
    EXPECT_EQ(entryStartingWith(MakeOverrideList(p, nullptr, false), "TDecimate("),
              "TDecimate(mode=1,cycle=6,ovr=\"/p/m.dec.txt\")");
    p.AddNoDecimate(12, 17);
    // Once a no-decimate range exists, the decimated clip is assigned to DClip with its frame rate
    // reset, so the splice can mix it with undecimated Trim pieces.
    EXPECT_EQ(entryStartingWith(MakeOverrideList(p, nullptr, false), "DClip = "),
              "DClip = TDecimate(mode=1,cycle=6,ovr=\"/p/m.dec.txt\").assumefps(last.framerate)");
    p.WithDecimation = false;
    EXPECT_EQ(entryStartingWith(MakeOverrideList(p, nullptr, false), "DClip"), "<none>");
    EXPECT_EQ(entryStartingWith(MakeOverrideList(p, nullptr, false), "TDecimate"), "<none>");
}

struct CutCase {
    int actualFrames;
    TCutRanges cuts;
    std::string fullLine;
    std::string cutLine;
};

TEST(CutLine, PiecesBetweenTheCuts)
{
    // The full line ends its last piece with 0, meaning to the end, while the cut line names the
    // last frame. Pieces are joined with ++. A cut running to the end leaves 899 as the last frame
    // in both lines.
    const CutCase cases[] = {
        {1000, {}, "", ""},
        {1000, {{0, 99}}, "Trim(100,0)", "Trim(100,999)"},
        {1000, {{100, 199}, {500, 599}}, "Trim(0,99)++Trim(200,499)++Trim(600,0)", "Trim(0,99)++Trim(200,499)++Trim(600,999)"},
        {1000, {{900, 999}}, "Trim(0,899)", "Trim(0,899)"},
        // A piece of frame 0 alone stays one frame; touching cuts leave no piece between them.
        {1000, {{1, 10}}, "Trim(0,-1)++Trim(11,0)", "Trim(0,-1)++Trim(11,999)"},
        {1000, {{10, 20}, {21, 30}}, "Trim(0,9)++Trim(31,0)", "Trim(0,9)++Trim(31,999)"},
    };
    for (const CutCase& c : cases) {
        Project p;
        newProject(p, 10, ProjectTypeFreezeAndSections);
        p.SourceFile = "/v/a.avi";
        p.FActualFramecount = c.actualFrames;
        p.FCuts = c.cuts;
        TextEntries entries = MakeOverrideList(p, nullptr, false);
        // In a type-0 project the Default preset function fills entries 0–6, so the source line is
        // entry 7 and the cut is entry 8, which is empty when there are no cuts.
        ASSERT_EQ(entries[7], "AviSource(\"/v/a.avi\")");
        EXPECT_EQ(entries[8], c.fullLine);
        EXPECT_EQ(MakeCutLine(p), c.cutLine);
    }
}

TEST(CutLine, NothingLeftAfterCutting)
{
    Project p;
    newProject(p, 10, ProjectTypeFreezeAndSections);
    p.FActualFramecount = 1000;
    // The two cuts together cover all 1000 frames.
    p.FCuts = {{0, 499}, {500, 999}};
    try {
        MakeOverrideList(p, nullptr, false);
        FAIL() << "no failure";
    } catch (const Exception& e) {
        EXPECT_STREQ(e.what(), "Nothing left after cutting");
    }
    EXPECT_THROW(MakeCutLine(p), Exception);
    EXPECT_NO_THROW(MakeOverrideList(p, nullptr, true)); // the preview form applies no cut
}

TEST(SourceLine, FunctionByExtension)
{
    // Extensions match regardless of case, and .dgi or unknown extensions fall back to AviSource.
    // Only the file name part is searched for an extension, so "/v.d/noext" has none. A name
    // containing quotes is wrapped in triple quotes.
    const std::pair<std::string, std::string> cases[] = {
        {"/v/a.d2v", "DGDecode_Mpeg2Source(\"/v/a.d2v\")"},
        {"/v/a.D2V", "DGDecode_Mpeg2Source(\"/v/a.D2V\")"},
        {"/v/a.dga", "AVCSource(\"/v/a.dga\")"},
        {"/v/a.avs", "Import(\"/v/a.avs\")"},
        {"/v/a.dgi", "AviSource(\"/v/a.dgi\")"},
        {"/v/a.mkv", "AviSource(\"/v/a.mkv\")"},
        {"/v.d/noext", "AviSource(\"/v.d/noext\")"},
        {"/v/say \"hi\".avi", "AviSource(\"\"\"/v/say \"hi\".avi\"\"\")"},
    };
    for (const auto& [file, line] : cases) {
        Project p;
        p.SourceFile = file;
        EXPECT_EQ(SourceLine(p), line);
    }
}

TEST(PostProcessorLine, EveryChoice)
{
    // Order changes only sangnom, which inverts it, and the kernel and TDeint lines. PostThreshold
    // fills dthreshold, aa, threshold or TDeint's type.
    const char* expected[10][2] = {
        // order 1, order 0
        {"FieldDeinterlace(blend=true,dthreshold=7)", "FieldDeinterlace(blend=true,dthreshold=7)"},
        {"FieldDeinterlace(blend=false,dthreshold=7)", "FieldDeinterlace(blend=false,dthreshold=7)"},
        {"TelecideHints(sangnom(order=0,aa=7))", "TelecideHints(sangnom(order=1,aa=7))"},
        {"KernelDeint(order=1,sharp=true,twoway=false,threshold=7)", "KernelDeint(order=0,sharp=true,twoway=false,threshold=7)"},
        {"LeakKernelDeint(order=1,sharp=true,twoway=false,threshold=7)",
         "LeakKernelDeint(order=0,sharp=true,twoway=false,threshold=7)"},
        {"TDeint(clip2=VeltoPreMatchClip,hints=true,order=1,type=7,sharp=true)",
         "TDeint(clip2=VeltoPreMatchClip,hints=true,order=0,type=7,sharp=true)"},
        {"TelecideHints(NNEDI())", "TelecideHints(NNEDI())"},
        {"TelecideHints(NNEDI2())", "TelecideHints(NNEDI2())"},
        {"TelecideHints(NNEDI3())", "TelecideHints(NNEDI3())"},
        {"TelecideHints(EEDI3())", "TelecideHints(EEDI3())"},
    };
    Project p;
    p.PostThreshold = 7;
    for (int choice = 0; choice < 10; ++choice) {
        p.PostProcessor = choice;
        p.Order = 1;
        EXPECT_EQ(PostProcessorLine(p), expected[choice][0]);
        p.Order = 0;
        EXPECT_EQ(PostProcessorLine(p), expected[choice][1]);
    }
    p.PostProcessor = 4;
    p.SharpKernel = false;
    p.TwoWayKernel = true;
    EXPECT_EQ(PostProcessorLine(p), "LeakKernelDeint(order=0,sharp=false,twoway=true,threshold=7)");
}

TEST(FullScript, CropAndResizeLines)
{
    struct Case {
        int resizer;
        bool resize;
        bool crop;
        int left, top, right, bottom;
        std::string cropLine, resizeLine;
    };
    // Crop off suppresses even non-zero sides, and all-zero sides give no Crop line. Right and
    // bottom are written negated. Resize off gives no resize line; otherwise the default size is
    // 640×480.
    const Case cases[] = {
        {0, true, true, 0, 0, 0, 0, "<none>", "Lanczos4Resize(640,480)"},
        {1, true, true, 3, 0, 0, 0, "Crop(3,0,0,0)", "LanczosResize(640,480)"},
        {3, true, true, 0, 0, 2, 4, "Crop(0,0,-2,-4)", "BilinearResize(640,480)"},
        {4, true, false, 8, 8, 8, 8, "<none>", "Spline36Resize(640,480)"},
        {5, true, true, 0, 0, 0, 0, "<none>", "Spline16Resize(640,480)"},
        {6, true, true, 0, 0, 0, 0, "<none>", "GaussResize(640,480)"},
        {1, false, true, 0, 0, 0, 0, "<none>", "<none>"},
    };
    for (const Case& c : cases) {
        Project p;
        newProject(p, 10, ProjectTypeFreezeAndSections);
        p.Resizer = c.resizer;
        p.Resize = c.resize;
        p.Crop = c.crop;
        p.CropLeft = c.left, p.CropTop = c.top, p.CropRight = c.right, p.CropBottom = c.bottom;
        TextEntries entries = MakeOverrideList(p, nullptr, false);
        EXPECT_EQ(entryStartingWith(entries, "Crop("), c.cropLine);
        const std::string resizeLine = c.resizeLine == "<none>" ? "<none>" : c.resizeLine;
        std::string found = "<none>";
        // Keeps the last entry that contains "Resize(" anywhere, not only at its start.
        for (const std::string& e : entries)
            if (e.find("Resize(") != std::string::npos) found = e;
        EXPECT_EQ(found, resizeLine);
    }
    Project p;
    newProject(p, 10, ProjectTypeFreezeAndSections);
    p.Resizer = 2;
    p.ResizeWidth = 704;
    p.ResizeHeight = 396;
    p.BicubicB = 0.0f;
    p.BicubicC = 0.75f;
    // Bicubic's b and c are written with three decimals.
    EXPECT_EQ(entryStartingWith(MakeOverrideList(p, nullptr, false), "Bicubic"), "BicubicResize(704,396,0.000,0.750)");
}

TEST(FullScript, SpecialPresetsHaveFunctionsButNoClips)
{
    Project p;
    newProject(p, 10, ProjectTypeFieldMatching);
    p.AddPreset("A", 1, "a");
    p.AddPreset("B", 2, "b");
    p.PreTelecide = 1;
    p.PostTelecide = 2;
    p.PostDecimate = 1;
    TextEntries entries = MakeOverrideList(p, nullptr, false);
    // The functions are Preset0 plus the two special presets. Presets used only at special
    // placements get no PresetClip; Preset1 is called once for PreTelecide and once for
    // PostDecimate.
    EXPECT_EQ(countEntriesStartingWith(entries, "function Preset"), 3);
    EXPECT_EQ(countEntriesStartingWith(entries, "PresetClip1"), 0);
    EXPECT_EQ(countEntriesStartingWith(entries, "Preset1()"), 2);
    EXPECT_EQ(countEntriesStartingWith(entries, "Preset2()"), 1);
    // Post Telecide comes after the postprocessor, Pre Telecide before the field hints.
    auto position = [&](const std::string& prefix) {
        // Yields the index of the first matching entry, or the entry count if none matches.
        return std::find_if(entries.begin(), entries.end(), [&](const std::string& e) { return e.rfind(prefix, 0) == 0; }) -
               entries.begin();
    };
    EXPECT_LT(position("Preset1()"), position("FieldHint"));
    EXPECT_LT(position("FieldDeinterlace"), position("Preset2()"));
}

TEST(SmallScript, SourceCutFieldHintsPostprocessorAndFreezeFrames)
{
    Project p;
    newProject(p, 900, ProjectTypeFieldMatching);
    p.SourceFile = "/v/a.d2v";
    p.ProjectFileName = "/v/a.vpj";
    p.FActualFramecount = 1000;
    p.FCuts = {{0, 99}};
    p.AddFreezeFrame(5, 6, 4);
    p.AddPreset("Unused", 1, "x");
    p.PostProcessor = 5;
    p.PostThreshold = 1;
    // The small script holds only the source, the cut with its explicit last frame, field hints,
    // the postprocessor and freeze frames; presets are left out. TDeint needs the clip from before
    // matching, so VeltoPreMatchClip is captured before FieldHint.
    EXPECT_EQ(SmallScriptText(p, {}),
              crlfLines({"", "DGDecode_Mpeg2Source(\"/v/a.d2v\")", "Trim(100,999)", "", "VeltoPreMatchClip = last",
                         "FieldHint(ovr=\"/v/a.fh.txt\")",
                         "TDeint(clip2=VeltoPreMatchClip,hints=true,order=1,type=1,sharp=true)", "", "FreezeFrame(5,6,4)"}));
    p.PostProcessor = 6;
    // Postprocessor choice 6 adds no line to the small script.
    EXPECT_EQ(SmallScriptText(p, {}), crlfLines({"", "DGDecode_Mpeg2Source(\"/v/a.d2v\")", "Trim(100,999)", "",
                                                 "FieldHint(ovr=\"/v/a.fh.txt\")", "", "FreezeFrame(5,6,4)"}));
    p.OpenMode = ProjectTypeFreezeAndSections;
    p.FCuts.clear();
    // A type-0 project writes no field-hint lines but keeps their empty entries.
    EXPECT_EQ(SmallScriptText(p, {}), crlfLines({"", "DGDecode_Mpeg2Source(\"/v/a.d2v\")", "", "", "FreezeFrame(5,6,4)"}));
}

TEST(AudioScript, WavOrFFmpegSourceWithDelayAndCut)
{
    TempDir plugins;
    TAvisynthFilters list = {{"FFmpegSource", "ffms.so", ftNormal}, {"Unrelated", "other.so", ftNormal}};
    TAsifScriptEnvironment env;
    PluginContext context{plugins.path() + "/", &list, &env};

    Project p;
    newProject(p, 900, ProjectTypeFreezeAndSections);
    p.FActualFramecount = 1000;
    p.FCuts = {{0, 99}};
    p.FAudioFile = "/a/movie.WAV";
    p.FAudioDelay = -120;
    // The .WAV extension selects WavSource regardless of case. The dub clip has the uncut length
    // of 1000, so the cut Trim(100,999) works in source frames. A delay of -120 ms becomes
    // DelayAudio(-0.12) in seconds.
    EXPECT_EQ(AudioScriptText(p, context, 30000, 1001),
              crlfLines({"WavSource(\"/a/movie.WAV\")",
                         "AudioDub(BlankClip(width=16, height=16, length=1000, fps=30000, fps_denominator=1001), last)",
                         "DelayAudio(-0.12)", "", "Trim(100,999)"}));
    p.FAudioFile = "movie delay -120ms.ac3";
    p.FAudioDelay = 0;
    p.FCuts.clear();
    // Other files go through FFmpegSource, whose plugin is loaded from the directory named in the
    // filter list. A zero delay leaves an empty entry, even though the file name mentions a delay.
    EXPECT_EQ(AudioScriptText(p, context, 25, 1),
              crlfLines({"LoadPlugin(\"" + plugins.path() + "/ffms.so\")", "",
                         "FFmpegSource(\"movie delay -120ms.ac3\", vtrack=-2, atrack=-1)",
                         "AudioDub(BlankClip(width=16, height=16, length=1000, fps=25, fps_denominator=1), last)", "", ""}));
}

TEST(FullScriptText, PrologueNamesEveryFileTheScriptNeeds)
{
    TempDir plugins;
    writeBytes(plugins.file("helpers.avsi"), "function Helper(clip c) { return c.Sharpen(0.2) }\r\n");
    TAvisynthFilters list = {
        {"DGDecode_Mpeg2Source", "DGDecode.dll", ftNormal}, {"FieldHint", "FieldHint.dll", ftNormal},
        {"FieldDeinterlace", "Decomb.dll", ftNormal},         {"Decimate", "Decomb.dll", ftNormal},
        {"Helper", "helpers.avsi", ftImport},                 {"Sharpen", "sharp.dll", ftSTDCALL},
        {"TDeint", "TDeint.dll", ftNormal},
    };
    TAsifScriptEnvironment env;
    const std::string dir = plugins.path() + "/";
    PluginContext context{dir, &list, &env};

    Project p;
    newProject(p, 20, ProjectTypeFieldMatching);
    p.SourceFile = "/v/a.d2v";
    p.ProjectFileName = "/v/a.vpj";
    p.AddPreset("Uses helper", 1, "Helper()");
    p.PostResize = 1;
    const std::string text = FullScriptText(p, context);
    // Each file is loaded once, even Decomb.dll, which serves two functions. ftSTDCALL uses
    // load_stdcall_plugin and ftImport uses Import. sharp.dll is loaded because helpers.avsi calls
    // Sharpen, while TDeint.dll is never loaded because no TDeint line is written.
    const std::string head = crlfLines({"LoadPlugin(\"" + dir + "DGDecode.dll\")", "LoadPlugin(\"" + dir + "FieldHint.dll\")",
                                        "LoadPlugin(\"" + dir + "Decomb.dll\")", "load_stdcall_plugin(\"" + dir + "sharp.dll\")",
                                        "Import(\"" + dir + "helpers.avsi\")", "", "", "function Preset0(clip c) {"});
    EXPECT_EQ(text.substr(0, head.size()), head);
    EXPECT_EQ(text.find("TDeint.dll"), std::string::npos);
    EXPECT_EQ(text, [&] {
        TextEntries entries = MakeOverrideList(p, nullptr, false);
        // The prologue is built from the joined override list and placed before it.
        entries.insert(entries.begin(), ScriptPrologue(JoinEntries(entries), context));
        return JoinEntries(entries);
    }());
    // Without a plugin list the script starts with the prologue's empty line.
    EXPECT_EQ(FullScriptText(p, {}).substr(0, 7), "\r\n\r\nfun");
}

TEST(FullScriptText, LineBreaksOfPresetBodiesBecomeCrLf)
{
    Project p;
    newProject(p, 20, ProjectTypeFreezeAndSections);
    // A bare LF, a bare CR and a CRLF each count as one line break.
    p.Presets[0].FChain = "a\nb\rc\r\nd";
    const std::string text = FullScriptText(p, {});
    // The "c" before the body is the function's clip line.
    EXPECT_NE(text.find("\r\nc\r\na\r\nb\r\nc\r\nd\r\nreturn last\r\n"), std::string::npos);
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            EXPECT_EQ(text[i - 1], '\r') << i;
        } else if (text[i] == '\r') {
            EXPECT_EQ(text[i + 1], '\n') << i;
        }
    }
}

TEST(PresetErrorText, MapsTheEngineLineToThePresetBody)
{
    PresetFunctionList functions = {{"Default", 1, 6}, {"Broken", 7, 14}};
    const std::string prefix = "Failed to invoke \"Eval\"\r\nScript error: there is no function named \"Tirm\"\n";
    struct Case {
        std::string message;
        std::optional<std::string> text;
    };
    const Case cases[] = {
        {prefix + "(Eval, line 5)", "Error in the preset \"Default\"\r\nLine: 1\r\n\r\n" + prefix + "(Eval, line 5)"},
        {prefix + "(Eval, line 12, column 3)",
         "Error in the preset \"Broken\"\r\nLine: 2\r\n\r\n" + prefix + "(Eval, line 12, column 3)"},
        {prefix + "(Eval, line 30)", std::nullopt},
        {"Crop: Destination width is 0 or less.", std::nullopt},
        {"Failed \"a line 5\" here", std::nullopt},
        {prefix + "(Eval, line x)", std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(PresetErrorText(c.message, functions), c.text) << c.message;
}

} // namespace
