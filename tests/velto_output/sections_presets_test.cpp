/*
 * Tests preset deletion and renaming, and the building of sections from first-pass log files. A
 * scripted prompt supplies the answers and records every question and error. Each case builds a
 * fresh Project with newProject, adds presets and sections, runs one operation, then compares
 * section starts, the name-sorted preset list and the prompt records. The last two tests run
 * ffmpeg to encode a short two-scene clip and feed its real logs back in, so they need ffmpeg on
 * the path.
 */
#include "fixtures.h"
#include "output_test_helpers.h"
#include "velto/core/errors.h"
#include "velto/core/preset_operations.h"
#include "velto/core/sections_from_log.h"

#include <gtest/gtest.h>

using namespace velto;
using namespace output_test;

namespace {

// Flattens the section list into start frames, in list order, so a whole section layout can be
// compared with one vector.
std::vector<int> sectionStarts(const Project& p)
{
    std::vector<int> starts;
    for (int i = 0; i < p.GetSectionCount(); ++i) starts.push_back(p.GetSection(i)->FStartFrame);
    return starts;
}

// Flattens the preset list into display names in list order, which is the name-sorted order of the
// list control.
std::vector<std::string> presetNames(const Project& p)
{
    std::vector<std::string> names;
    for (int i = 0; i < p.GetPresetCount(); ++i) names.push_back(p.Presets.Text(i));
    return names;
}

// ---- deleting and renaming presets ----

struct DeleteCase {
    std::string name;
    // Prepares the project so that "Mid" (id 2) is used by a section or by PostDecimate, or left
    // unused.
    std::function<void(Project&)> use;
    // Queued only for the two outcomes that ask the question; the refusal cases queue no answer.
    bool answerYes;
    PresetDeleteResult result;
    // Every text the prompt records for the call, in order: questions and error boxes alike.
    std::vector<std::string> messages;
};

// Five cases: Mid used by a section, Mid used as PostDecimate 2, the Default preset while no
// section uses it, a declined question and an accepted one. Only the last two reach the question.
TEST(DeletePreset, ThreeOutcomes)
{
    const std::string question = "Are you sure you want to delete the preset \"Mid\"?";
    const DeleteCase cases[] = {
        {"Mid", [](Project& p) { p.AddSection(5, 2, 0); }, false, PresetDeleteResult::InUse, {"Can't delete. Preset in use."}},
        {"Mid", [](Project& p) { p.PostDecimate = 2; }, false, PresetDeleteResult::InUse, {"Can't delete. Preset in use."}},
        {"Default", [](Project& p) { p.DeleteSection(0), p.AddSection(0, 1, 0); }, false, PresetDeleteResult::IsDefault,
         {"Can't delete the Default preset."}},
        {"Mid", [](Project&) {}, false, PresetDeleteResult::Declined, {question}},
        {"Mid", [](Project&) {}, true, PresetDeleteResult::Deleted, {question}},
    };
    for (const DeleteCase& c : cases) {
        vshared::ScriptedPrompt prompt;
        Project p;
        // A fresh project per case keeps one case's deletion from changing the next.
        newProject(p, 20, ProjectTypeFreezeAndSections);
        p.Prompt = &prompt;
        p.AddPreset("Another", 1, "a");
        p.AddPreset("Mid", 2, "m");
        p.AddPreset("Zed", 3, "z");
        c.use(p);
        // Queue the yes/no answer only where the question is expected.
        if (c.result == PresetDeleteResult::Declined || c.result == PresetDeleteResult::Deleted) {
            if (c.answerYes) prompt.answerYes();
            else prompt.answerNo();
        }
        // The list sorts as Another, Default, Mid, Zed, so Mid is index 2 and Default index 1; the
        // ASSERT guards that assumption before the call.
        const int index = c.name == "Mid" ? 2 : 1; // Another, Default, Mid, Zed
        ASSERT_EQ(p.Presets.Text(index), c.name);
        EXPECT_EQ(DeletePreset(p, index), c.result);
        std::vector<std::string> messages;
        for (const auto& record : prompt.records()) messages.push_back(record.text);
        EXPECT_EQ(messages, c.messages);
        if (c.result == PresetDeleteResult::Deleted) {
            EXPECT_EQ(presetNames(p), (std::vector<std::string>{"Another", "Default", "Zed"}));
            EXPECT_EQ(p.Presets.ItemIndex(), 1); // the entry before it
            // GetPreset looks up by id, not list index; id 2 belonged to Mid, so it must be gone.
            EXPECT_EQ(p.GetPreset(2), nullptr);
        } else {
            EXPECT_EQ(p.GetPresetCount(), 4);
        }
    }
}

// Aardvark sorts before Default, so it is index 0; deleting it leaves the selection on index 0,
// now Default.
TEST(DeletePreset, FirstEntrySelectsTheNewFirst)
{
    vshared::ScriptedPrompt prompt;
    Project p;
    newProject(p, 20, ProjectTypeFreezeAndSections);
    p.Prompt = &prompt;
    p.AddPreset("Aardvark", 1, "");
    prompt.answerYes();
    EXPECT_EQ(DeletePreset(p, 0), PresetDeleteResult::Deleted);
    EXPECT_EQ(p.Presets.ItemIndex(), 0);
    EXPECT_EQ(presetNames(p), std::vector<std::string>{"Default"});
}

// Preset id 2 ("Mid", chain "body") is used by the section at frame 10. An empty name and a name
// with a double quote are refused and change nothing. Accepted names move the preset to its sorted
// place, compared without regard to case, so "zulu" lands after "Default".
TEST(RenamePreset, RulesAndSortedPlace)
{
    struct Case {
        std::string name;
        bool renamed;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"", false, {"Bee", "Default", "Mid"}},
        {"say \"x\"", false, {"Bee", "Default", "Mid"}},
        {"Aaa", true, {"Aaa", "Bee", "Default"}},
        {"zulu", true, {"Bee", "Default", "zulu"}},
    };
    for (const Case& c : cases) {
        Project p;
        newProject(p, 20, ProjectTypeFreezeAndSections);
        p.AddPreset("Bee", 1, "");
        p.AddPreset("Mid", 2, "body");
        p.AddSection(10, 2, 0);
        EXPECT_EQ(RenamePreset(p, 2, c.name), c.renamed) << c.name;
        EXPECT_EQ(presetNames(p), c.names);
        // The renamed preset may move in the list, so its index is found again by id.
        const int index = p.PresetIndexOf(2);
        EXPECT_EQ(p.Presets.ItemIndex(), index); // the renamed preset stays selected
        EXPECT_EQ(p.GetPreset(2)->FChain, "body");
        // The section entry text is rebuilt with the new name; a refused rename keeps "Mid".
        EXPECT_EQ(p.Sections.Text(1), "#010 (00:00:00.334) " + p.Presets.Text(index));
    }
}

// A null text answer models a cancelled question: nothing changes and false is returned. The
// second call renames the only preset, Default, to "Base". The first record is the question text.
TEST(RenamePreset, CommandAsksWithTheCurrentName)
{
    vshared::ScriptedPrompt prompt;
    Project p;
    newProject(p, 20, ProjectTypeFreezeAndSections);
    p.Prompt = &prompt;
    prompt.answerText(std::nullopt);
    EXPECT_FALSE(RenamePresetCommand(p));
    prompt.answerText("Base");
    EXPECT_TRUE(RenamePresetCommand(p));
    EXPECT_EQ(presetNames(p), std::vector<std::string>{"Base"});
    EXPECT_EQ(prompt.records()[0].text, "Name:");
}

// ---- sections from first-pass logs ----

struct LogCase {
    // Label for failure messages; also picks the 720x576 size for the older statistics layout.
    std::string name;
    std::string text;
    int frames;
    // Whether SectionsFromFile returns true; on false the existing sections must stay.
    bool accepted;
    std::vector<int> starts;
};

// Covers a plain list of frame numbers, a frame-type log with one i/p letter per frame, and a
// statistics log with one "icount" per frame, in its current and older forms. A frame becomes a
// section start when its log entry marks it intra.
TEST(SectionsFromFile, TheThreeLayouts)
{
    // Builds one statistics line in which only the frame number and the icount vary. At 64x48 the
    // threshold is 0.85 of 12 blocks, 10.2, so frame 5 (icount 12) starts a section and frame 6
    // (icount 10) does not.
    auto statsLine = [](int frame, int icount) {
        return "in:" + std::to_string(frame) + " out:" + std::to_string(frame) +
               " type:1 q:2 itex:0 ptex:0 mv:0 misc:0 fcode:1 bcode:1 mc-var:0 var:0 icount:" + std::to_string(icount) +
               " skipcount:0 hbits:0;\n";
    };
    std::string stats, oldStats;
    for (int f = 0; f < 8; ++f) stats += statsLine(f, f == 5 ? 12 : f == 6 ? 10 : 0);
    // Older lines carry no tokens after icount, end with CR LF and keep the ";" on the icount
    // token. Only frame 2 reaches the 1620-block total.
    for (int f = 0; f < 4; ++f) oldStats += "in:0 out:0 type:1 q:2 itex:0 ptex:0 mv:0 misc:0 fcode:1 bcode:1 mc-var:0 var:0 icount:" +
                                           std::to_string(f == 2 ? 1620 : 3) + ";\r\n";
    std::string frameTypes = "# XviD 2pass stat file\n# Please do not modify this file\n\n";
    // A header of comment lines and a blank, then 400 frame lines; "i" at 0, 120 and 300 gives
    // those section starts.
    for (int f = 0; f < 400; ++f) frameTypes += (f == 0 || f == 120 || f == 300 ? "i" : "p") + std::string(" 2 10 1200 140 3100 80\n");
    const LogCase cases[] = {
        {"simple list", "simple section list\r\n100\r\n250\r\n", 400, true, {0, 100, 250}},
        {"simple list, comments, junk and out-of-range frames", "# made by hand\nsimple section list\n\n120\nabc\n999\n120\n", 400,
         true, {0, 120}},
        {"frame-type log", frameTypes, 400, true, {0, 120, 300}},
        // 64x48: 12 blocks; 0.85 of them is 10.2
        {"statistics log", stats, 8, true, {0, 5}},
        // The older layout ends the token with ";"; 1620 of 1620 blocks (720x576) is intra.
        {"older statistics log", oldStats, 4, true, {0, 2}},
        {"frame-type log longer than the clip", frameTypes, 390, false, {0, 33}},
    };
    for (const LogCase& c : cases) {
        TempDir dir;
        writeBytes(dir.file("log.txt"), c.text);
        vshared::ScriptedPrompt prompt;
        Project p;
        newProject(p, c.frames, ProjectTypeFreezeAndSections);
        p.Prompt = &prompt;
        // A second preset and a section at 33 that uses it; an accepted log must replace this
        // layout, so 33 is gone and every section ends up on preset 0.
        p.AddPreset("Other", 1, "");
        p.AddSection(33, 1, 0);
        // Only the older-layout case is sized 720x576, so its frame-block count is 1620.
        const bool older = c.name == "older statistics log";
        EXPECT_EQ(SectionsFromFile(p, dir.file("log.txt"), older ? 720 : 64, older ? 576 : 48), c.accepted) << c.name;
        EXPECT_EQ(sectionStarts(p), c.starts) << c.name;
        if (c.accepted) {
            for (int i = 0; i < p.GetSectionCount(); ++i) EXPECT_EQ(p.GetSection(i)->FPreset, 0);
            EXPECT_TRUE(prompt.errors().empty());
        } else {
            EXPECT_EQ(prompt.errors(), std::vector<std::string>{"Log file doesn't match the video."});
        }
    }
}

// With 50 frames, 59 lines are still accepted and 60 are not. The accepted log marks only its
// first line "i", so a single section at 0 results. The refused log keeps {0, 20}.
TEST(SectionsFromFile, MismatchBoundaryAndUnreadableCountsKeepTheSections)
{
    for (int lines : {59, 60}) {
        TempDir dir;
        std::string text;
        for (int i = 0; i < lines; ++i) text += i == 0 ? "i 1\n" : "p 1\n";
        writeBytes(dir.file("types.log"), text);
        vshared::ScriptedPrompt prompt;
        Project p;
        newProject(p, 50, ProjectTypeFreezeAndSections); // last frame 49: up to 59 lines are taken
        p.Prompt = &prompt;
        p.AddSection(20, 0, 0);
        EXPECT_EQ(SectionsFromFile(p, dir.file("types.log"), 64, 48), lines == 59);
        const std::vector<int> expected = lines == 59 ? std::vector<int>{0} : std::vector<int>{0, 20};
        EXPECT_EQ(sectionStarts(p), expected);
    }

    TempDir dir;
    // An icount token that is not an integer throws EConvertError with the offending text; the
    // sections are left as they were.
    writeBytes(dir.file("bad.stats"), "in:0 out:0 type:1 q:2 itex:0 ptex:0 mv:0 misc:0 fcode:1 bcode:1 mc-var:0 var:0 icount:x1;\n");
    Project p;
    newProject(p, 50, ProjectTypeFreezeAndSections);
    p.AddSection(20, 0, 0);
    try {
        SectionsFromFile(p, dir.file("bad.stats"), 64, 48);
        FAIL() << "no conversion error";
    } catch (const EConvertError& e) {
        EXPECT_STREQ(e.what(), "'x1' is not a valid integer value");
    }
    EXPECT_EQ(sectionStarts(p), (std::vector<int>{0, 20}));
    // A missing file throws too, again without touching the sections.
    EXPECT_THROW(SectionsFromFile(p, dir.file("missing.log"), 64, 48), Exception);
    EXPECT_EQ(sectionStarts(p), (std::vector<int>{0, 20}));
}

// Cancelling the file question returns false, keeps the sections, and the question carries the
// first-pass log filter text.
TEST(SectionsFromFile, CommandAsksForTheLog)
{
    vshared::ScriptedPrompt prompt;
    Project p;
    newProject(p, 50, ProjectTypeFreezeAndSections);
    p.Prompt = &prompt;
    p.AddSection(20, 0, 0);
    prompt.answerText(std::nullopt);
    EXPECT_FALSE(SectionsFromFileCommand(p, 64, 48));
    EXPECT_EQ(sectionStarts(p), (std::vector<int>{0, 20}));
    EXPECT_EQ(prompt.records()[0].text, FirstPassLogFilter);
}

// Real first-pass logs of a clip with a hard scene change at frame 25 (64x48,
// 25 fps, two one-second scenes, keyframe interval longer than the clip).
std::string encodeFirstPass(const TempDir& dir, const std::string& codec, const std::string& name)
{
    // Concatenates a one-second testsrc scene and a one-second mandelbrot scene at 64x48 and 25
    // fps, then runs pass 1 only. With a keyframe interval of 300, only the scene change at frame
    // 25 forces a second intra frame. ffmpeg names the pass log "<name>-0.log" for the first
    // stream.
    const std::string command =
        "cd '" + dir.path() + "' && ffmpeg -v error -y -f lavfi -i testsrc=size=64x48:rate=25:duration=1 " +
        "-f lavfi -i mandelbrot=size=64x48:rate=25,trim=duration=1 " +
        "-filter_complex '[0][1]concat=n=2:v=1,format=yuv420p' -c:v " + codec + " -g 300 -pass 1 -passlogfile " + name +
        " -f null - 2>&1";
    std::string output;
    // A non-zero exit fails the test but the path is still returned; the captured output is
    // printed on failure.
    EXPECT_EQ(testing_support::runCommand(command, &output), 0) << output;
    return dir.file(name + "-0.log");
}

// First reads the log directly: 50 non-empty lines, and those containing " type:1 " are the intra
// frames, expected at 0 and 25. SectionsFromFile must then put its sections on exactly those
// frames. At 25 fps, frame 25 gives FTime 1.0.
TEST(SectionsFromFile, RealFfmpegStatisticsLog)
{
    TempDir dir;
    const std::string log = encodeFirstPass(dir, "mpeg4", "stats");
    // The log's own intra frames, by their frame type.
    std::vector<int> intra;
    int frame = 0;
    const std::string text = vshared::readTextFile(log);
    for (std::string_view line : vshared::splitLines(text)) {
        if (line.empty()) continue;
        if (line.find(" type:1 ") != std::string_view::npos) intra.push_back(frame);
        ++frame;
    }
    ASSERT_EQ(frame, 50);
    ASSERT_EQ(intra, (std::vector<int>{0, 25}));

    Project p;
    newProject(p, 50, ProjectTypeFreezeAndSections, 25);
    ASSERT_TRUE(SectionsFromFile(p, log, 64, 48));
    EXPECT_EQ(sectionStarts(p), intra);
    EXPECT_DOUBLE_EQ(p.GetSection(1)->FTime, 1.0);
}

TEST(SectionsFromFile, RealXvidFrameTypeLog)
{
    TempDir dir;
    const std::string log = encodeFirstPass(dir, "libxvid", "xvid");
    Project p;
    newProject(p, 50, ProjectTypeFreezeAndSections, 25);
    ASSERT_TRUE(SectionsFromFile(p, log, 64, 48));
    EXPECT_EQ(sectionStarts(p), (std::vector<int>{0, 25}));
    // The section still starts at frame 25, but its time is 22 / 25 = 0.88 s.
    EXPECT_DOUBLE_EQ(p.GetSection(1)->FTime, 22 / 25.0); // frame-type logs date a section three frames early
}

} // namespace
