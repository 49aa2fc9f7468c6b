// velto-cli export on project files with a script source.
#include "common/asif_binding.h"
#include "fixtures.h"
#include "output_test_helpers.h"
#include "velto/core/project_file.h"
#include "velto/core/script_generator.h"

#include <gtest/gtest.h>

using namespace velto;
using namespace output_test;
namespace fs = std::filesystem;

namespace {

int runExport(const std::string& arguments, std::string* output)
{
    return testing_support::runCommand(std::string("'") + VELTO_CLI_PATH + "' export " + arguments + " 2>&1", output);
}

// A project for the video dir/movie.avs (a script source of `frames` frames),
// saved as dir/movie.avs.vpj.
void saveProject(const TempDir& dir, int frames, const std::function<void(Project&)>& setup)
{
    writeBytes(dir.file("movie.avs"), "BlankClip(length=" + std::to_string(frames) +
                                          ", width=64, height=48, pixel_type=\"YV12\", fps=30000, fps_denominator=1001)\r\n");
    Project p;
    newProject(p, frames, ProjectTypeFreezeAndSections);
    p.SourceFile = dir.file("movie.avs");
    p.Anamorphic = true; // no resize line: the file's reader sets "Resize" to the opposite
    setup(p);
    SaveProject(p, dir.file("movie.avs.vpj"));
}

TEST(ExportCommand, WritesTheScriptOfATypeZeroProjectThatEvaluates)
{
    TempDir dir;
    saveProject(dir, 300, [](Project& p) {
        p.FCuts = {{0, 49}};
        p.InitFrames(250);
        p.AddPreset("Tff", 1, "AssumeTFF()");
        p.AddSection(100, 1, 0);
        p.AddFreezeFrame(10, 20, 5);
    });
    std::string output;
    ASSERT_EQ(runExport("'" + dir.file("movie.avs.vpj") + "' --plugin-dir '" + dir.path() + "'", &output), 0) << output;
    EXPECT_EQ(output, dir.file("movie.avs.avs") + "\noutput frames: 250\n");
    EXPECT_FALSE(fs::exists(dir.file("movie.avs.fh.txt")));

    const std::string script = readBytes(dir.file("movie.avs.avs"));
    EXPECT_NE(script.find("\r\nImport(\"" + dir.file("movie.avs") + "\")\r\nTrim(50,0)\r\n"), std::string::npos) << script;
    EXPECT_NE(script.find("\r\nPresetClip0.Trim(0,99)+PresetClip1.Trim(100,249)\r\n"), std::string::npos);
    EXPECT_NE(script.find("\r\nFreezeFrame(10,20,5)\r\n"), std::string::npos);
    TAsifScriptEnvironment env;
    env.CharArg(dir.file("movie.avs.avs"));
    EXPECT_EQ(env.InvokeWithClipResult("Import")->GetVideoInfo().num_frames, 250);
}

TEST(ExportCommand, WritesTheOverridesOfATypeOneProject)
{
    TempDir dir;
    saveProject(dir, 100, [](Project& p) {
        p.OpenMode = ProjectTypeFieldMatching;
        p.DecimateType = 1;
        p.Frames[3].Decimate = true;
        p.Frames[4].Match = MatchN;
        p.AddNoDecimate(20, 29);
    });
    std::string output;
    ASSERT_EQ(runExport("'" + dir.file("movie.avs.vpj") + "' --plugin-dir '" + dir.path() + "'", &output), 0) << output;
    for (const char* ext : {".fh.txt", ".dec.txt", ".vfr.txt", ".avs"})
        EXPECT_NE(output.find(dir.file(std::string("movie.avs") + ext) + "\n"), std::string::npos) << ext;
    EXPECT_NE(output.find("output frames: 82\n"), std::string::npos) << output;

    const std::string hints = readBytes(dir.file("movie.avs.fh.txt"));
    const std::string head = "0,0,-\r\n1,1,-\r\n2,2,-\r\n3,3,-\r\n5,4,-\r\n5,5,-\r\n";
    EXPECT_EQ(hints.substr(0, head.size()), head);
    EXPECT_EQ(readBytes(dir.file("movie.avs.dec.txt")), "3 -\r\n");
    EXPECT_EQ(readBytes(dir.file("movie.avs.vfr.txt")),
              "# timecode format v1\r\nAssume 23.976023976024\r\n16,25,29.97\r\n");
    const std::string script = readBytes(dir.file("movie.avs.avs"));
    EXPECT_NE(script.find("\r\nFieldHint(ovr=\"" + dir.file("movie.avs.fh.txt") + "\")\r\n"), std::string::npos);
    EXPECT_NE(script.find("\r\nDClip = TDecimate(mode=1,cycle=5,ovr=\"" + dir.file("movie.avs.dec.txt") +
                          "\").assumefps(last.framerate)\r\nDClip.Trim(0,15)+Trim(20,29)+DClip.Trim(24,0)\r\n"),
              std::string::npos)
        << script;
}

TEST(ExportCommand, Failures)
{
    TempDir dir;
    std::string output;
    EXPECT_EQ(runExport("", &output), 2);
    EXPECT_EQ(runExport("'" + dir.file("none.vpj") + "'", &output), 1);
    EXPECT_NE(output.find("project not found"), std::string::npos) << output;

    saveProject(dir, 10, [](Project&) {});
    fs::remove(dir.file("movie.avs"));
    EXPECT_EQ(runExport("'" + dir.file("movie.avs.vpj") + "' --plugin-dir '" + dir.path() + "'", &output), 1);
    EXPECT_NE(output.find("Video source not found."), std::string::npos) << output;
}

} // namespace
