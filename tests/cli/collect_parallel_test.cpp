// scripts/collect-parallel: GNU parallel runs one collect per video in two
// slots and writes the same projects as collecting the videos one by one; a
// broken video is reported by name and the others are still collected.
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

TEST(CollectParallel, TwoSlotsWriteTheProjectsOfOneByOneAndReportTheBrokenVideo)
{
    const std::string sources[] = {"testsrc2", "mandelbrot", "smptehdbars"};
    const std::string videos[] = {"a.mkv", "b b.mkv", "c.mkv"};
    const fs::path root = fs::path(testing_support::fixtureDir()) / "collect-parallel";
    fs::remove_all(root);
    for (const char* run : {"one-by-one", "parallel"}) {
        fs::create_directories(root / run);
        for (int i = 0; i < 3; ++i) {
            const std::string video = testing_support::ffmpegFixture(
                "parallel_" + sources[i] + ".mkv", "-f lavfi -i " + sources[i] +
                                                        "=size=160x120:rate=24000/1001 -frames:v 24 -vf telecine -c:v ffv1");
            fs::copy_file(video, root / run / videos[i]);
        }
        // A video cut short inside its header.
        std::ofstream(root / run / "broken.mkv", std::ios::binary) << read(root / run / "a.mkv").substr(0, 600);
    }

    const std::string cli = "'" + std::string(VELTO_CLI_PATH) + "'";
    for (const std::string& video : videos)
        ASSERT_EQ(testing_support::runCommand("cd '" + (root / "one-by-one").string() + "' && " + cli +
                                              " collect --jobs 1 '" + video + "' 2>&1"),
                  0)
            << video;

    std::string output;
    const int status = testing_support::runCommand(
        "cd '" + (root / "parallel").string() + "' && VELTO_CLI=" + cli + " '" + VELTO_SOURCE_DIR +
            "/scripts/collect-parallel' -j 2 a.mkv broken.mkv 'b b.mkv' c.mkv 2>&1",
        &output);
    EXPECT_EQ(status, 1) << output;
    for (const std::string& video : videos) {
        SCOPED_TRACE(video);
        const std::string project = read(root / "one-by-one" / (video + ".vpj"));
        ASSERT_FALSE(project.empty());
        EXPECT_EQ(read(root / "parallel" / (video + ".vpj")), project);
        EXPECT_NE(output.find(video + "\t[job 1] done: " + video + ".vpj\n"), std::string::npos) << output;
    }
    EXPECT_FALSE(fs::exists(root / "parallel" / "broken.mkv.vpj"));
    EXPECT_NE(output.find("broken.mkv\t[job 1] failed: broken.mkv: "), std::string::npos) << output;
    EXPECT_NE(output.find("collect-parallel: 3 done, 1 failed\n  failed: broken.mkv: "), std::string::npos) << output;
}

} // namespace
