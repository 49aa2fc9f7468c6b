// velto-cli given special files: on a full disk (/dev/full, also behind a
// link) every write that fails fails the command with a message; devices and
// pipes named as projects are refused at once instead of read without end.
#include "fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

struct TempFolder {
    TempFolder()
    {
        std::string pattern = (fs::temp_directory_path() / "velto-cli-full-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path = pattern;
        fs::create_symlink("/dev/full", path + "/full.log");
    }
    ~TempFolder()
    {
        std::error_code ec;
        fs::remove_all(path, ec);
    }
    std::string path;
};

} // namespace

TEST(CliFullDisk, RenderFailsWhenALogCannotBeWritten)
{
    const struct {
        const char* name;
        const char* script;
        const char* options;
        const char* message;
    } cases[] = {
        {"SCXvid log", "SCXvid(log=\"/dev/full\")", "", "SCXvid: writing the log file /dev/full failed"},
        {"SCXvid log through a link", "SCXvid(log=\"full.log\")", "", "SCXvid: writing the log file full.log failed"},
        {"debug lines", "TDecimate(debug=true)", "--debug /dev/full", "writing the debug output \"/dev/full\" failed"},
        {"debug lines through a link", "TDecimate(debug=true)", "--debug full.log",
         "writing the debug output \"full.log\" failed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempFolder folder;
        std::ofstream(folder.path + "/s.avs")
            << "BlankClip(length=12, width=64, height=48, pixel_type=\"YV12\")." << c.script << "\r\n";
        std::string output;
        const int status = testing_support::runCommand("cd '" + folder.path + "' && '" VELTO_CLI_PATH
                                                       "' render s.avs -o out.y4m " + c.options + " 2>&1",
                                                       &output);
        EXPECT_NE(status, 0) << output;
        EXPECT_NE(output.find(c.message), std::string::npos) << output;
    }
}

TEST(CliSpecialFiles, ProjectsThatAreNotRegularFilesAreRefused)
{
    TempFolder folder;
    ASSERT_EQ(::mkfifo((folder.path + "/fifo.vpj").c_str(), 0600), 0);
    fs::create_symlink("/dev/zero", folder.path + "/zero.vpj");
    for (const char* project : {"/dev/zero", "/dev/urandom", "zero.vpj", "fifo.vpj"}) {
        SCOPED_TRACE(project);
        std::string output;
        const int status = testing_support::runCommand(
            "cd '" + folder.path + "' && '" VELTO_CLI_PATH "' guide " + project + " 2>&1", &output);
        EXPECT_NE(status, 0) << output;
        EXPECT_NE(output.find("It is not a regular file."), std::string::npos) << output;
    }
}

// A scene log cut short by a full disk fails the job: the collector never
// writes a project with scene changes lost. The file size limit (no root
// needed) stands in for the full disk; its signal is ignored, so that writes
// beyond it fail as on a full disk.
TEST(CliFullDisk, CollectFailsWhenTheSceneLogIsCutShort)
{
    TempFolder folder;
    fs::copy_file(testing_support::ffmpegFixture("cli_scene_log.mkv", "-f lavfi -i testsrc2=size=64x48:rate=25 "
                                                                      "-frames:v 600 -pix_fmt yuv420p -c:v ffv1"),
                  folder.path + "/v.mkv");
    std::string output;
    const int status = testing_support::runCommand("cd '" + folder.path + "' && sh -c \"trap '' XFSZ; ulimit -f 8; exec '" +
                                                       VELTO_CLI_PATH + "' collect v.mkv --plugins Telecide,SCXvid\" 2>&1",
                                                   &output);
    EXPECT_NE(status, 0) << output;
    EXPECT_NE(output.find("SCXvid: writing the log file"), std::string::npos) << output;
    EXPECT_FALSE(fs::exists(folder.path + "/v.mkv.vpj"));
}
