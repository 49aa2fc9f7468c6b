// velto-cli export on project files with a script source.
#include "common/asif_binding.h"
#include "fixtures.h"
#include "output_test_helpers.h"
#include "velto/core/project_file.h"
#include "velto/core/script_generator.h"

#include <gtest/gtest.h>

#include <functional>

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
    EXPECT_NE(output.find("Video source not found. Tried \"" + dir.file("movie.avs") + "\".\n"), std::string::npos)
        << output;
    // A project elsewhere that names its video by the stored path only.
    fs::create_directory(dir.file("elsewhere"));
    fs::copy_file(dir.file("movie.avs.vpj"), dir.file("elsewhere/p.vpj"));
    EXPECT_EQ(runExport("'" + dir.file("elsewhere/p.vpj") + "' --plugin-dir '" + dir.path() + "'", &output), 1);
    EXPECT_NE(output.find("Video source not found. Tried \"" + dir.file("elsewhere/p") + "\" and \"" +
                          dir.file("movie.avs") + "\".\n"),
              std::string::npos)
        << output;
}

// Projects whose script could not run are refused before any file is
// written, with the section or key named.
TEST(ExportCommand, RefusesProjectsWhoseScriptCannotRun)
{
    struct Case {
        const char* name;
        std::function<void(Project&)> setup;
        const char* message;
    };
    const Case cases[] = {
        {"section with a missing preset", [](Project& p) { p.AddSection(5, 7, 0); },
         "The section at frame 5 uses preset 7, which does not exist."},
        {"special place with a missing preset", [](Project& p) { p.PostTelecide = 9; },
         "POSTTELECIDE2 names preset 9, which does not exist."},
        {"cycle 1",
         [](Project& p) {
             p.OpenMode = ProjectTypeFieldMatching;
             p.Distance = 1;
         },
         "DISTANCE is 1, but the decimation cycle must be 2 to 25."},
        {"cycle 26",
         [](Project& p) {
             p.OpenMode = ProjectTypeFieldMatching;
             p.Distance = 26;
         },
         "DISTANCE is 26, but the decimation cycle must be 2 to 25."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        saveProject(dir, 20, c.setup);
        const std::string project = readBytes(dir.file("movie.avs.vpj"));
        std::string output;
        EXPECT_EQ(runExport("'" + dir.file("movie.avs.vpj") + "' --plugin-dir '" + dir.path() + "'", &output), 1);
        EXPECT_EQ(output, std::string("velto-cli export: ") + c.message + "\n");
        for (const char* ext : {".avs.avs", ".avs.fh.txt", ".avs.dec.txt", ".avs.vfr.txt"})
            EXPECT_FALSE(fs::exists(dir.file(std::string("movie") + ext))) << ext;
        EXPECT_EQ(readBytes(dir.file("movie.avs.vpj")), project);
    }
    // Without decimation the cycle is not used.
    TempDir dir;
    saveProject(dir, 20, [](Project& p) {
        p.OpenMode = ProjectTypeFieldMatching;
        p.WithDecimation = false;
        p.Distance = 1;
    });
    std::string output;
    EXPECT_EQ(runExport("'" + dir.file("movie.avs.vpj") + "' --plugin-dir '" + dir.path() + "'", &output), 0) << output;
}

// Output files never replace the project or its video.
TEST(ExportCommand, RefusesToWriteOverItsInputs)
{
    TempDir dir;
    saveProject(dir, 20, [](Project&) {});
    // The project "movie.vpj" of the video "movie.avs": its script would be the video.
    fs::rename(dir.file("movie.avs.vpj"), dir.file("movie.vpj"));
    const std::string video = readBytes(dir.file("movie.avs"));
    std::string output;
    EXPECT_EQ(runExport("'" + dir.file("movie.vpj") + "' --plugin-dir '" + dir.path() + "'", &output), 1);
    EXPECT_EQ(output, "velto-cli export: the output \"" + dir.file("movie.avs") + "\" would overwrite the input \"" +
                          dir.file("movie.avs") + "\"\n");
    EXPECT_EQ(readBytes(dir.file("movie.avs")), video);
}

// A feature film has thousands of sections; their splice must stay within
// the engine's expression limits.
TEST(ExportCommand, ThousandsOfSectionsWithAlternatingPresetsEvaluate)
{
    constexpr int Sections = 3000;
    TempDir dir;
    saveProject(dir, Sections * 2, [](Project& p) {
        p.AddPreset("White", 1, "BlankClip(last, color=$FFFFFF)");
        for (int i = 1; i < Sections; ++i) p.AddSection(2 * i, i % 2, 0);
    });
    std::string output;
    ASSERT_EQ(runExport("'" + dir.file("movie.avs.vpj") + "' --plugin-dir '" + dir.path() + "'", &output), 0) << output;
    TAsifScriptEnvironment env;
    env.CharArg(dir.file("movie.avs.avs"));
    IAsifClipPtr clip = env.InvokeWithClipResult("Import");
    ASSERT_EQ(clip->GetVideoInfo().num_frames, Sections * 2);
    auto luma = [&](int n) { return int(clip->GetFrame(n)->GetReadPtr(PLANAR_Y)[0]); };
    for (int n : {0, 1, 2, 3, 1998, 2001, 5997, 5998, 5999}) EXPECT_EQ(luma(n) > 200, n / 2 % 2 == 1) << n;
}

} // namespace
