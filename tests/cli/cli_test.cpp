// velto-cli with arguments that would destroy its inputs, bad plugin
// settings and damaged projects: each is refused with a message that says
// what and where, exits non-zero and leaves every file as it was.
#include "fixtures.h"
#include "velto/core/project.h"
#include "velto/core/project_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

class Folder {
public:
    Folder()
    {
        std::string pattern = (fs::temp_directory_path() / "velto-cli-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~Folder()
    {
        std::error_code ec;
        fs::remove_all(path_, ec);
    }
    std::string file(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }

    // Every file of the folder (links as links) with its content.
    std::map<std::string, std::string> snapshot() const
    {
        std::map<std::string, std::string> files;
        for (const auto& entry : fs::recursive_directory_iterator(path_)) {
            const std::string name = entry.path().string().substr(path_.size() + 1);
            if (entry.is_symlink()) files[name] = "-> " + fs::read_symlink(entry.path()).string();
            else if (entry.is_regular_file()) files[name] = read(entry.path().string());
        }
        return files;
    }

    static std::string read(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    void write(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(file(name), std::ios::binary) << bytes;
    }

private:
    std::string path_;
};

struct CliResult {
    int status;
    std::string output;
};

// Runs velto-cli in the folder with the arguments (a shell word list).
CliResult cli(const Folder& folder, const std::string& arguments)
{
    CliResult run;
    run.status = testing_support::runCommand("cd '" + folder.path() + "' && '" + VELTO_CLI_PATH + "' " + arguments +
                                                 " 2>&1",
                                             &run.output);
    return run;
}

struct Case {
    const char* name;
    const char* arguments;
    int status;
    const char* message; // a line the output must hold
};

// The folder of every case: a "video", a script, links and a hard link to them.
void prepare(const Folder& folder)
{
    folder.write("v.mkv", "not really a video");
    folder.write("s.avs", "BlankClip(length=4, width=16, height=16, pixel_type=\"YV12\")\r\n");
    fs::create_directory(folder.file("sub"));
    fs::create_symlink("v.mkv", folder.file("link.mkv"));
    fs::create_symlink("../s.avs", folder.file("sub/link.avs"));
    fs::create_hard_link(folder.file("s.avs"), folder.file("hard.avs"));
}

} // namespace

TEST(CliRefusals, OutputsThatNameAnInputAndBadPluginSettings)
{
    const Case cases[] = {
        {"collect over its video", "collect v.mkv -o v.mkv", 2,
         "velto-cli collect: the project \"v.mkv\" would overwrite the input \"v.mkv\""},
        {"collect over its video through a link", "collect v.mkv -o link.mkv", 2,
         "velto-cli collect: the project \"link.mkv\" would overwrite the input \"v.mkv\""},
        {"collect over its video in another spelling", "collect v.mkv -o sub/../v.mkv", 2,
         "velto-cli collect: the project \"sub/../v.mkv\" would overwrite the input \"v.mkv\""},
        {"collect over another input", "collect v.mkv v.mkv.vpj", 2,
         "velto-cli collect: the project \"v.mkv.vpj\" would overwrite the input \"v.mkv.vpj\""},
        {"the same video twice", "collect v.mkv v.mkv --jobs 2", 2, "velto-cli collect: the video \"v.mkv\" is given twice"},
        {"the same video twice in two spellings", "collect v.mkv ./link.mkv --jobs 2", 2,
         "velto-cli collect: the video \"v.mkv\" is given twice (also as \"./link.mkv\")"},
        {"project in a folder that does not exist", "collect v.mkv -o gone/v.vpj", 2,
         "velto-cli collect: the folder of the project \"gone/v.vpj\" does not exist"},
        {"project that is a folder", "collect v.mkv -o sub", 2, "velto-cli collect: the project \"sub\" is a folder"},
        {"reversed cut", "collect v.mkv --plugins Cutter=50,10,Telecide", 2,
         "velto-cli collect: the cut 50,10 ends before it starts in the settings of Cutter: \"50,10\""},
        {"overlapping cuts", "collect v.mkv --plugins Cutter=0,20,10,30,Telecide", 2,
         "velto-cli collect: the cut 10,30 does not come after the cut 0,20 in the settings of Cutter: \"0,20,10,30\""},
        {"cut text", "collect v.mkv --plugins Cutter=a,9", 2,
         "velto-cli collect: 'a' is not a valid integer value in the settings of Cutter: \"a,9\""},
        {"garbage settings", "collect v.mkv --plugins Telecide=garbage", 2,
         "velto-cli collect: '$ga' is not a valid integer value (a settings text is two hexadecimal digits per "
         "byte) in the settings of Telecide: \"garbage\""},
        {"binary settings are escaped", "collect v.mkv --plugins \"Crop=$(printf '1,\\001\\377,3,4')\"", 2,
         "velto-cli collect: '\\x01\\xFF' is not a valid integer value in the settings of Crop: \"1,\\x01\\xFF,3,4\""},
        {"render over its script", "render s.avs -o s.avs", 1,
         "velto-cli render: the output \"s.avs\" would overwrite the script \"s.avs\""},
        {"render over its script through a link", "render sub/link.avs -o s.avs", 1,
         "velto-cli render: the output \"s.avs\" would overwrite the script \"sub/link.avs\""},
        {"render over its script through a hard link", "render s.avs -o hard.avs", 1,
         "velto-cli render: the output \"hard.avs\" would overwrite the script \"s.avs\""},
        {"render debug lines over its script", "render s.avs -o out.y4m --debug s.avs", 1,
         "velto-cli render: the debug output \"s.avs\" would overwrite the script \"s.avs\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Folder folder;
        prepare(folder);
        const auto before = folder.snapshot();
        const CliResult run = cli(folder, c.arguments);
        EXPECT_EQ(run.status, c.status) << run.output;
        EXPECT_NE(run.output.find(std::string(c.message) + "\n"), std::string::npos) << run.output;
        EXPECT_EQ(folder.snapshot(), before);
    }
}

namespace {

// A small real video, so that its source really reads it.
std::string smallVideo()
{
    return testing_support::ffmpegFixture("cli_small.mkv", "-f lavfi -i testsrc2=size=32x32:rate=25 -frames:v 3 "
                                                           "-pix_fmt yuv420p -c:v ffv1");
}

} // namespace

// A render whose output or debug output is a file the script reads (its
// source, a script it imports, an override) is refused before anything is
// written, through links too.
TEST(CliRefusals, RenderNeverWritesOverWhatTheScriptReads)
{
    const Case cases[] = {
        {"debug lines over the source", "render s.avs -o out.y4m --debug v.mkv", 1,
         "velto-cli render: the debug output \"v.mkv\" would overwrite the input \""},
        {"output over the source", "render s.avs -o v.mkv", 1,
         "velto-cli render: the output \"v.mkv\" would overwrite the input \""},
        {"output over the source through a link", "render s.avs -o link.mkv", 1,
         "velto-cli render: the output \"link.mkv\" would overwrite the input \""},
        {"output over the source through a hard link", "render s.avs -o hard.mkv", 1,
         "velto-cli render: the output \"hard.mkv\" would overwrite the input \""},
        {"output over an imported script", "render outer.avs -o inner.avs", 1,
         "velto-cli render: the output \"inner.avs\" would overwrite the input \""},
        {"output over an override file", "render hints.avs -o ovr.txt", 1,
         "velto-cli render: the output \"ovr.txt\" would overwrite the input \""},
        {"debug lines over a source named in a subfolder", "render sub/s.avs --debug v.mkv", 1,
         "velto-cli render: the debug output \"v.mkv\" would overwrite the input \""},
        {"output over a stream that a .d2v lists", "render d2v.avs -o link.mkv", 1,
         "velto-cli render: the output \"link.mkv\" would overwrite the input \""},
        {"output over the source's index", "render s.avs -o v.mkv.ffindex", 1,
         "velto-cli render: the output \"v.mkv.ffindex\" would overwrite the input \""},
    };
    const std::string video = Folder::read(smallVideo());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Folder folder;
        folder.write("v.mkv", video);
        fs::create_symlink("v.mkv", folder.file("link.mkv"));
        fs::create_hard_link(folder.file("v.mkv"), folder.file("hard.mkv"));
        folder.write("s.avs", "FFVideoSource(\"v.mkv\")\r\n");
        folder.write("inner.avs", "FFVideoSource(\"v.mkv\")\r\n");
        folder.write("outer.avs", "Import(\"inner.avs\")\r\n");
        folder.write("ovr.txt", "0 +\r\n");
        folder.write("hints.avs", "FFVideoSource(\"v.mkv\").FieldDeinterlace(ovr=\"ovr.txt\")\r\n");
        fs::create_directory(folder.file("sub"));
        folder.write("sub/s.avs", "FFVideoSource(\"../v.mkv\")\r\n");
        folder.write("v.d2v", "DGIndexProjectFile16\r\n1\r\nv.mkv\r\n\r\nField_Operation=2\r\n");
        folder.write("d2v.avs", "MPEG2Source(\"v.d2v\")\r\n");
        // The source's index is made beside the video on the first run.
        ASSERT_EQ(cli(folder, "render s.avs -o first.y4m").status, 0);
        fs::remove(folder.file("first.y4m"));
        const auto before = folder.snapshot();
        const CliResult run = cli(folder, c.arguments);
        EXPECT_EQ(run.status, c.status) << run.output;
        EXPECT_NE(run.output.find(c.message), std::string::npos) << run.output;
        EXPECT_EQ(folder.snapshot(), before);
    }
}

// A render writes its outputs beside their targets and puts them in place
// only when it succeeds: a failed render leaves the old files, a good one
// leaves no temporary file.
TEST(CliRefusals, RenderReplacesItsOutputsOnlyWhenItSucceeds)
{
    Folder folder;
    folder.write("out.y4m", "old output");
    folder.write("debug.txt", "old lines");
    folder.write("bad.avs", "BlankClip(length=4, width=16, height=16, pixel_type=\"YV12\").NoSuchFilter()\r\n");
    folder.write("good.avs", "BlankClip(length=4, width=16, height=16, pixel_type=\"YV12\")\r\n");
    const auto before = folder.snapshot();
    EXPECT_EQ(cli(folder, "render bad.avs -o out.y4m --debug debug.txt").status, 1);
    EXPECT_EQ(folder.snapshot(), before);

    const CliResult run = cli(folder, "render good.avs -o out.y4m --debug debug.txt");
    EXPECT_EQ(run.status, 0) << run.output;
    const auto after = folder.snapshot();
    EXPECT_EQ(after.size(), before.size()); // no temporary file left
    EXPECT_EQ(after.at("out.y4m").rfind("YUV4MPEG2 W16 H16 ", 0), 0u);
    EXPECT_EQ(after.at("debug.txt"), "");
}

// Collecting again over a project (guided and edited since) keeps the old
// one as "<project>.bak".
TEST(CliCollect, KeepsTheProjectItReplacesAsBackup)
{
    Folder folder;
    folder.write("v.mkv", Folder::read(testing_support::ffmpegFixture(
                              "cli_collect.mkv", "-f lavfi -i testsrc2=size=64x48:rate=30000/1001 -frames:v 12 "
                                                 "-pix_fmt yuv420p -c:v ffv1")));
    const std::string edited = "[VELTO V2]\r\nTYPE=1\r\n; edited by hand\r\n";
    for (const char* project : {"v.mkv.vpj", "p.vpj"}) {
        SCOPED_TRACE(project);
        folder.write(project, edited);
        const CliResult run = cli(folder, std::string("collect v.mkv") +
                                              (project == std::string("p.vpj") ? " -o p.vpj" : ""));
        ASSERT_EQ(run.status, 0) << run.output;
        const auto files = folder.snapshot();
        EXPECT_EQ(files.at(std::string(project) + ".bak"), edited);
        EXPECT_NE(files.at(project).find("[MATCHES]"), std::string::npos);
    }
    // A first collection makes no backup.
    fs::remove(folder.file("v.mkv.vpj"));
    fs::remove(folder.file("v.mkv.vpj.bak"));
    ASSERT_EQ(cli(folder, "collect v.mkv").status, 0);
    EXPECT_FALSE(fs::exists(folder.file("v.mkv.vpj.bak")));
}

namespace {

// A type-1 project of `frames` frames as the collector leaves it.
std::string projectText(int frames)
{
    velto::Project p;
    p.SetDefaults();
    p.FFPS = 30000.0 / 1001.0;
    p.FActualFramecount = frames;
    p.InitFrames(frames);
    p.OpenMode = velto::ProjectTypeFieldMatching;
    p.AddPreset("Default", 0, "");
    p.AddSection(0, 0, 0);
    for (int i = 0; i < frames; ++i) p.Frames[size_t(i)].Match = "ccnnc"[i % 5] == 'n' ? velto::MatchN : velto::MatchC;
    return velto::BuildProjectText(p);
}

std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    if (at == std::string::npos) throw std::logic_error("no " + from);
    return text.replace(at, from.size(), to);
}

// The text with only the first `kept` lines of a section left.
std::string withSectionCutShort(std::string text, const std::string& header, int kept)
{
    size_t at = text.find(header + "\r\n");
    if (at == std::string::npos) throw std::logic_error("no " + header);
    at += header.size() + 2;
    for (int i = 0; i < kept; ++i) at = text.find("\r\n", at) + 2;
    return text.erase(at, text.find("\r\n\r\n", at) + 2 - at);
}

// The number (from 1) of the line after the line `header` of the text.
std::string lineAfter(const std::string& text, const std::string& header)
{
    const size_t at = text.find(header + "\r\n");
    size_t lines = 1;
    for (size_t i = 0; i < at; ++i) lines += text[i] == '\n';
    return std::to_string(lines + 1);
}

} // namespace

TEST(CliRefusals, GuideRefusesDamagedProjectsAndMissingSettings)
{
    const std::string good = projectText(10);
    struct GuideCase {
        const char* name;
        std::string project;
        const char* options;
        std::string message;
    };
    const GuideCase cases[] = {
        {"cut short in a per-frame section", withSectionCutShort(good, "[ORIGINALMATCHES]", 3), "",
         "velto-cli guide: The project is damaged: [ORIGINALMATCHES] has 3 lines, but the project has 10 frames."},
        {"negative frame count", replaced(good, "FRAMECOUNT=10", "FRAMECOUNT=-10"), "",
         "velto-cli guide: Video source and project framecount doesn't match. Corrupt project or video? (project: -10 "
         "frames, video: 10 frames)"},
        {"negative decimate entry", replaced(good, "[DECIMATE]\r\n", "[DECIMATE]\r\n-4\r\n"), "",
         "velto-cli guide: Range check error in [DECIMATE], line " + lineAfter(good, "[DECIMATE]") + ": \"-4\""},
        {"bad no-decimate entry", replaced(good, "[NODECIMATE]\r\n", "[NODECIMATE]\r\n-1\r\n"), "",
         "velto-cli guide: Too few values in [NODECIMATE], line " + lineAfter(good, "[NODECIMATE]") +
             ": \"-1\""},
        {"cut before [ORIGINALMATCHES]", good.substr(0, good.find("[ORIGINALMATCHES]")), "",
         "velto-cli guide: The project is damaged or cut short: it has no [ORIGINALMATCHES], [POSTPROCESS], [DECIMATE], "
         "[NODECIMATE], [FREEZE], [SECTIONS], [ERROR LOG] sections."},
        {"cut inside [DECIMATE]", good.substr(0, good.find("[DECIMATE]") + 10), "",
         "velto-cli guide: The project is damaged or cut short: it has no [NODECIMATE], [FREEZE], [SECTIONS], "
         "[ERROR LOG] sections."},
        {"reversed cut", replaced(good, "CUTLIST=", "CUTLIST=50,10"), "",
         "velto-cli guide: The project's cut list is damaged: the cut 50,10 ends before it starts."},
        {"overlapping cuts", replaced(good, "CUTLIST=", "CUTLIST=0,5,3,8,4,9"), "",
         "velto-cli guide: The project's cut list is damaged: the cut 3,8 does not come after the cut 0,5."},
        {"missing settings file", good, "--settings none.ini",
         "velto-cli guide: Cannot open file \"none.ini\". No such file or directory"},
        {"settings that are not a file", good, "--settings sub",
         "velto-cli guide: settings file \"sub\" is not a regular file"},
        {"settings from a device", good, "--settings /dev/zero",
         "velto-cli guide: settings file \"/dev/zero\" is not a regular file"},
    };
    for (const GuideCase& c : cases) {
        SCOPED_TRACE(c.name);
        Folder folder;
        fs::create_directory(folder.file("sub"));
        folder.write("p.vpj", c.project);
        const auto before = folder.snapshot();
        const CliResult run = cli(folder, std::string("guide p.vpj ") + c.options);
        EXPECT_EQ(run.status, 1) << run.output;
        EXPECT_NE(run.output.find(c.message + "\n"), std::string::npos) << run.output;
        EXPECT_EQ(folder.snapshot(), before);
    }
    // The undamaged project is guided and saved; what guide does not know stays.
    Folder folder;
    const std::string renamed = replaced(good, "[POSTPROCESS]", "[METRIXS]\r\n1 2 3\r\n\r\n[POSTPROCESS]");
    folder.write("p.vpj", renamed);
    const CliResult run = cli(folder, "guide p.vpj");
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_NE(Folder::read(folder.file("p.vpj")).find("\r\n[METRIXS]\r\n1 2 3\r\n\r\n[POSTPROCESS]"), std::string::npos);
}
