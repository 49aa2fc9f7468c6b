// velto-cli export on project files with a script source.
#include "common/asif_binding.h"
#include "fixtures.h"
#include "output_test_helpers.h"
#include "velto/core/project_file.h"
#include "velto/core/script_generator.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <limits>
#include <map>
#include <vector>

using namespace velto;
using namespace output_test;
namespace fs = std::filesystem;

namespace {

// Standard error is merged into `output` with 2>&1, so printed paths and error messages arrive in
// one string; `arguments` goes to the shell as is, so callers quote their own paths.
int runExport(const std::string& arguments, std::string* output)
{
    return testing_support::runCommand(std::string("'") + VELTO_CLI_PATH + "' export " + arguments + " 2>&1", output);
}

// A project for the video dir/movie.avs (a script source of `frames` frames),
// saved as dir/movie.avs.vpj.
void saveProject(const TempDir& dir, int frames, const std::function<void(Project&)>& setup,
                 const std::string& name = "movie.avs", const std::string& size = "width=64, height=48")
{
    // The video is a one-line script of a BlankClip, so it has exactly `frames` frames at
    // 30000/1001 in YV12 (4:2:0), of the size given in `size`.
    writeBytes(dir.file(name), "BlankClip(length=" + std::to_string(frames) + ", " + size +
                                   ", pixel_type=\"YV12\", fps=30000, fps_denominator=1001)\r\n");
    Project p;
    newProject(p, frames, ProjectTypeFreezeAndSections);
    p.SourceFile = dir.file(name);
    p.Anamorphic = true; // no resize line: the file's reader sets "Resize" to the opposite
    setup(p);
    // The project is saved as the video's name plus ".vpj", so export derives its outputs from
    // "movie.avs": movie.avs.avs, movie.avs.fh.txt and so on.
    SaveProject(p, dir.file(name + ".vpj"));
}

// Used as a setup callback where a project only needs the field-matching mode.
void fieldMatching(Project& p)
{
    p.OpenMode = ProjectTypeFieldMatching;
}

TEST(ExportCommand, WritesTheScriptOfATypeZeroProjectThatEvaluates)
{
    TempDir dir;
    // Traced: 300 frames less the cut 0-49 leave 250, hence Trim(50,0). The section at 100
    // switches to preset 1, so preset clip 0 covers 0-99 and clip 1 covers 100-249.
    saveProject(dir, 300, [](Project& p) {
        p.FCuts = {{0, 49}};
        p.InitFrames(250);
        p.AddPreset("Tff", 1, "AssumeTFF()");
        p.AddSection(100, 1, 0);
        p.AddFreezeFrame(10, 20, 5);
    });
    std::string output;
    ASSERT_EQ(runExport("'" + dir.file("movie.avs.vpj") + "' --plugin-dir '" + dir.path() + "'", &output), 0) << output;
    // The output holds exactly the script path and the count, and a type-zero project writes no
    // field-hint file.
    EXPECT_EQ(output, dir.file("movie.avs.avs") + "\noutput frames: 250\n");
    EXPECT_FALSE(fs::exists(dir.file("movie.avs.fh.txt")));

    const std::string script = readBytes(dir.file("movie.avs.avs"));
    EXPECT_NE(script.find("\r\nImport(\"" + dir.file("movie.avs") + "\")\r\nTrim(50,0)\r\n"), std::string::npos) << script;
    EXPECT_NE(script.find("\r\nPresetClip0.Trim(0,99)+PresetClip1.Trim(100,249)\r\n"), std::string::npos);
    EXPECT_NE(script.find("\r\nFreezeFrame(10,20,5)\r\n"), std::string::npos);
    // Evaluating the written script through the binding proves that it runs and delivers the 250
    // frames.
    TAsifScriptEnvironment env;
    env.CharArg(dir.file("movie.avs.avs"));
    EXPECT_EQ(env.InvokeWithClipResult("Import")->GetVideoInfo().num_frames, 250);
}

TEST(ExportCommand, WritesTheOverridesOfATypeOneProject)
{
    TempDir dir;
    // Traced: cycle 5 over 100 frames drops 20. The no-decimate range 20-29 spans two whole cycles
    // and gets back their 2 drops, giving 82: DClip.Trim(0,15) is source 0-19, Trim(20,29) adds 10
    // source frames, and DClip.Trim(24,0) covers source 30-99 as 56 frames, so 16+10+56 = 82.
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
    // Frames 0-3 repeat their own number; the N match set on frame 4 turns its line into "5,4,-".
    const std::string head = "0,0,-\r\n1,1,-\r\n2,2,-\r\n3,3,-\r\n5,4,-\r\n5,5,-\r\n";
    EXPECT_EQ(hints.substr(0, head.size()), head);
    // Only frame 3, marked by hand, goes into the decimation overrides.
    EXPECT_EQ(readBytes(dir.file("movie.avs.dec.txt")), "3 -\r\n");
    // The range 16-25 of output frames is the undecimated span 20-29, and it is the only one
    // listed at 29.97.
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
    // No arguments is misuse (status 2); a missing project is a failure (status 1).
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
    // A copy elsewhere first tries a video named after the project without ".vpj" (elsewhere/p),
    // then the path stored in it; the message lists both.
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
    // Each case triggers one check, and the message names the section or key that fails it.
    const Case cases[] = {
        {"section with a missing preset", [](Project& p) { p.AddSection(5, 7, 0); },
         "The section at frame 5 uses preset 7, which does not exist."},
        {"special place with a missing preset", [](Project& p) { p.PostTelecide = 9; },
         "POSTTELECIDE2 names preset 9, which does not exist."},
        {"cycle 1",
         [](Project& p) {
             p.OpenMode = ProjectTypeFieldMatching;
             // Distance is the decimation cycle, which must lie in 2 to 25.
             p.Distance = 1;
         },
         "DISTANCE is 1, but the decimation cycle must be 2 to 25."},
        {"cycle 26",
         [](Project& p) {
             p.OpenMode = ProjectTypeFieldMatching;
             p.Distance = 26;
         },
         "DISTANCE is 26, but the decimation cycle must be 2 to 25."},
        {"crop beyond the frame",
         [](Project& p) {
             p.CropLeft = 40;
             // 40 + 24 equals the width of 64, so no columns are left.
             p.CropRight = 24;
         },
         "The crop X1=40, X2=24, Y1=0, Y2=0 leaves nothing of the 64x48 video."},
        {"odd crop on 4:2:0", [](Project& p) { p.CropTop = 3; },
         "The crop X1=0, X2=0, Y1=3, Y2=0 is odd, but the video is 4:2:0: the crop must be even."},
        {"odd XRES",
         [](Project& p) {
             // With Anamorphic off the script gets a resize line; the dimension not set stays at
             // its default (640 or 480), as the messages show.
             p.Anamorphic = false;
             p.ResizeWidth = 101;
         },
         "The resize to XRES=101, YRES=480 is odd, but the video is 4:2:0: the size must be even."},
        {"odd YRES",
         [](Project& p) {
             p.Anamorphic = false;
             p.ResizeHeight = 99;
         },
         "The resize to XRES=640, YRES=99 is odd, but the video is 4:2:0: the size must be even."},
        {"lowest integer as POSTTHRESHOLD",
         [](Project& p) {
             fieldMatching(p);
             // The lowest int32 is refused; the message says the script cannot hold it.
             p.PostThreshold = std::numeric_limits<int32_t>::min();
         },
         "POSTTHRESHOLD holds -2147483648, a number the script cannot hold."},
        {"lowest integer in a freeze range",
         [](Project& p) { p.AddFreezeFrame(std::numeric_limits<int32_t>::min(), 3, 1, true); },
         "The freeze range \"FreezeFrame(-2147483648,3,1)\" holds -2147483648, a number the script cannot hold."},
        {"lowest integer in a no-decimate range",
         [](Project& p) {
             fieldMatching(p);
             p.RestoreNoDecimate(std::numeric_limits<int32_t>::min(), 3);
         },
         "The no-decimate range -2147483648-3 holds -2147483648, a number the script cannot hold."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        saveProject(dir, 20, c.setup);
        const std::string project = readBytes(dir.file("movie.avs.vpj"));
        std::string output;
        EXPECT_EQ(runExport("'" + dir.file("movie.avs.vpj") + "' --plugin-dir '" + dir.path() + "'", &output), 1);
        EXPECT_EQ(output, std::string("velto-cli export: ") + c.message + "\n");
        // A refusal must write none of the four outputs and leave the project file byte for byte
        // as it was.
        for (const char* ext : {".avs.avs", ".avs.fh.txt", ".avs.dec.txt", ".avs.vfr.txt"})
            EXPECT_FALSE(fs::exists(dir.file(std::string("movie") + ext))) << ext;
        EXPECT_EQ(readBytes(dir.file("movie.avs.vpj")), project);
    }
    // Without decimation the cycle is not used.
    TempDir dir;
    // The cycle is checked only when decimation is on, so Distance 1 passes here.
    saveProject(dir, 20, [](Project& p) {
        p.OpenMode = ProjectTypeFieldMatching;
        p.WithDecimation = false;
        p.Distance = 1;
    });
    std::string output;
    EXPECT_EQ(runExport("'" + dir.file("movie.avs.vpj") + "' --plugin-dir '" + dir.path() + "'", &output), 0) << output;
}

// Videos too small for their script: nothing is written.
TEST(ExportCommand, RefusesVideosTooSmallForTheirScript)
{
    struct Case {
        const char* name;
        int frames;
        const char* size;
        const char* message;
    };
    // The single frame is dropped by decimation, leaving zero; the 2x2 case fails on the
    // postprocessor's minimum height of 4 lines.
    const Case cases[] = {
        {"one frame, decimated", 1, "width=64, height=48",
         "The script would deliver no frames: decimation drops all 1 frames of the video."},
        {"2x2", 10, "width=2, height=2", "The video is 2x2, but the postprocessor needs a picture at least 4 lines high."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        saveProject(dir, c.frames, fieldMatching, "movie.avs", c.size);
        std::string output;
        EXPECT_EQ(runExport("'" + dir.file("movie.avs.vpj") + "' --plugin-dir '" + dir.path() + "'", &output), 1);
        EXPECT_EQ(output, std::string("velto-cli export: ") + c.message + "\n");
        for (const char* ext : {".avs.avs", ".avs.fh.txt", ".avs.dec.txt", ".avs.vfr.txt"})
            EXPECT_FALSE(fs::exists(dir.file(std::string("movie") + ext))) << ext;
    }
}

namespace {

// A shell word for any text.
std::string shellWord(const std::string& text)
{
    // Wraps the text in single quotes and turns each embedded quote into '\'' (close, escaped
    // quote, reopen): it's becomes 'it'\''s'.
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::vector<std::string> folderFiles(const TempDir& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir.path())) names.push_back(entry.path().filename().string());
    // Sorted because directory iteration order is unspecified, so the listings compare equal only
    // when the sets are.
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

// A file name comes into the script exactly, whatever its characters; one
// that no script string can hold is refused before anything is written.
TEST(ExportCommand, FileNamesComeThroughExactlyOrAreRefused)
{
    // Quotes, an apostrophe, spaces, UTF-8, a lone Latin-1 byte, percent signs, backslashes,
    // separators, a tab and a control byte must all round-trip.
    const char* exact[] = {"a\"b.avs",    "\"lead.avs",  "two\"\"quotes.avs", "it's.avs",        "sp ace  .avs",
                           "\xC3\xA9t\xC3\xA9 \xE6\x97\xA5.avs", "100%d%s.avs", "back\\slash\\.avs", "semi;colon#.avs",
                           "$dollar,comma.avs", "latin1 caf\xE9.avs", "tab\tand \x01control.avs"};
    for (const char* name : exact) {
        SCOPED_TRACE(name);
        TempDir dir;
        saveProject(dir, 20, fieldMatching, name);
        std::string output;
        ASSERT_EQ(runExport(shellWord(dir.file(std::string(name) + ".vpj")) + " --plugin-dir " + shellWord(dir.path()),
                            &output),
                  0)
            << output;
        // Rendering the exported script through the CLI proves the written name points at the real
        // video.
        ASSERT_EQ(testing_support::runCommand(std::string("'") + VELTO_CLI_PATH + "' render " +
                                                  shellWord(dir.file(std::string(name) + ".avs")) + " -o " +
                                                  shellWord(dir.file("out.y4m")) + " 2>&1",
                                              &output),
                  0)
            << output;
        const std::string y4m = readBytes(dir.file("out.y4m"));
        size_t frames = 0;
        // Counts the y4m frame headers; the next search starts one past the last match, so each
        // header is counted once.
        for (size_t at = y4m.find("FRAME\n"); at != std::string::npos; at = y4m.find("FRAME\n", at + 1)) ++frames;
        EXPECT_EQ(frames, 16u); // 20 frames, one in five decimated
    }
    // A run of three double quotes and any line end cannot go into a script string, and each gets
    // its own reason in the message.
    const std::pair<const char*, const char*> refused[] = {
        {"x\"\"\"Import(\"evil.avs\")\"\"\"y.avs", "it holds three double quotes in a row"},
        {"line\nbreak.avs", "it holds a line end"},
        {"carriage\rreturn.avs", "it holds a line end"},
    };
    for (const auto& [name, why] : refused) {
        SCOPED_TRACE(name);
        TempDir dir;
        saveProject(dir, 20, fieldMatching, name);
        const std::vector<std::string> before = folderFiles(dir);
        std::string output;
        EXPECT_EQ(runExport(shellWord(dir.file(std::string(name) + ".vpj")) + " --plugin-dir " + shellWord(dir.path()),
                            &output),
                  1);
        EXPECT_NE(output.find("cannot be written in a script: " + std::string(why) + ". Rename it.\n"), std::string::npos)
            << output;
        // The folder must match its earlier listing: no output and no temporary file.
        EXPECT_EQ(folderFiles(dir), before);
    }
}

// The overrides and the script are one set: a save that fails leaves the
// old set whole, and no temporary file.
TEST(ExportCommand, AFailedExportLeavesTheOldSetWhole)
{
    TempDir dir;
    saveProject(dir, 20, [](Project& p) {
        fieldMatching(p);
        p.Frames[3].Decimate = true;
    });
    std::string output;
    // The first export writes a whole set with frame 3 decimated.
    ASSERT_EQ(runExport("'" + dir.file("movie.avs.vpj") + "' --plugin-dir '" + dir.path() + "'", &output), 0) << output;
    // The script cannot be put in place (a folder took its name).
    fs::remove(dir.file("movie.avs.avs"));
    // A directory under the script's name keeps the new script from being put in place.
    fs::create_directory(dir.file("movie.avs.avs"));
    std::map<std::string, std::string> old;
    for (const char* ext : {".fh.txt", ".dec.txt", ".vfr.txt"}) old[ext] = readBytes(dir.file(std::string("movie.avs") + ext));
    const std::vector<std::string> before = folderFiles(dir);
    // The new project differs (frame 7 dropped, N match on frame 2), so new override files put in
    // place would show in the comparison below.
    saveProject(dir, 20, [](Project& p) {
        fieldMatching(p);
        p.Frames[7].Decimate = true;
        p.Frames[2].Match = MatchN;
    });
    EXPECT_EQ(runExport("'" + dir.file("movie.avs.vpj") + "' --plugin-dir '" + dir.path() + "'", &output), 1);
    // The old overrides must survive byte for byte, and the folder listing must show no leftover
    // temporary file.
    for (const auto& [ext, text] : old) EXPECT_EQ(readBytes(dir.file("movie.avs" + ext)), text) << ext;
    EXPECT_EQ(folderFiles(dir), before);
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
    // The script path, the video name plus ".avs", is the video itself, so export stops with
    // status 1.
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
    // 6000 frames with a section every 2 frames from frame 2 on; section i uses preset i%2, and
    // preset 1 is white, so frames 0-1 use preset 0.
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
    // Reads the first luma byte of frame n.
    auto luma = [&](int n) { return int(clip->GetFrame(n)->GetReadPtr(PLANAR_Y)[0]); };
    // Frame n lies in section n/2, so it is white exactly when n/2 is odd: 2 and 3 are white, 5998
    // and 5999 are not.
    for (int n : {0, 1, 2, 3, 1998, 2001, 5997, 5998, 5999}) EXPECT_EQ(luma(n) > 200, n / 2 % 2 == 1) << n;
}

} // namespace
