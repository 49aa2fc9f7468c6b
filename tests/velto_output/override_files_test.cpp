/*
 * Checks the text each override writer builds from a project and how the save functions report
 * failure. Format tests set up a project with newProject, mark some frames and compare the
 * generated text, often split into lines by splitCrlf. Writer tests attach a ScriptedPrompt to the
 * project so error boxes and file questions can be read back afterwards, and they write into a
 * TempDir so no file outlives the test. The save-all tests check which files appear next to the
 * project file for each project type and decimation setting, and which failures stop the run.
 */
#include "output_test_helpers.h"
#include "velto/core/errors.h"
#include "velto/core/override_files.h"
#include "velto/core/save_all_overrides.h"

#include <gtest/gtest.h>

using namespace velto;
using namespace output_test;
namespace fs = std::filesystem;

namespace {

// Cuts text at each CR LF. A trailing piece without CR LF fails the test and is dropped, so
// callers count only terminated lines. Empty text gives an empty vector.
std::vector<std::string> splitCrlf(const std::string& text)
{
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find("\r\n", start);
        EXPECT_NE(end, std::string::npos) << "every line ends with CR LF";
        if (end == std::string::npos) break;
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

// One field hint case: the project length, the single frame whose match and post-process mark are
// changed, the field order, and the line expected for that frame.
struct HintCase {
    int frames;
    int frame;
    int order;
    uint8_t match;
    bool postProcess;
    std::string line;
};

TEST(FieldHintFile, LinesFollowOrderAndMatchWithoutClamping)
{
    // With order 1 an n match puts frame+1 in the first column ("3,2") and a p match puts frame-1
    // in the second ("2,1"). Order 0 swaps the columns ("2,3" and "1,2"). Nothing is clamped, so
    // frame 0 with p gives -1 and the last frame with n gives the frame count.
    const HintCase cases[] = {
        {1, 0, 1, MatchN, false, "1,0,-"}, // the single frame's n points past the end
        {1, 0, 1, MatchN, true, "1,0,+"},
        {5, 2, 1, MatchN, false, "3,2,-"},
        {5, 2, 1, MatchC, false, "2,2,-"},
        {5, 2, 1, MatchP, true, "2,1,+"},
        {5, 2, 0, MatchN, false, "2,3,-"},
        {5, 2, 0, MatchP, false, "1,2,-"},
        {5, 0, 1, MatchP, false, "0,-1,-"},
        {5, 0, 0, MatchP, false, "-1,0,-"},
        {5, 4, 0, MatchN, false, "4,5,-"},
    };
    for (const HintCase& c : cases) {
        Project project;
        newProject(project, c.frames, ProjectTypeFieldMatching);
        project.Order = c.order;
        // Only this frame changes. Every other frame keeps the defaults from newProject, which the
        // loop below expects to print as "i,i,-".
        project.Frames[size_t(c.frame)].Match = c.match;
        project.Frames[size_t(c.frame)].PostProcess = c.postProcess;
        std::vector<std::string> lines = splitCrlf(FieldHintText(project));
        // One line per frame, whatever the marks.
        ASSERT_EQ(lines.size(), size_t(c.frames));
        EXPECT_EQ(lines[size_t(c.frame)], c.line) << "order " << c.order << " frame " << c.frame;
        for (int i = 0; i < c.frames; ++i) {
            if (i == c.frame) continue;
            EXPECT_EQ(lines[size_t(i)], std::to_string(i) + "," + std::to_string(i) + ",-");
        }
    }
}

TEST(DecimationOverrideFile, OneLinePerMarkInTheFilterForm)
{
    Project project;
    newProject(project, 12, ProjectTypeFieldMatching);
    // No decimation marks gives empty text. The marks are set in the order 8 then 3 but come out
    // ascending, so the writer walks the frames rather than the order in which marks were made.
    // DecimateType 0 writes bare numbers and 1 adds " -".
    EXPECT_EQ(DecimationOverrideText(project), "");
    project.Frames[8].Decimate = true;
    project.Frames[3].Decimate = true;
    project.DecimateType = 0;
    EXPECT_EQ(DecimationOverrideText(project), "3\r\n8\r\n");
    project.DecimateType = 1;
    EXPECT_EQ(DecimationOverrideText(project), "3 -\r\n8 -\r\n");
}

// fps and Distance set the assumed rate. Each range is restored to full rate and should become one
// line numbered in output frames.
struct TimecodeCase {
    double fps;
    int distance;
    std::vector<std::pair<int, int>> ranges;
    std::vector<std::string> lines;
};

TEST(TimecodeFile, RangesInOutputNumbering)
{
    const double ntsc = 30000.0 / 1001.0;
    // Fourth case traced: at 25 fps with distance 2 the assumed rate is 12.5. The 4 frames before
    // 4 give 2 output frames, so 4-5 becomes "2,3". The 4 decimated frames 6-9 add 2 more, so
    // 10-13 starts at 2+2+2=6 and becomes "6,9". With no ranges only the two header lines remain.
    const TimecodeCase cases[] = {
        {ntsc, 5, {{0, 9}, {25, 34}}, {"# timecode format v1", "Assume 23.976023976024", "0,9,29.97", "22,31,29.97"}},
        {30, 5, {}, {"# timecode format v1", "Assume 24"}},
        // A gap of 7 frames is one whole cycle: 4 output frames.
        {ntsc, 5, {{7, 9}}, {"# timecode format v1", "Assume 23.976023976024", "4,6,29.97"}},
        {25, 2, {{4, 5}, {10, 13}}, {"# timecode format v1", "Assume 12.5", "2,3,25.00", "6,9,25.00"}},
    };
    for (const TimecodeCase& c : cases) {
        Project project;
        newProject(project, 100, ProjectTypeFieldMatching, c.fps);
        project.Distance = c.distance;
        // Each pair marks source frames start..end as kept at full rate.
        for (auto [start, end] : c.ranges) project.RestoreNoDecimate(start, end);
        EXPECT_EQ(TimecodeText(project), crlfLines(c.lines));
    }
}

TEST(PostprocessOverrideFile, EveryFrameWithItsMark)
{
    Project project;
    newProject(project, 18, ProjectTypeFieldMatching);
    project.Frames[17].PostProcess = true;
    // Unlike the decimation file, every frame gets a line, marked "+" or "-".
    std::vector<std::string> lines = splitCrlf(PostprocessOverrideText(project));
    ASSERT_EQ(lines.size(), 18u);
    EXPECT_EQ(lines[0], "0 -");
    EXPECT_EQ(lines[16], "16 -");
    EXPECT_EQ(lines[17], "17 +");
}

TEST(CustomListFile, PlaceholdersInAnyCase)
{
    struct Case {
        std::string processing;
        std::string text;
    };
    // %s and %e are replaced in either case for each range, in range order. In "%S-%E %s" the
    // range (30,-5) gives "30--5 30". Text without placeholders is repeated once per range.
    const Case cases[] = {
        {"Trim(%s,%e)", "Trim(10,20)\r\nTrim(30,-5)\r\n"},
        {"%S-%E %s", "10-20 10\r\n30--5 30\r\n"},
        {"NoPlaceholder()", "NoPlaceholder()\r\nNoPlaceholder()\r\n"},
    };
    for (const Case& c : cases) {
        TCustomList list("L");
        list.FProcessing = c.processing;
        list.Add(10, 20);
        list.Add(30, -5); // count form: its negative end is written
        EXPECT_EQ(CustomListOutputText(list), c.text) << c.processing;
    }
}

TEST(OverrideWriters, WriteTheTextsAndReportFailuresWithTheirBoxes)
{
    TempDir dir;
    vshared::ScriptedPrompt prompt;
    Project project;
    newProject(project, 3, ProjectTypeFieldMatching);
    project.Prompt = &prompt;
    project.Frames[1].Decimate = true;

    // Each writer is first given a valid path so that its exact bytes can be compared.
    ASSERT_TRUE(SaveTOvr(project, dir.file("a.fh.txt")));
    EXPECT_EQ(readBytes(dir.file("a.fh.txt")), "0,0,-\r\n1,1,-\r\n2,2,-\r\n");
    ASSERT_TRUE(SaveDOvr(project, dir.file("a.dec.txt")));
    EXPECT_EQ(readBytes(dir.file("a.dec.txt")), "1\r\n");
    SaveVOvr(project, dir.file("a.vfr.txt"));
    EXPECT_EQ(readBytes(dir.file("a.vfr.txt")), "# timecode format v1\r\nAssume 23.976023976024\r\n");
    // No box has been shown for the successful writes.
    EXPECT_TRUE(prompt.errors().empty());

    const std::string missing = dir.file("no/such/folder/x.txt");
    // The parent folder does not exist, so opening fails. SaveTOvr and SaveDOvr return false after
    // a box, and SaveVOvr throws after a box. SavePostprocessOverride throws without adding one,
    // which is why only three messages are expected, in call order.
    EXPECT_FALSE(SaveTOvr(project, missing));
    EXPECT_FALSE(SaveDOvr(project, missing));
    EXPECT_THROW(SaveVOvr(project, missing), Exception);
    EXPECT_THROW(SavePostprocessOverride(project, missing), Exception);
    EXPECT_EQ(prompt.errors(), (std::vector<std::string>{"Error while saving matching file.",
                                                         "Error while saving decimation overrides",
                                                         "Error when saving the timecodes."}));
}

TEST(OverrideWriters, CustomListSaveRefusesOtherPlacementsAndMissingNames)
{
    TempDir dir;
    vshared::ScriptedPrompt prompt;
    Project project;
    newProject(project, 50, ProjectTypeFreezeAndSections);
    project.Prompt = &prompt;
    TCustomList list("L");
    list.FProcessing = "x(%s)";
    list.Add(4, 5);

    list.FOutputMethod = OutputPostResize;
    list.FOutput = dir.file("l.txt");
    // A list whose output method is not OutputExternalFile is refused even with a valid file name,
    // and an external-file list with an empty FOutput is refused as well. Each refusal returns
    // false with its own box.
    EXPECT_FALSE(SaveCustomList(project, list));
    list.FOutputMethod = OutputExternalFile;
    list.FOutput.clear();
    EXPECT_FALSE(SaveCustomList(project, list));
    EXPECT_EQ(prompt.errors(), (std::vector<std::string>{"Only custom lists of the file type may be explicitly saved.",
                                                         "No filename specified."}));
    list.FOutput = dir.file("l.txt");
    // Once both conditions hold, the list's text is written at FOutput.
    EXPECT_TRUE(SaveCustomList(project, list));
    EXPECT_EQ(readBytes(dir.file("l.txt")), "x(4)\r\n");
}

TEST(OverrideWriters, CommandsAskForTheFileAndCancelWritesNothing)
{
    TempDir dir;
    vshared::ScriptedPrompt prompt;
    Project project;
    newProject(project, 2, ProjectTypeFieldMatching);
    project.Prompt = &prompt;
    // The first file question is answered with nothing, which cancels SaveVfrCommand. The second
    // gets a path for SaveMatchesCommand.
    prompt.answerText(std::nullopt);
    SaveVfrCommand(project);
    prompt.answerText(dir.file("m.txt"));
    SaveMatchesCommand(project);
    EXPECT_EQ(readBytes(dir.file("m.txt")), "0,0,-\r\n1,1,-\r\n");
    // Both commands asked, each with its own file filter. The folder holding only m.txt shows that
    // the cancelled command wrote nothing.
    ASSERT_EQ(prompt.records().size(), 2u);
    EXPECT_EQ(prompt.records()[0].text, "Timecode Format V1/2 (*.vfr.txt)|*.vfr.txt");
    EXPECT_EQ(prompt.records()[1].text, "Fieldhint Override (*.txt)|*.txt");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

// ---- "Save All Overrides (Project Path)" ----

std::vector<std::string> filesIn(const std::string& dir)
{
    // Names are sorted so that the comparison does not depend on directory order.
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Project type and decimation flag, with the sorted file names expected in the folder afterwards.
struct SaveAllCase {
    uint8_t type;
    bool decimation;
    std::vector<std::string> files;
};

TEST(SaveAllOverrides, WritesWhatTheProjectTypeNeeds)
{
    // Every file is named after the project file's stem. movie.vpj is created by the test itself.
    // A freeze-and-sections project gains only the script. Field matching adds the hint file, and
    // with decimation also the decimation and timecode files.
    const SaveAllCase cases[] = {
        {ProjectTypeFreezeAndSections, true, {"movie.avs", "movie.vpj"}},
        {ProjectTypeFieldMatching, false, {"movie.avs", "movie.fh.txt", "movie.vpj"}},
        {ProjectTypeFieldMatching, true, {"movie.avs", "movie.dec.txt", "movie.fh.txt", "movie.vfr.txt", "movie.vpj"}},
    };
    for (const SaveAllCase& c : cases) {
        TempDir dir;
        writeBytes(dir.file("movie.vpj"), "");
        vshared::ScriptedPrompt prompt;
        Project project;
        newProject(project, 10, c.type);
        project.Prompt = &prompt;
        project.WithDecimation = c.decimation;
        project.SourceFile = dir.file("movie.avi");
        project.ProjectFileName = dir.file("movie.vpj");
        EXPECT_TRUE(SaveAllOverrides(project, {}));
        EXPECT_EQ(filesIn(dir.path()), c.files);
        EXPECT_TRUE(prompt.errors().empty());
        // Only the first seven bytes of the script are checked, as a sign that the script text was
        // written.
        EXPECT_EQ(readBytes(dir.file("movie.avs")).substr(0, 7), "\r\n\r\nfun");
    }
}

TEST(SaveAllOverrides, NeedsAProjectPath)
{
    vshared::ScriptedPrompt prompt;
    Project project;
    newProject(project, 10, ProjectTypeFieldMatching);
    project.Prompt = &prompt;
    // newProject sets no ProjectFileName, so the command refuses with a box and returns false.
    EXPECT_FALSE(SaveAllOverrides(project, {}));
    EXPECT_EQ(prompt.errors(), std::vector<std::string>{"You have to save the project before saving all overrides."});
}

TEST(SaveAllOverrides, AFailingHintFileGoesOnAFailingTimecodeFileStops)
{
    // A folder at the target name makes opening that file fail.
    for (const std::string blocked : {".fh.txt", ".vfr.txt"}) {
        TempDir dir;
        fs::create_directory(dir.file("movie" + blocked)); // a folder where the file should go
        vshared::ScriptedPrompt prompt;
        Project project;
        newProject(project, 10, ProjectTypeFieldMatching);
        project.Prompt = &prompt;
        project.ProjectFileName = dir.file("movie.vpj");
        if (blocked == ".fh.txt") {
            // A failed hint file is reported, but the run continues and returns true, so the
            // script and the timecode file still appear.
            EXPECT_TRUE(SaveAllOverrides(project, {}));
            EXPECT_EQ(prompt.errors(), std::vector<std::string>{"Error while saving matching file."});
            EXPECT_TRUE(fs::is_regular_file(dir.file("movie.avs")));
            EXPECT_TRUE(fs::is_regular_file(dir.file("movie.vfr.txt")));
        } else {
            // A failed timecode file throws after its box, and the script is never written. The
            // timecodes are therefore written before the script.
            EXPECT_THROW(SaveAllOverrides(project, {}), Exception);
            EXPECT_EQ(prompt.errors(), std::vector<std::string>{"Error when saving the timecodes."});
            EXPECT_FALSE(fs::exists(dir.file("movie.avs")));
        }
    }
}

} // namespace
