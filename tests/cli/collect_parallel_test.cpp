// Many videos: scripts/collect-parallel (GNU parallel, two slots) and the
// steps of scripts/collect-slurm write the same projects as collecting the
// videos one by one; a broken video is reported by name and the others are
// still collected.
#include "fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

std::string read(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const std::string videos[] = {"a.mkv", "b b.mkv", "c.mkv"};

std::string inFolder(const fs::path& folder, const std::string& command)
{
    return "cd '" + folder.string() + "' && " + command + " 2>&1";
}

// Three short telecined videos and a broken one in the folders "one-by-one"
// and "run", and the projects of collecting the good ones one by one. Each
// test has its own folders: ctest runs the tests side by side.
class ManyVideos : public testing::Test {
protected:
    void SetUp() override
    {
        const std::string sources[] = {"testsrc2", "mandelbrot", "smptehdbars"};
        fs::remove_all(root());
        for (const char* run : {"one-by-one", "run"}) {
            fs::create_directories(root() / run);
            for (int i = 0; i < 3; ++i) {
                const std::string video = testing_support::ffmpegFixture(
                    "many_" + sources[i] + ".mkv", "-f lavfi -i " + sources[i] +
                                                       "=size=160x120:rate=24000/1001 -frames:v 24 -vf telecine "
                                                       "-pix_fmt yuv420p -c:v ffv1");
                fs::copy_file(video, root() / run / videos[i]);
            }
            // A video cut short inside its header.
            std::ofstream(root() / run / "broken.mkv", std::ios::binary) << read(root() / run / "a.mkv").substr(0, 600);
        }
        for (const std::string& video : videos)
            ASSERT_EQ(testing_support::runCommand(inFolder(root() / "one-by-one", cli() + " collect --jobs 1 '" + video + "'")), 0)
                << video;
    }
    static fs::path root()
    {
        return fs::path(testing_support::fixtureDir()) /
               (std::string("many-videos-") + testing::UnitTest::GetInstance()->current_test_info()->name());
    }
    static std::string cli() { return "'" + std::string(VELTO_CLI_PATH) + "'"; }
    static std::string script(const char* name) { return "'" + std::string(VELTO_SOURCE_DIR) + "/scripts/" + name + "'"; }

    // Each good video's project in "run" is the one-by-one project.
    static void expectProjectsOfOneByOne()
    {
        const char* run = "run";
        for (const std::string& video : videos) {
            SCOPED_TRACE(video);
            const std::string project = read(root() / "one-by-one" / (video + ".vpj"));
            ASSERT_FALSE(project.empty());
            EXPECT_EQ(read(root() / run / (video + ".vpj")), project);
        }
        EXPECT_FALSE(fs::exists(root() / run / "broken.mkv.vpj"));
    }
};

TEST_F(ManyVideos, ParallelInTwoSlotsWritesTheProjectsOfOneByOneAndReportsTheBrokenVideo)
{
    std::string output;
    const int status = testing_support::runCommand(
        inFolder(root() / "run", "VELTO_CLI=" + cli() + " " + script("collect-parallel") +
                                          " -j 2 a.mkv broken.mkv 'b b.mkv' c.mkv"),
        &output);
    EXPECT_EQ(status, 1) << output;
    expectProjectsOfOneByOne();
    for (const std::string& video : videos)
        EXPECT_NE(output.find(video + "\t[job 1] done: " + video + ".vpj\n"), std::string::npos) << output;
    EXPECT_NE(output.find("broken.mkv\t[job 1] failed: broken.mkv: "), std::string::npos) << output;
    EXPECT_NE(output.find("collect-parallel: 3 done, 1 failed\n  failed: broken.mkv: Failed to invoke"), std::string::npos)
        << output;
}

// The steps of the Slurm array and its summary, run here without Slurm.
TEST_F(ManyVideos, SlurmTasksWriteTheProjectsOfOneByOneAndTheSummaryNamesFailures)
{
    const fs::path folder = root() / "run";
    std::ofstream(folder / "list") << "a.mkv\nbroken.mkv\n\nb b.mkv\nc.mkv\nmissing.mkv\n";
    fs::create_directory(folder / "status");
    const int expected[] = {0, 1, 0, 0};
    for (int task = 1; task <= 4; ++task)
        EXPECT_EQ(testing_support::runCommand(inFolder(folder, "SLURM_ARRAY_TASK_ID=" + std::to_string(task) + " VELTO_CLI=" +
                                                                   cli() + " " + script("collect-slurm") +
                                                                   " --task list status")),
                  expected[task - 1])
            << task;
    expectProjectsOfOneByOne();
    // Task 5 (missing.mkv) never ran.
    std::string summary;
    EXPECT_EQ(testing_support::runCommand(inFolder(folder, script("collect-slurm") + " --summary list status"), &summary), 1);
    EXPECT_EQ(summary.substr(0, summary.find("broken.mkv: ") + 12),
              "collect-slurm: 3 done, 2 failed\n  failed: broken.mkv: ");
    EXPECT_NE(summary.find("\n  failed: missing.mkv: not run (cancelled, or its node failed)\n"), std::string::npos)
        << summary;
}

} // namespace
