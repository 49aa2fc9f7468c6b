// velto-cli guide: pattern guidance over a project file without a window.
#include "fixtures.h"
#include "ops_helpers.h"
#include "velto/core/project_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#ifdef VELTO_CLI_PATH

using namespace velto;

namespace {

// Each test gets its own temporary folder holding a project file and a settings file, and drives
// the guide command on them through a shell.
class GuideCli : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The folder is named after the current test and emptied first, so one test's files never
        // reach another.
        folder_ = std::filesystem::path(::testing::TempDir()) /
                  ("guide_cli_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
        projectPath_ = (folder_ / "film.vpj").string();
        settingsPath_ = (folder_ / "velto.ini").string();
        writeSettings("");
    }

    // 60 frames (70 before a 10-frame cut), sections at 0 (21 frames, too short) and 21.
    void writeProject(uint8_t type = ProjectTypeFieldMatching)
    {
        ops_test::EditorFixture fx(60, type);
        fx.project.FActualFramecount = 70;
        fx.project.FCuts = {{10, 19}};
        fx.project.SourceFile = "/videos/film.d2v";
        fx.addSection(21);
        for (TFrame& frame : fx.project.Frames) frame.PostProcess = true;
        fx.project.Frames[30].MMetric[MatchC] = 1; // a metric, so that "[METRICS]" is written
        fx.project.Frames[30].MMetric[MatchN] = 1;
        SaveProject(fx.project, projectPath_);
    }
    void writeSettings(const std::string& mainLines)
    {
        // The settings file holds the [MAIN] header followed by the given lines.
        std::ofstream(settingsPath_) << "[MAIN]\r\n" << mainLines;
    }
    int run(const std::string& arguments, std::string* output = nullptr)
    {
        // Paths are single-quoted for the shell, and stderr joins stdout so the log can be
        // searched. The command's exit status is returned.
        return testing_support::runCommand(std::string("'") + VELTO_CLI_PATH + "' guide " + arguments +
                                               " --settings '" + settingsPath_ + "' 2>&1",
                                           output);
    }
    std::unique_ptr<Project> readBack()
    {
        // Loads the saved project the same way it was built: defaults, 70 actual frames, 60
        // frames, then the stage 2 read.
        ProjectFileReader reader(projectPath_);
        auto project = std::make_unique<Project>();
        project->SetDefaults();
        project->FActualFramecount = 70;
        project->InitFrames(60);
        reader.ReadStage2(*project);
        return project;
    }
    static std::string matches(const Project& project, int first, int last)
    {
        std::string letters;
        for (int f = first; f <= last; ++f) letters += MatchLetter(project.Frames[size_t(f)].Match);
        return letters;
    }

    std::filesystem::path folder_;
    std::string projectPath_, settingsPath_;
};

// Section 0 is logged as too short and keeps c. Section 21 gets the pattern, its postprocess marks
// cleared and a decimation mark on 23. The source path and cuts survive the save.
TEST_F(GuideCli, GuidesAllSectionsPrintsTheLogAndSaves)
{
    writeProject();
    std::string output;
    ASSERT_EQ(run("'" + projectPath_ + "'", &output), 0) << output;
    EXPECT_NE(output.find("Matching impossible (too short section): 0\n"), std::string::npos) << output;
    const std::unique_ptr<Project> read = readBack();
    const Project& project = *read;
    EXPECT_EQ(matches(project, 0, 20), std::string(21, 'c'));
    EXPECT_EQ(matches(project, 21, 30), "cnncccnncc");
    EXPECT_TRUE(project.Frames[3].PostProcess);
    EXPECT_FALSE(project.Frames[22].PostProcess);
    EXPECT_TRUE(project.Frames[23].Decimate);
    ASSERT_EQ(project.ErrorLog.Count(), 1);
    const ProjectStage1 stage1 = ProjectFileReader(projectPath_).ReadStage1();
    EXPECT_EQ(stage1.lastVideoPath, "/videos/film.d2v");
    EXPECT_EQ(stage1.cuts, (TCutRanges{{10, 19}}));
}

// Guides only section 1, with the CCCNN family off and no decimation. Frame 20 in section 0 keeps
// its mark.
TEST_F(GuideCli, OneSectionWithTheSettingsFamiliesAndWithoutDecimation)
{
    writeProject();
    writeSettings("PGUseCCCNN=0\r\nPGFrameLimit=30\r\nPatternGuidanceTooShortWarning=0\r\n");
    std::string output;
    ASSERT_EQ(run("'" + projectPath_ + "' --sections 1 --with-decimation off", &output), 0) << output;
    const std::unique_ptr<Project> read = readBack();
    const Project& project = *read;
    EXPECT_EQ(matches(project, 21, 30), "nnnccnnncc"); // ccnnn at its tie phase
    for (const TFrame& frame : project.Frames) EXPECT_FALSE(frame.Decimate);
    EXPECT_TRUE(project.Frames[20].PostProcess);
}

// Section 1 has 39 frames, 21..59, which is fewer than the limit of 40, so it is logged as too
// short and left as c.
TEST_F(GuideCli, ShortSectionsFollowTheFrameLimit)
{
    writeProject();
    writeSettings("PGFrameLimit=40\r\n");
    std::string output;
    ASSERT_EQ(run("'" + projectPath_ + "' --sections 1", &output), 0) << output;
    EXPECT_NE(output.find("Matching impossible (too short section): 21"), std::string::npos) << output;
    EXPECT_EQ(matches(*readBack(), 21, 30), std::string(10, 'c'));
}

// Exit status 1 is for failures while running and 2 is for bad arguments. The bytes of the project
// file are compared before and after all of them.
TEST_F(GuideCli, FailuresLeaveTheFileAlone)
{
    writeProject();
    std::ifstream original(projectPath_, std::ios::binary);
    const std::string before((std::istreambuf_iterator<char>(original)), std::istreambuf_iterator<char>());
    std::string output;

    writeSettings("PGUseC=0\r\nPGUseCCCNN=0\r\nPGUseCCNNN=0\r\n");
    EXPECT_EQ(run("'" + projectPath_ + "'", &output), 1);
    EXPECT_NE(output.find("No patterns selected"), std::string::npos) << output;
    writeSettings("");
    EXPECT_EQ(run("'" + projectPath_ + "' --sections 2", &output), 1);
    EXPECT_EQ(run("'" + projectPath_ + "' --sections x", &output), 2);
    EXPECT_EQ(run("'" + projectPath_ + "' --with-decimation maybe", &output), 2);
    EXPECT_EQ(run("", &output), 2);
    EXPECT_EQ(run("'" + (folder_ / "missing.vpj").string() + "'", &output), 1);

    std::ifstream after(projectPath_, std::ios::binary);
    EXPECT_EQ(before, std::string((std::istreambuf_iterator<char>(after)), std::istreambuf_iterator<char>()));
}

// A project of the freeze-and-sections type is refused with a message that names type 1.
TEST_F(GuideCli, RefusesATypeZeroProject)
{
    writeProject(ProjectTypeFreezeAndSections);
    std::string output;
    EXPECT_EQ(run("'" + projectPath_ + "'", &output), 1);
    EXPECT_NE(output.find("type 1"), std::string::npos) << output;
}

} // namespace

#endif

#ifdef VELTO_CLI_PATH
#include "telecine_frames.h"

namespace {

// The collector measures telecined video into a project; guidance over it
// must give back the film frames.
class CollectThenGuide : public ::testing::TestWithParam<std::pair<const char*, int>> {};

TEST_P(CollectThenGuide, RestoresTheFilmFrames)
{
    // skip drops that many leading frames from the video, so the cadence starts at a different
    // phase.
    const auto [fieldOrder, skip] = GetParam();
    using namespace ops_test;
    const std::string raw = testing_support::telecinedRawFixture(fieldOrder, 70, Width, Height);
    const std::vector<Luma> all = readLuma(raw);
    ASSERT_GT(all.size(), size_t(skip) + 40);
    const std::vector<Luma> video(all.begin() + skip, all.end());
    const std::string name = std::string("telecine_") + fieldOrder + "_from_" + std::to_string(skip) + ".mkv";
    // Encodes the same trimmed frames with ffv1 and marks the field order tt or bb, so the
    // collector sees what video holds.
    const std::string encoded = testing_support::ffmpegFixture(
        name, "-f rawvideo -pix_fmt yuv420p -s 160x120 -r 30000/1001 -i '" + raw + "' -vf trim=start_frame=" +
                  std::to_string(skip) + ",setpts=PTS-STARTPTS -c:v ffv1 -field_order " +
                  (std::string(fieldOrder) == "tff" ? "tt" : "bb"));

    const std::filesystem::path folder = std::filesystem::path(::testing::TempDir()) / ("collect_guide_" + name);
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    const std::string video_path = (folder / "film.mkv").string(), project = (folder / "film.vpj").string();
    std::filesystem::copy_file(encoded, video_path);
    std::ofstream(folder / "velto.ini") << "[MAIN]\r\n";
    std::string output;
    // Collects in the folder with a relative path, then guides the written project with the empty
    // settings.
    ASSERT_EQ(testing_support::runCommand(std::string("cd '") + folder.string() + "' && '" + VELTO_CLI_PATH +
                                              "' collect film.mkv -o film.vpj 2>&1",
                                          &output),
              0)
        << output;
    ASSERT_EQ(testing_support::runCommand(std::string("'") + VELTO_CLI_PATH + "' guide '" + project +
                                              "' --settings '" + (folder / "velto.ini").string() + "' 2>&1",
                                          &output),
              0)
        << output;

    velto::ProjectFileReader reader(project);
    // The number of MATCHES lines is the frame count the collector wrote, and it must equal the
    // trimmed video's length.
    const int frames = int(reader.Document().sectionLines("MATCHES").size());
    ASSERT_EQ(frames, int(video.size()));
    velto::Project guided;
    guided.SetDefaults();
    guided.FActualFramecount = reader.Document().readInteger("VELTO V2", "FRAMECOUNT", frames);
    guided.InitFrames(frames);
    reader.ReadStage2(guided);
    // restorationError returns an empty string when the guided frames rebuild every film frame.
    EXPECT_EQ(restorationError(guided.Frames, video, guided.Order, filmFrames()), "") << output;
}

// Top field first only: the collector measures with field order 1 whatever the video.
INSTANTIATE_TEST_SUITE_P(Cases, CollectThenGuide,
                         ::testing::Values(std::pair{"tff", 0}, std::pair{"tff", 3}, std::pair{"tff", 4}));

} // namespace
#endif
