/*
 * Tests how projects are written to text, read back and saved to disk. BuildProjectText turns a
 * Project into CRLF text, and goldenText fixes that text byte for byte for the project that
 * fillGoldenProject builds. ProjectFileReader reads in two steps: ReadStage1 returns the cut list
 * and last video path, and ReadStage2 fills a project that openEmptyProject has opened with
 * ProjectTypeNone, as readInto does. Any failure must throw with its exact message and leave the
 * project unopened, with no frames and with its defaults. SaveProject writes through a temporary
 * file, and the SafeSave tests check failures, symbolic links, permissions, killed saves and
 * concurrent saves inside a TempDir.
 */
#include "common/file_replacement.h"
#include "common/text_file.h"
#include "test_helpers.h"
#include "velto/core/errors.h"
#include "velto/core/project_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <csignal>
#include <thread>

using namespace velto;
namespace fs = std::filesystem;

namespace {

// Turns each bare "\n" into "\r\n", so raw literals written with plain newlines can be compared
// with the writer's CRLF output; for example "a\nb" becomes "a\r\nb".
std::string crlf(std::string text)
{
    std::string out;
    for (char c : text) {
        if (c == '\n') out += "\r\n";
        else out += c;
    }
    return out;
}

// Reads `text` as a project file into a project opened for a clip of `frames`
// frames from a video of `actualFrames` frames.
ProjectStage2Result readInto(Project& project, const std::string& text, int frames, int actualFrames = -1)
{
    // ProjectTypeNone leaves the type for the file's TYPE key to decide. A negative actualFrames
    // makes the video as long as the clip, so readInto(p, text, 6) sets FActualFramecount to 6.
    openEmptyProject(project, frames, ProjectTypeNone);
    project.FActualFramecount = actualFrames < 0 ? frames : actualFrames;
    ProjectFileReader reader(vshared::IniDocument::fromText(text));
    return reader.ReadStage2(project);
}

// The state of the golden file below.
void fillGoldenProject(Project& p)
{
    // Six frames of type 1, matching TYPE=1 and the six lines of each per-frame section below,
    // while FActualFramecount 8 becomes FRAMECOUNT=8.
    newProject(p, 6, 1);
    p.FActualFramecount = 8;
    p.FCuts = {{0, 1}};
    p.SourceFile = "/v/movie.d2v";
    p.CurrentFrame = 2;
    p.FAudioFile = "movie.wav";
    p.FAudioDelay = -120;
    p.Order = 0;
    p.PostProcessor = 5;
    p.PostThreshold = 12;
    // True booleans are written as -1, as TWOWAYKERNEL=-1 and ANAMORPHIC=-1 show in the golden
    // text.
    p.TwoWayKernel = true;
    p.ResizeWidth = 704;
    p.CropLeft = 8;
    p.Anamorphic = true;
    p.Resize = false;
    // The chain is written as "a^b""q""x": the CRLF becomes ^, each quote is doubled, and the
    // caret already in the text is dropped. Reading it back therefore gives "a\r\nb\"q\"x", as the
    // golden read test checks.
    p.AddPreset("Sharp", 1, "a\r\nb\"q\"^x");
    p.PreTelecide = 1;
    // The three MMetric values come first and the three VMetric values after them, giving the
    // [METRICS] line "1 2 3 4 5 -6" for frame 1.
    p.Frames[1].MMetric[0] = 1;
    p.Frames[1].MMetric[1] = 2;
    p.Frames[1].MMetric[2] = 3;
    p.Frames[1].VMetric[0] = 4;
    p.Frames[1].VMetric[1] = 5;
    p.Frames[1].VMetric[2] = -6;
    // Only Match changes for frame 2, so [MATCHES] shows p there while [ORIGINALMATCHES] keeps c;
    // frame 3 sets both to n.
    p.Frames[2].Match = MatchP;
    p.Frames[3].Match = p.Frames[3].OriginalMatch = MatchN;
    // [POSTPROCESS] and [DECIMATE] list the numbers of the frames whose flag is set: 4 and 1 here.
    p.Frames[4].PostProcess = true;
    p.Frames[1].Decimate = true;
    // Written as the [NODECIMATE] line "5^5^0".
    p.RestoreNoDecimate(5, 5);
    p.AddFreezeFrame(2, 3, 1);
    // The [SECTIONS] line written for this is "3,1", after the "0,0" of the section every new
    // project starts with.
    p.AddSection(3, 1, 0.1);
    p.Frames[5].DMetric = 77;
    // The name is written quoted with its quotes doubled. The list's lines are name, processing,
    // output, output method ("0" in the golden text for OutputExternalFile), and then one
    // "start,end" line per item.
    auto list = std::make_unique<TCustomList>("My \"list\"");
    list->FProcessing = "Trim(%s,%e)";
    list->FOutput = "out.txt";
    list->FOutputMethod = OutputExternalFile;
    list->Add(1, 2);
    list->Add(3, -2);
    p.AddCustomList(std::move(list));
    // The file lists the log as "frame text" lines with the later message first, and reading it
    // back keeps that order: Text(0) is "second msg".
    p.AddLogMessage("first", 1);
    p.AddLogMessage("second msg", 4);
}

// The exact text the writer must produce for fillGoldenProject, with bare newlines that crlf
// converts. Every blank line counts, including the two after [SECTIONS].
const char* goldenText = R"golden([VELTO V2]
SAVEDBY=VELTO - Version 8-134
LASTVIDEOPATH=/v/movie.d2v
TYPE=1
ORDER=0
FRAME=2
FRAMECOUNT=8
MPEG2DECODER=DGDecode
CUTLIST=0,1
AUDIOFILE=movie.wav
AUDIODELAY=-120
HASLOOKEDFORAUDIO=1
WITHDECIMATION=-1
DISTANCE=5
DECIMATETYPE=0
VSETTING=3
POSTPATTERN=ooooo
MATCHPATTERN=ccnnc
DROPPATTERN=kkkkd
FREEZEPATTERN=ooooo
NOPATTERN=0
RESIZER=1
POSTPROCESSOR=5
POSTTHRESHOLD=12
SHARPKERNEL=-1
TWOWAYKERNEL=-1
XRES=704
YRES=480
X1=8
X2=0
Y1=0
Y2=0
ANAMORPHIC=-1
CROP=-1
BICUBIC_B=0.333333343267441
BICUBIC_C=0.333333343267441
PRETELECIDE2=1
POSTTELECIDE2=-1
PREDECIMATE2=-1
POSTDECIMATE2=-1
POSTRESIZE2=-1
HASIMPORTEDDEFAULTSETTINGS=1

[PRESETS]
0,-16777201,"Default",""
1,-16777201,"Sharp","a^b""q""x"

[METRICS]
0 0 0 0 0 0
1 2 3 4 5 -6
0 0 0 0 0 0
0 0 0 0 0 0
0 0 0 0 0 0
0 0 0 0 0 0

[MATCHES]
c
c
p
n
c
c

[ORIGINALMATCHES]
c
c
c
n
c
c

[POSTPROCESS]
4

[DECIMATE]
1

[NODECIMATE]
5^5^0

[FREEZE]
2,3,1

[SECTIONS]
0,0
3,1


[DECIMATEMETRICS]
0
0
0
0
0
77

[Custom List 0]
"My ""list"""
"Trim(%s,%e)"
"out.txt"
0
1,2
3,-2

[ERROR LOG]
4 second msg
1 first
)golden";

// Each instance gets its own folder named from the process id and a counter, so several TempDirs
// in one test, or tests run in parallel processes, never share a folder.
struct TempDir {
    fs::path path;
    TempDir()
    {
        path = fs::temp_directory_path() / ("velto_project_test_" + std::to_string(::getpid()) + "_" +
                                            std::to_string(counter()++));
        fs::create_directories(path);
    }
    // Owner rights are added back to the folder before remove_all. Errors go into a code that is
    // ignored, so the destructor does not throw during cleanup.
    ~TempDir()
    {
        std::error_code ignored;
        fs::permissions(path, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(path, ignored);
    }
    std::string file(const std::string& name) const { return (path / name).string(); }
    // A function-local static shared by all TempDirs; only the constructor advances it.
    static int& counter()
    {
        static int n = 0;
        return n;
    }
};

// Binary mode writes the bytes unchanged, with no newline translation, which the encoding tests
// and the placeholder files need.
void writeBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream(path, std::ios::binary) << bytes;
}

} // namespace

TEST(ProjectWriter, WritesEveryKeyAndSectionInOrder)
{
    Project p;
    fillGoldenProject(p);
    EXPECT_EQ(BuildProjectText(p), crlf(goldenText));
}

// Type 0 writes no per-frame sections, even with a metric set, but still writes [PRESETS],
// [FREEZE], [SECTIONS] and an empty [ERROR LOG].
TEST(ProjectWriter, TypeZeroLeavesOutTheFrameSections)
{
    Project p;
    newProject(p, 3, 0);
    p.Frames[0].MMetric[1] = 3;
    std::string text = BuildProjectText(p);
    EXPECT_EQ(text.find("[METRICS]"), std::string::npos);
    EXPECT_EQ(text.find("[MATCHES]"), std::string::npos);
    EXPECT_EQ(text.find("[NODECIMATE]"), std::string::npos);
    EXPECT_NE(text.find("HASIMPORTEDDEFAULTSETTINGS=1\r\n\r\n[PRESETS]\r\n0,-16777201,\"Default\",\"\"\r\n\r\n"
                        "[FREEZE]\r\n\r\n[SECTIONS]\r\n0,0\r\n\r\n\r\n[ERROR LOG]\r\n"),
              std::string::npos);
    // "[ERROR LOG]\r\n" is 11 + 2 = 13 characters, so the text must end right after that header.
    EXPECT_EQ(text.substr(text.size() - 13), "[ERROR LOG]\r\n");
}

TEST(ProjectWriter, MetricsSectionOnlyWhenSomeMetricIsSet)
{
    Project p;
    newProject(p, 2, 1);
    std::string text = BuildProjectText(p);
    // When every metric is zero, no [METRICS] header is written, but its blank line stays, so
    // three CRLFs come between the preset and [MATCHES]. All-zero decimation metrics drop
    // [DECIMATEMETRICS] the same way.
    EXPECT_NE(text.find("[PRESETS]\r\n0,-16777201,\"Default\",\"\"\r\n\r\n\r\n[MATCHES]\r\nc\r\nc\r\n"), std::string::npos);
    EXPECT_EQ(text.find("[DECIMATEMETRICS]"), std::string::npos);
}

TEST(ProjectFile, ReadingTheGoldenFileRestoresTheProjectAndWritesItBackByteForByte)
{
    Project p;
    // Six clip frames and an eight-frame video, matching the golden FRAMECOUNT=8 and the six lines
    // per frame section.
    auto result = readInto(p, crlf(goldenText), 6, 8);
    EXPECT_TRUE(result.hasImportedDefaultSettings);
    EXPECT_TRUE(result.hasLookedForAudio);
    EXPECT_EQ(p.OpenMode, 1);
    EXPECT_EQ(p.Order, 0);
    EXPECT_EQ(p.CurrentFrame, 2);
    EXPECT_EQ(p.FAudioDelay, -120);
    EXPECT_TRUE(p.Anamorphic);
    EXPECT_FALSE(p.Resize);
    // The ^ in the stored body becomes CRLF again and the doubled quotes become single quotes.
    EXPECT_EQ(p.GetPreset(1)->FChain, "a\r\nb\"q\"x");
    EXPECT_EQ(p.Frames[1].VMetric[2], -6);
    EXPECT_EQ(p.Frames[2].Match, MatchP);
    EXPECT_EQ(p.Frames[2].OriginalMatch, MatchC);
    EXPECT_TRUE(p.Frames[4].PostProcess);
    EXPECT_TRUE(p.Frames[1].Decimate);
    EXPECT_EQ(p.NoDecimate.Text(0), "NoDecimate(5,5,29.97002997003)");
    EXPECT_EQ(p.Freeze.Text(0), "FreezeFrame(2,3,1)");
    EXPECT_EQ(p.Sections.Text(1), "#003 (00:00:00.100) Sharp");
    EXPECT_EQ(p.CustomLists[0].FName, "My \"list\"");
    EXPECT_EQ(p.CustomLists[0].GetItem(1)->FEndFrame, -2);
    EXPECT_EQ(p.ErrorLog.Text(0), "second msg");
    EXPECT_EQ(p.ErrorLog[1], 1);

    // The stage-1 values come from the file.
    ProjectFileReader reader(vshared::IniDocument::fromText(crlf(goldenText)));
    ProjectStage1 stage1 = reader.ReadStage1();
    EXPECT_EQ(stage1.cuts, (TCutRanges{{0, 1}}));
    p.FCuts = stage1.cuts;
    p.SourceFile = stage1.lastVideoPath;
    EXPECT_EQ(BuildProjectText(p), crlf(goldenText));
}

TEST(ProjectFile, SaveLoadSaveIsByteIdenticalForBothTypes)
{
    // Both project types must survive save, load and save with byte-identical files.
    for (uint8_t type : {uint8_t(0), uint8_t(1)}) {
        TempDir dir;
        Project p;
        newProject(p, 40, type);
        p.SourceFile = "/media/clip 1.avi";
        p.FActualFramecount = 40;
        for (int f = 0; f < 40; ++f) {
            p.Frames[size_t(f)].DMetric = f * 3;
            p.Frames[size_t(f)].Match = uint8_t(f % 3);
            p.Frames[size_t(f)].MMetric[f % 3] = f;
        }
        p.AddPreset("\xC3\xA9t\xC3\xA9 \xC2\xA4\xC2\xA4\xC2\xA4", -1, "Tweak(sat=1.1)\r\n\"s\"");
        p.AddSection(20, 1, 0);
        p.AddFreezeFrame(5, 6, 4);
        // An empty log message and one with leading blanks must both come back unchanged for the
        // second file to match.
        p.AddLogMessage("", 7);
        p.AddLogMessage("  spaced text", 8);
        std::string path = dir.file("a.vpj");
        SaveProject(p, path);
        std::string first = vshared::readTextFile(path);

        Project q;
        ProjectFileReader reader(path);
        openEmptyProject(q, 40, ProjectTypeNone);
        // ReadStage1 and then ReadStage2 on one reader, the same order as in the other round
        // trips.
        q.SourceFile = reader.ReadStage1().lastVideoPath;
        reader.ReadStage2(q);
        SaveProject(q, dir.file("b.vpj"));
        EXPECT_EQ(vshared::readTextFile(dir.file("b.vpj")), first) << int(type);
        EXPECT_EQ(q.GetPreset(1)->FChain, "Tweak(sat=1.1)\r\n\"s\"");
    }
}

TEST(ProjectFile, HandWrittenFileInMixedCaseWithOldPresetLayout)
{
    // Hand-written input: LF line ends, lower- and mixed-case names, blanks around "=" and around
    // a header, lines before any header, and a [sections] block that comes before the [velto v2]
    // header yet is still read.
    const std::string text = "; made by hand\n"
                             "junk=before any section\n"
                             "[sections]\n"
                             "10,1,0.5\n"
                             "0,0\n"
                             "\n"
                             "  [velto v2]  \n"
                             "type = 1\n"
                             "Frame=3\n"
                             "framecount=23\n"
                             "cutlist=10,20,30\n"
                             "lastvideopath = /x/y.d2v\n"
                             "audiofile = a b.ac3\n"
                             "bicubic_b=0.5\n"
                             "xres=99999\n"
                             "Anamorphic=1\n"
                             "DISTANCE=0\n"
                             "matchpattern=\n"
                             "DropPattern=kkdkk\n"
                             "withdecimation=0\n"
                             "[presets]\n"
                             "0\xC2\xA4-1\xC2\xA4" "Default\xC2\xA4\"x^y\"\n"
                             "1\xC2\xA4-1\xC2\xA4\"Old\"\xC2\xA4" "body,with,commas\n"
                             "[Matches]\n"
                             "p\n"
                             "n\n"
                             "junk\n"
                             "c\nc\nc\nc\nc\nc\nc\nc\nc\n" // every frame of the clip has its line
                             "[METRICS]\n"
                             "1  2 3 4 5 6\n"
                             "0 0 0 0 0 0\n0 0 0 0 0 0\n0 0 0 0 0 0\n0 0 0 0 0 0\n0 0 0 0 0 0\n0 0 0 0 0 0\n"
                             "0 0 0 0 0 0\n0 0 0 0 0 0\n0 0 0 0 0 0\n0 0 0 0 0 0\n0 0 0 0 0 0\n"
                             "[POSTPROCESS]\n"
                             "99\n"
                             "3\n"
                             "[error log]\n"
                             "7 hello  world\n"
                             "8\n";
    // "cutlist=10,20,30" has an odd count, so the last value is dropped and only the pair {10,20}
    // remains.
    ProjectFileReader reader(vshared::IniDocument::fromText(text));
    ProjectStage1 stage1 = reader.ReadStage1();
    EXPECT_EQ(stage1.cuts, (TCutRanges{{10, 20}}));
    EXPECT_EQ(stage1.lastVideoPath, "/x/y.d2v");

    Project p;
    // Twelve clip frames, so [Matches] and [METRICS] each have exactly twelve lines, counting the
    // "junk" line and the blank-separated metrics line.
    openEmptyProject(p, 12, ProjectTypeNone);
    p.FActualFramecount = 23;
    auto result = reader.ReadStage2(p);
    EXPECT_FALSE(result.hasImportedDefaultSettings);
    EXPECT_FALSE(result.hasLookedForAudio);
    EXPECT_EQ(p.OpenMode, 1);
    EXPECT_EQ(p.CurrentFrame, 3);
    EXPECT_EQ(p.FAudioFile, "a b.ac3");
    EXPECT_FLOAT_EQ(p.BicubicB, 0.5f);
    // XRES=99999 is limited to 4096; DISTANCE=0 and the empty matchpattern fall back to 5 and
    // "ccnnc", while a given DropPattern is kept.
    EXPECT_EQ(p.ResizeWidth, 4096);
    EXPECT_TRUE(p.Anamorphic);
    EXPECT_FALSE(p.Resize);
    EXPECT_EQ(p.Distance, 5);
    EXPECT_EQ(p.MatchPattern, "ccnnc");
    EXPECT_EQ(p.DropPattern, "kkdkk");
    EXPECT_FALSE(p.WithDecimation);
    ASSERT_EQ(p.GetPresetCount(), 2);
    // The old layout separates preset fields with the byte pair shown instead of commas. A quoted
    // body turns ^ into CRLF, and an unquoted body keeps its commas.
    EXPECT_EQ(p.Presets.Text(0), "Default");
    EXPECT_EQ(p.GetPreset(0)->FChain, "x\r\ny");
    EXPECT_EQ(p.Presets.Text(1), "Old");
    EXPECT_EQ(p.GetPreset(1)->FChain, "body,with,commas");
    ASSERT_EQ(p.GetSectionCount(), 2);
    // Although "10,1,0.5" comes first in the file, it is section 1 and "0,0" is section 0, so
    // sections end up ordered by start frame; the third field gives FTime 0.5.
    EXPECT_EQ(p.GetSection(1)->FStartFrame, 10);
    EXPECT_DOUBLE_EQ(p.GetSection(1)->FTime, 0.5);
    EXPECT_EQ(p.Frames[0].Match, MatchP);
    EXPECT_EQ(p.Frames[1].Match, MatchN);
    // The "junk" line leaves frame 2 at its c; POSTPROCESS 99 lies beyond the clip and sets
    // nothing, while 3 sets frame 3.
    EXPECT_EQ(p.Frames[2].Match, MatchC);
    EXPECT_EQ(p.Frames[0].VMetric[2], 6);
    EXPECT_TRUE(p.Frames[3].PostProcess);
    ASSERT_EQ(p.ErrorLog.Count(), 2);
    // The text after the frame number keeps its inner double blank, and a bare "8" gives an entry
    // with empty text.
    EXPECT_EQ(p.ErrorLog.Text(0), "hello  world");
    EXPECT_EQ(p.ErrorLog[1], 8);
    EXPECT_EQ(p.ErrorLog.Text(1), "");
}

TEST(ProjectFile, TypeZeroIgnoresTheTypeOneSectionsAndKeys)
{
    Project p;
    // Order is set before the read to show that a type-0 file's ORDER is not taken.
    p.Order = 1;
    readInto(p,
             "[VELTO V2]\nTYPE=0\nORDER=0\nMATCHPATTERN=nnnnn\nDISTANCE=7\n[MATCHES]\np\np\n[METRICS]\n1 1 1 1 1 1\n"
             "[POSTPROCESS]\n1\n[DECIMATE]\n0\n[NODECIMATE]\n0^4^0\n",
             2);
    EXPECT_EQ(p.OpenMode, 0);
    EXPECT_EQ(p.Order, 1);
    EXPECT_EQ(p.MatchPattern, "ccnnc");
    EXPECT_EQ(p.Distance, 5);
    EXPECT_EQ(p.NoDecimate.Count(), 0);
    // Every frame keeps its defaults although the file has [MATCHES], [METRICS], [POSTPROCESS] and
    // [DECIMATE] lines.
    for (const TFrame& f : p.Frames) {
        EXPECT_EQ(f.Match, MatchC);
        EXPECT_EQ(f.VMetric[0], 0);
        EXPECT_FALSE(f.PostProcess);
        EXPECT_FALSE(f.Decimate);
    }
    // The defaults of a new project are created.
    EXPECT_EQ(p.GetPresetName(0), "Default");
    ASSERT_EQ(p.GetSectionCount(), 1);
    EXPECT_EQ(p.GetSection(0)->FStartFrame, 0);
}

TEST(ProjectFile, FrameSectionsWithTheProjectsFrameCountAreRead)
{
    Project p;
    readInto(p, "[VELTO V2]\nTYPE=1\n[MATCHES]\nn\np\nx\n[ORIGINALMATCHES]\np\np\np\n[DECIMATEMETRICS]\n1\n2\n3\n", 3);
    EXPECT_EQ(p.Frames[0].Match, MatchN);
    EXPECT_EQ(p.Frames[1].Match, MatchP);
    // The unknown letter x is the third of three lines, so the section still has one line per
    // frame and is accepted.
    EXPECT_EQ(p.Frames[2].Match, MatchC); // an unknown letter leaves the frame as it was
    EXPECT_EQ(p.Frames[2].OriginalMatch, MatchP);
    EXPECT_EQ(p.Frames[2].DMetric, 3);
}

// A per-frame section with more or fewer lines than frames is a damaged
// (e.g. cut short) project: refused with the section's name, nothing taken.
TEST(ProjectFile, FrameSectionsShorterOrLongerThanTheClipAreRefused)
{
    struct Case {
        std::string text;
        std::string message;
    };
    const std::string head = "[VELTO V2]\nTYPE=1\nXRES=800\n";
    const std::string matches = "[MATCHES]\nc\nc\nc\n";
    const Case cases[] = {
        {head + "[MATCHES]\nn\np\n", "The project is damaged: [MATCHES] has 2 lines, but the project has 3 frames."},
        {head + matches + "[ORIGINALMATCHES]\np\n",
         "The project is damaged: [ORIGINALMATCHES] has 1 lines, but the project has 3 frames."},
        {head + matches + "[ORIGINALMATCHES]\n", "The project is damaged: [ORIGINALMATCHES] has 0 lines, but the project has 3 frames."},
        {head + "[MATCHES]\nc\nc\nc\nc\n", "The project is damaged: [MATCHES] has 4 lines, but the project has 3 frames."},
        {head + "[METRICS]\n1 2 3 4 5 6\n", "The project is damaged: [METRICS] has 1 lines, but the project has 3 frames."},
        {"[VELTO V2]\nTYPE=0\n[DECIMATEMETRICS]\n1\n2\n3\n4\n",
         "The project is damaged: [DECIMATEMETRICS] has 4 lines, but the project has 3 frames."},
        {head + "FRAMECOUNT=-1\n" + matches,
         "Video source and project framecount doesn't match. Corrupt project or video? (project: -1 frames, video: 3 "
         "frames)"},
    };
    for (const Case& c : cases) {
        Project p;
        try {
            readInto(p, c.text, 3);
            ADD_FAILURE() << c.text << ": no error";
        } catch (const EProjectFileError& e) {
            EXPECT_EQ(e.what(), c.message);
        }
        // After a refusal the project is unopened, has no frames and keeps the default width 640.
        EXPECT_FALSE(p.FFileOpen);
        EXPECT_EQ(p.FrameCount(), 0);
        EXPECT_EQ(p.ResizeWidth, 640);
    }
}

TEST(ProjectFile, FrameCountCheckAndMissingFlags)
{
    Project p;
    // No FRAMECOUNT passes; an equal one passes whatever the cut list removes.
    EXPECT_NO_THROW(readInto(p, "[VELTO V2]\nTYPE=0\n", 5, 9));
    EXPECT_NO_THROW(readInto(p, "[VELTO V2]\nTYPE=0\nFRAMECOUNT=9\nCUTLIST=0,3\n", 5, 9));
}

TEST(ProjectFile, PresetBodyEncoding)
{
    // Each CRLF, lone LF or lone CR becomes ^, a caret in the text is dropped, and each quote is
    // doubled inside the surrounding quotes.
    EXPECT_EQ(EncodePresetBody("a\r\nb"), "\"a^b\"");
    EXPECT_EQ(EncodePresetBody("x^y"), "\"xy\"");
    EXPECT_EQ(EncodePresetBody("l1\nl2\rl3"), "\"l1^l2^l3\"");
    EXPECT_EQ(EncodePresetBody("say \"hi\""), "\"say \"\"hi\"\"\"");

    Project p;
    newProject(p, 2, 0);
    p.AddPreset("two", 1, "a\r\nb");
    p.AddPreset("caret", 2, "x^y");
    Project q;
    readInto(q, BuildProjectText(p), 2);
    EXPECT_EQ(q.GetPreset(1)->FChain, "a\r\nb");
    // The dropped caret is gone after the round trip: "x^y" comes back as "xy".
    EXPECT_EQ(q.GetPreset(2)->FChain, "xy");
}

TEST(ProjectFile, PresetLinesWithBlanksCommasAndQuotes)
{
    // Blanks around commas are ignored, a quoted field may hold commas and doubled quotes, a
    // missing body reads as empty, and an unquoted field ends at its first blank.
    auto doc = vshared::IniDocument::fromText("[PRESETS]\n"
                                              "3 , -1 , \"A, b\" , \"q \"\"x\"\", y\"\n"
                                              "4,-1,\"N\"\n"
                                              "5,-1,plain,body with blanks\n");
    auto presets = ReadPresetLines(doc);
    ASSERT_EQ(presets.size(), 3u);
    EXPECT_EQ(presets[0].id, 3);
    EXPECT_EQ(presets[0].name, "A, b");
    EXPECT_EQ(presets[0].body, "q \"x\", y");
    EXPECT_EQ(presets[1].body, "");
    EXPECT_EQ(presets[2].name, "plain");
    EXPECT_EQ(presets[2].body, "body"); // blanks outside quotes separate fields
}

TEST(ProjectFile, CutListForms)
{
    struct Case {
        const char* text;
        TCutRanges cuts;
    };
    const Case cases[] = {
        {"", {}},
        {"10,20,30", {{10, 20}}},
        {"0,99,500,599", {{0, 99}, {500, 599}}},
        {",,5,,6,", {{5, 6}}},
        {"1,x,3,4", {}},
        {"1,2,3,99999999999", {{1, 2}}},
    };
    for (const Case& c : cases) EXPECT_EQ(ParseCutList(c.text), c.cuts) << c.text;
    EXPECT_EQ(FormatCutList({}), "");
    EXPECT_EQ(FormatCutList({{0, 99}, {500, 599}}), "0,99,500,599");
}

TEST(ProjectFile, CustomListsMustBeNumberedContiguously)
{
    Project p;
    readInto(p,
             "[VELTO V2]\nTYPE=0\n[Custom List 0]\n\"a\"\n\"\"\n\"\"\n255\n[custom list 1]\n\"b\"\n\"%s\"\n\"f\"\n1\n3,4\n"
             "[Custom List 3]\n\"d\"\n\"\"\n\"\"\n0\n",
             10);
    ASSERT_EQ(p.CustomLists.Count(), 2);
    EXPECT_EQ(p.CustomLists.Text(1), "b");
    EXPECT_EQ(p.CustomLists[1].FProcessing, "%s");
    EXPECT_EQ(p.CustomLists[1].FOutputMethod, 1);
    EXPECT_EQ(p.CustomLists[1].Count(), 1);
    // An output method outside the named values, 255 here, is kept as written.
    EXPECT_EQ(p.CustomLists[0].FOutputMethod, 255);
}

TEST(ProjectFile, EveryFailureGivesItsMessageAndLeavesNoProject)
{
    struct Case {
        const char* name;
        std::string text;
        std::string message;
    };
    const std::string head = "[VELTO V2]\nTYPE=1\nXRES=800\n";
    std::string metrics9;
    for (int i = 0; i < 9; ++i) metrics9 += "0 0 0 0 0 0\n";
    const std::string unknown = "Unknown project type. Try an older version if you want to convert a v1 project.";
    const Case cases[] = {
        {"no header", "[PRESETS]\n0,1,\"a\",\"\"\n", unknown},
        {"no type", "[VELTO V2]\nFRAME=1\n", unknown},
        {"type 2", "[VELTO V2]\nTYPE=2\n", unknown},
        {"type text", "[VELTO V2]\nTYPE=one\n", unknown},
        {"frame count", "[VELTO V2]\nTYPE=0\nFRAMECOUNT=11\n",
         "Video source and project framecount doesn't match. Corrupt project or video? (project: 11 frames, video: 10 "
         "frames)"},
        {"metrics short", head + "[METRICS]\n" + metrics9 + "1 2 3 4 5\n",
         "Too few values in [METRICS], line 14: \"1 2 3 4 5\""},
        {"metrics text", head + "[METRICS]\n1 2 x 4 5 6\n" + metrics9,
         "'x' is not a valid integer value in [METRICS], line 5: \"1 2 x 4 5 6\""},
        {"metrics huge", head + "[METRICS]\n" + metrics9 + "1 2 3 4 5 99999999999\n",
         "'99999999999' is not a valid integer value in [METRICS], line 14: \"1 2 3 4 5 99999999999\""},
        {"freeze short", head + "[FREEZE]\n1,2\n", "Too few values in [FREEZE], line 5: \"1,2\""},
        {"sections short", head + "[SECTIONS]\n5\n", "Too few values in [SECTIONS], line 5: \"5\""},
        {"section preset", head + "[SECTIONS]\n5,300\n", "Range check error in [SECTIONS], line 5: \"5,300\""},
        {"section time", head + "[SECTIONS]\n5,0,1:2\n",
         "'1:2' is not a valid floating point value in [SECTIONS], line 5: \"5,0,1:2\""},
        {"nodecimate short", head + "[NODECIMATE]\n5\n", "Too few values in [NODECIMATE], line 5: \"5\""},
        {"nodecimate negative alone", head + "\n\n[NODECIMATE]\n0^4^0\n-1\n",
         "Too few values in [NODECIMATE], line 8: \"-1\""},
        {"custom range", head + "[Custom List 0]\n\"a\"\n\"\"\n\"\"\n0\n7\n",
         "Too few values in [Custom List 0], line 9: \"7\""},
        {"custom method", head + "[Custom List 0]\n\"a\"\n\"\"\n\"\"\nx\n",
         "'x' is not a valid integer value in [Custom List 0], line 8: \"x\""},
        {"negative postprocess", head + "[POSTPROCESS]\n-1\n", "Range check error in [POSTPROCESS], line 5: \"-1\""},
        {"negative decimate", head + "[DECIMATE]\r\n2\r\n-3\r\n", "Range check error in [DECIMATE], line 6: \"-3\""},
        {"decimate text", head + "[DECIMATE]\nabc\n", "'abc' is not a valid integer value in [DECIMATE], line 5: \"abc\""},
        {"binary bytes cut short", head + "[DECIMATE]\n9\x01\xFF" + std::string(5000, 'z') + "\n",
         "'9\\x01\\xFF" + std::string(51, 'z') + "...' is not a valid integer value in [DECIMATE], line 5: \"9\\x01\\xFF" +
             std::string(51, 'z') + "...\""},
        {"duplicate preset", head + "[PRESETS]\n1,0,\"a\",\"\"\n1,0,\"b\",\"\"\n", "Duplicate preset id"},
        {"duplicate after automatic id", head + "[PRESETS]\n300,0,\"a\",\"\"\n0,0,\"b\",\"\"\n", "Duplicate preset id"},
        {"preset id", head + "[PRESETS]\nx,0,\"a\",\"\"\n", "'x' is not a valid integer value in [PRESETS], line 5: \"x,0,\"a\",\"\"\""},
        {"decimate metric", head + "[DECIMATEMETRICS]\n1.5\n0\n0\n0\n0\n0\n0\n0\n0\n0\n",
         "'1.5' is not a valid integer value in [DECIMATEMETRICS], line 5: \"1.5\""},
        {"log frame", head + "[ERROR LOG]\nx message\n", "'x' is not a valid integer value in [ERROR LOG], line 5: \"x message\""},
    };
    for (const Case& c : cases) {
        Project p;
        try {
            readInto(p, c.text, 10);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const Exception& e) {
            EXPECT_EQ(e.what(), c.message) << c.name;
        }
        EXPECT_FALSE(p.FFileOpen) << c.name;
        EXPECT_EQ(p.FrameCount(), 0) << c.name;
        // No list may hold entries from a file that failed part way: presets, sections, freezes
        // and log must all stay empty.
        EXPECT_EQ(p.GetPresetCount() + p.GetSectionCount() + p.Freeze.Count() + p.ErrorLog.Count(), 0) << c.name;
        EXPECT_EQ(p.ResizeWidth, 640) << c.name; // nothing of the file was taken
    }
}

TEST(ProjectFile, ReadsUtf16Windows1252AndLfOnlyFiles)
{
    TempDir dir;
    const std::string ascii = "[VELTO V2]\r\nTYPE=0\r\nAUDIOFILE=m\xE9lodie.wav\r\n";
    writeBytes(dir.file("cp1252.vpj"), ascii);
    // A FF FE byte order mark followed by each byte and a zero byte gives the same header as the
    // other file, encoded as UTF-16.
    std::string utf16 = "\xFF\xFE";
    for (char c : std::string("[VELTO V2]\nTYPE=0\nAUDIOFILE=m\xE9lodie.wav\n")) {
        utf16 += c;
        utf16 += '\0';
    }
    writeBytes(dir.file("utf16.vpj"), utf16);
    // Whether the file is UTF-16 or single-byte Windows-1252, the same UTF-8 audio name must come
    // out.
    for (const char* name : {"cp1252.vpj", "utf16.vpj"}) {
        Project p;
        openEmptyProject(p, 3, ProjectTypeNone);
        ProjectFileReader(dir.file(name)).ReadStage2(p);
        EXPECT_EQ(p.FAudioFile, "m\xC3\xA9lodie.wav") << name;
    }
    // A missing file throws already in the reader's constructor.
    EXPECT_THROW(ProjectFileReader(dir.file("missing.vpj")), EProjectFileError);
}

TEST(ProjectFile, NulBytesAndHugeLinesAreRejectedCleanly)
{
    Project p;
    // The explicit length 65 keeps the NUL byte inside the string, so the reader must meet it in a
    // metrics line and throw EConvertError.
    std::string nul("[VELTO V2]\nTYPE=1\n[METRICS]\n1 2 3\0 4 5 6\n1 1 1 1 1 1\n1 1 1 1 1 1\n", 65);
    EXPECT_THROW(readInto(p, nul, 3), EConvertError);
    // Lines of 3 MiB and 2 MiB are read in full: the long match line counts as frame 0's p, and
    // the log text keeps its whole length.
    std::string huge = "[VELTO V2]\nTYPE=1\n[MATCHES]\n" + std::string(3 << 20, 'p') + "\nc\nc\n[ERROR LOG]\n5 " +
                       std::string(2 << 20, 'x') + "\n";
    readInto(p, huge, 3);
    EXPECT_EQ(p.Frames[0].Match, MatchP);
    EXPECT_EQ(p.ErrorLog.Text(0).size(), size_t(2 << 20));
}

// The files of a folder other than the named ones.
std::vector<std::string> otherFiles(const TempDir& dir, std::vector<std::string> known)
{
    // Only the top level of the folder is listed, so files inside subfolders never appear as
    // leftovers.
    std::vector<std::string> others;
    for (const auto& entry : fs::directory_iterator(dir.path)) {
        const std::string name = entry.path().filename().string();
        if (std::find(known.begin(), known.end(), name) == known.end()) others.push_back(name);
    }
    return others;
}

TEST(SafeSave, CreatesANewFileThroughTheTemporaryFile)
{
    TempDir dir;
    Project p;
    newProject(p, 4, 1);
    std::string path = dir.file("new.vpj");
    SaveProject(p, path);
    EXPECT_EQ(vshared::readTextFile(path), BuildProjectText(p));
    // A save must leave no temporary or other extra file beside the project, both when it creates
    // the file and when it replaces one.
    EXPECT_EQ(otherFiles(dir, {"new.vpj"}), std::vector<std::string>());
    // Saving again replaces it.
    p.Frames[0].Match = MatchN;
    SaveProject(p, path);
    EXPECT_EQ(vshared::readTextFile(path), BuildProjectText(p));
    EXPECT_EQ(otherFiles(dir, {"new.vpj"}), std::vector<std::string>());
}

TEST(SafeSave, FailuresKeepThePreviousFile)
{
    TempDir dir;
    Project p;
    newProject(p, 4, 1);
    std::string path = dir.file("old.vpj");
    writeBytes(path, "previous");

    try {
        // An empty file name is refused with its own message before anything is written.
        SaveProject(p, "");
        FAIL();
    } catch (const EProjectFileError& e) {
        EXPECT_STREQ(e.what(), "No filename given to save to");
    }

    // The temporary file cannot be written: the project is a link into a folder that is gone.
    const std::string link = dir.file("link.vpj");
    // The link points into a folder that does not exist, so the save fails with the system's error
    // text, and the link must still be a link afterwards.
    fs::create_symlink(dir.file("gone/real.vpj"), link);
    try {
        SaveProject(p, link);
        FAIL();
    } catch (const EProjectFileError& e) {
        EXPECT_NE(std::string(e.what()).find("No such file or directory"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(fs::is_symlink(link));

    // A read-only previous file: the complete new project stays in the temporary file it names.
    ::chmod(path.c_str(), 0444);
    std::string message;
    try {
        SaveProject(p, path);
        FAIL();
    } catch (const EProjectFileError& e) {
        message = e.what();
    }
    const std::string head = "Failed to delete target file when saving, \"";
    const std::string tail = "\" not renamed properly. You should still be able to get your current project from there.";
    ASSERT_EQ(message.substr(0, head.size()), head) << message;
    ASSERT_GT(message.size(), head.size() + tail.size());
    EXPECT_EQ(message.substr(message.size() - tail.size()), tail);
    // The temporary file's path lies between the fixed head and tail of the message, and it must
    // sit in the same folder as the project.
    const std::string temporary = message.substr(head.size(), message.size() - head.size() - tail.size());
    EXPECT_EQ(fs::path(temporary).parent_path(), dir.path);
    EXPECT_EQ(vshared::readTextFile(path), "previous");
    EXPECT_EQ(vshared::readTextFile(temporary), BuildProjectText(p));

    // Once the file may be written, the next save replaces it and clears the leftover.
    ::chmod(path.c_str(), 0644);
    SaveProject(p, path);
    EXPECT_EQ(vshared::readTextFile(path), BuildProjectText(p));
    EXPECT_FALSE(fs::exists(temporary));
}

TEST(SafeSave, WritesThroughSymbolicLinksAndKeepsPermissions)
{
    struct Case {
        const char* name;
        const char* link;   // the name the save is given (empty: the file itself)
        const char* target; // where the link points, relative to the folder
        ::mode_t mode;
    };
    const Case cases[] = {
        {"private file", "", "", 0600},
        {"group-readable file", "", "", 0640},
        {"relative link", "link.vpj", "real.vpj", 0644},
        {"absolute link", "abs.vpj", "", 0600},
        {"link to a link into a subfolder", "outer.vpj", "inner.vpj", 0600},
    };
    for (const Case& c : cases) {
        TempDir dir;
        fs::create_directory(dir.file("sub"));
        const std::string real = dir.file("sub/real.vpj");
        writeBytes(real, "old");
        ::chmod(real.c_str(), c.mode);
        // The save goes either to the real file or to a link that leads to it. Writing must follow
        // the links to sub/real.vpj and keep its mode bits.
        std::string saved = real;
        std::vector<std::string> links;
        if (std::string(c.name) == "relative link") {
            fs::create_symlink("sub/real.vpj", dir.file(c.link));
            saved = dir.file(c.link);
        } else if (std::string(c.name) == "absolute link") {
            fs::create_symlink(real, dir.file(c.link));
            saved = dir.file(c.link);
        } else if (std::string(c.name) == "link to a link into a subfolder") {
            fs::create_symlink("real.vpj", dir.file("sub/inner.vpj"));
            fs::create_symlink("sub/inner.vpj", dir.file(c.link));
            saved = dir.file(c.link);
        }
        Project p;
        newProject(p, 3, 1);
        SaveProject(p, saved);
        SCOPED_TRACE(c.name);
        EXPECT_EQ(vshared::readTextFile(real), BuildProjectText(p));
        if (saved != real) {
            EXPECT_TRUE(fs::is_symlink(saved));
        }
        struct stat info {};
        ASSERT_EQ(::stat(real.c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, c.mode);
        // The allowed names are the subfolder and the link names. Since otherFiles does not look
        // into sub, only the top level is checked for leftovers.
        EXPECT_EQ(otherFiles(dir, {"sub", "link.vpj", "abs.vpj", "outer.vpj"}), std::vector<std::string>());
    }
}

TEST(SafeSave, TemporaryFileOfAKilledSaveIsRemovedByTheNextSave)
{
    TempDir dir;
    const std::string path = dir.file("p.vpj");
    Project p;
    newProject(p, 3, 1);
    SaveProject(p, path);
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // A save that is killed after writing its temporary file.
        vshared::FileReplacement replacement(path);
        replacement.write("partial");
        ::raise(SIGKILL);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status));
    // Another such leftover, and files that only look alike.
    writeBytes(dir.file("p.vpj.a1B2c3.tmp"), "half a proj");
    writeBytes(dir.file("p.vpj.tmp"), "someone's file");
    writeBytes(dir.file("q.vpj.a1B2c3.tmp"), "another project's");
    // Two files are unknown before the save: the killed child's temporary file and the hand-made
    // p.vpj.a1B2c3.tmp.
    EXPECT_EQ(otherFiles(dir, {"p.vpj", "p.vpj.tmp", "q.vpj.a1B2c3.tmp"}).size(), 2u);

    SaveProject(p, path);
    EXPECT_EQ(vshared::readTextFile(path), BuildProjectText(p));
    EXPECT_EQ(otherFiles(dir, {"p.vpj", "p.vpj.tmp", "q.vpj.a1B2c3.tmp"}), std::vector<std::string>());
}

TEST(SafeSave, ConcurrentSavesEachLeaveACompleteProject)
{
    TempDir dir;
    const std::string path = dir.file("race.vpj");
    std::vector<Project> projects(6);
    std::vector<std::string> texts;
    for (size_t i = 0; i < projects.size(); ++i) {
        newProject(projects[i], 200, 1);
        // The log message makes each project's text different, so the saved file can be matched to
        // exactly one saver.
        projects[i].AddLogMessage("save " + std::to_string(i), 1);
        texts.push_back(BuildProjectText(projects[i]));
    }
    for (int round = 0; round < 20; ++round) {
        std::vector<std::thread> savers;
        std::vector<std::string> errors(projects.size());
        for (size_t i = 0; i < projects.size(); ++i)
            savers.emplace_back([&, i] {
                try {
                    SaveProject(projects[i], path);
                } catch (const std::exception& e) {
                    errors[i] = e.what();
                }
            });
        for (std::thread& t : savers) t.join();
        for (const std::string& error : errors) EXPECT_EQ(error, "");
        const std::string saved = vshared::readTextFile(path);
        EXPECT_NE(std::find(texts.begin(), texts.end(), saved), texts.end());
        ASSERT_EQ(otherFiles(dir, {"race.vpj"}), std::vector<std::string>());
    }
}

TEST(SafeSave, TextsThatWouldBreakLinesAreKeptOnOneLine)
{
    Project p;
    newProject(p, 4, 0);
    // Single-line fields must not break the file: CRLF becomes two blanks, LF becomes one blank,
    // and the quote in the preset name survives.
    p.AddLogMessage("two\r\nlines", 1);
    p.FAudioFile = "a\nb.wav";
    auto list = std::make_unique<TCustomList>("x\ny");
    p.AddCustomList(std::move(list));
    p.AddPreset("na\"me\n", 3, "");
    Project q;
    readInto(q, BuildProjectText(p), 4);
    EXPECT_EQ(q.ErrorLog.Text(0), "two  lines");
    EXPECT_EQ(q.FAudioFile, "a b.wav");
    EXPECT_EQ(q.CustomLists.Text(0), "x y");
    EXPECT_EQ(q.GetPresetName(3), "na\"me ");
}

namespace {

// The golden project read, then written again.
std::string readAndWrite(const std::string& text, int frames = 6, int actualFrames = 8)
{
    Project p;
    readInto(p, text, frames, actualFrames);
    ProjectFileReader reader(vshared::IniDocument::fromText(text));
    p.FCuts = reader.ReadStage1().cuts;
    p.SourceFile = reader.ReadStage1().lastVideoPath;
    return BuildProjectText(p);
}

std::string replacedOnce(std::string text, const std::string& from, const std::string& to)
{
    const size_t at = text.find(from);
    // Throwing when the text is not found makes a test whose edit did not apply fail instead of
    // passing unchanged.
    if (at == std::string::npos) throw std::logic_error("no " + from);
    return text.replace(at, from.size(), to);
}

std::string inserted(std::string text, const std::string& before, const std::string& what)
{
    const size_t at = text.find(before);
    if (at == std::string::npos) throw std::logic_error("no " + before);
    return text.insert(at, what);
}

} // namespace

// A project the editor saved and that was cut short anywhere before its
// last section, or whose section header was damaged, is refused: it would
// lose data when read with defaults for what is missing.
TEST(ProjectFile, ProjectsCutShortOrWithADamagedSectionHeaderAreRefused)
{
    const std::string golden = crlf(goldenText);
    const size_t lastSection = golden.find("[ERROR LOG]");
    // Every prefix of the golden text that ends before [ERROR LOG] starts must be refused,
    // including the empty text.
    for (size_t cut = 0; cut < lastSection; ++cut) {
        Project p;
        EXPECT_THROW(readInto(p, golden.substr(0, cut), 6, 8), Exception) << "cut at " << cut;
        EXPECT_FALSE(p.FFileOpen);
    }
    struct Case {
        const char* name;
        std::string text;
        std::string message;
    };
    const Case cases[] = {
        {"cut before [MATCHES]", golden.substr(0, golden.find("[MATCHES]")),
         "The project is damaged or cut short: it has no [MATCHES], [ORIGINALMATCHES], [POSTPROCESS], [DECIMATE], "
         "[NODECIMATE], [FREEZE], [SECTIONS], [ERROR LOG] sections."},
        {"cut inside [DECIMATE]", golden.substr(0, golden.find("[DECIMATE]\r\n") + 12),
         "The project is damaged or cut short: it has no [NODECIMATE], [FREEZE], [SECTIONS], [ERROR LOG] sections."},
        {"renamed [ORIGINALMATCHES]", replacedOnce(golden, "[ORIGINALMATCHES]", "[ORIGINALMATCHEZ]"),
         "The project is damaged or cut short: it has no [ORIGINALMATCHES] section."},
        {"cut inside the header before TYPE", golden.substr(0, golden.find("TYPE=") + 3),
         "The project is damaged or cut short: its header ends before TYPE."},
        {"cut inside the header", golden.substr(0, golden.find("FRAME=")),
         "The project is damaged or cut short: it has no [MATCHES], [ORIGINALMATCHES], [POSTPROCESS], [DECIMATE], "
         "[NODECIMATE], [PRESETS], [FREEZE], [SECTIONS], [ERROR LOG] sections."},
        {"collector project cut after [MATCHES]",
         "[VELTO V2]\r\nSAVEDBY=Velto Metrics Collector 8.11\r\nTYPE=1\r\n[MATCHES]\r\nc\r\nc\r\nc\r\nc\r\nc\r\nc\r\n",
         "The project is damaged or cut short: it has no [ORIGINALMATCHES], [POSTPROCESS] sections."},
        {"field-matching project without matches", "[VELTO V2]\r\nTYPE=1\r\n[SECTIONS]\r\n0,0\r\n",
         "The project is damaged or cut short: it has no [MATCHES] section."},
    };
    for (const Case& c : cases) {
        Project p;
        try {
            readInto(p, c.text, 6, 8);
            ADD_FAILURE() << c.name << ": no error";
        } catch (const EProjectFileError& e) {
            EXPECT_EQ(e.what(), c.message) << c.name;
        }
        EXPECT_FALSE(p.FFileOpen) << c.name;
    }
}

// Cut lists out of order, overlapping or reversed are refused when read.
TEST(ProjectFile, DamagedCutListsAreRefused)
{
    const std::pair<const char*, const char*> cases[] = {
        {"50,10", "The project's cut list is damaged: the cut 50,10 ends before it starts."},
        {"-5,3", "The project's cut list is damaged: the cut -5,3 starts before frame 0."},
        {"0,20,10,30", "The project's cut list is damaged: the cut 10,30 does not come after the cut 0,20."},
        {"0,20,20,30", "The project's cut list is damaged: the cut 20,30 does not come after the cut 0,20."},
    };
    for (const auto& [cuts, message] : cases) {
        ProjectFileReader reader(vshared::IniDocument::fromText("[VELTO V2]\r\nTYPE=0\r\nCUTLIST=" + std::string(cuts) +
                                                                "\r\n"));
        try {
            reader.ReadStage1();
            ADD_FAILURE() << cuts << ": no error";
        } catch (const EProjectFileError& e) {
            EXPECT_EQ(e.what(), std::string(message));
        }
    }
    ProjectFileReader good(vshared::IniDocument::fromText("[VELTO V2]\r\nTYPE=0\r\nCUTLIST=0,9,10,19\r\n"));
    EXPECT_EQ(good.ReadStage1().cuts, (TCutRanges{{0, 9}, {10, 19}}));
}

// Keys and sections the program does not know (hand edits, newer files)
// survive a load and a save, in place; so do the decoder's name and a custom
// list after a gap in the numbering.
TEST(ProjectFile, UnknownKeysAndSectionsSurviveALoadAndASave)
{
    const std::string golden = crlf(goldenText);
    std::string edited = replacedOnce(golden, "MPEG2DECODER=DGDecode\r\n", "MPEG2DECODER=DGDecodeNV\r\n");
    // A key with an unknown name and a line without "=" are placed in the header, and unknown
    // sections are placed before [PRESETS] and [DECIMATE]. All of them must be written back in the
    // same place.
    edited = inserted(edited, "CUTLIST=", "NEWKEY=new value\r\nlooks like nothing\r\n");
    edited = inserted(edited, "[PRESETS]", "[Future Things]\r\na=1\r\nb^2\r\n\r\n");
    edited = inserted(edited, "[DECIMATE]", "[MYNOTES]\r\nframe 3 looks odd\r\n\r\n");
    // Custom List 3 follows a gap after list 0, so it is kept as an unknown section rather than
    // read as a list.
    edited += "\r\n[Custom List 3]\r\n\"after a gap\"\r\n\"%s\"\r\n\"\"\r\n1\r\n4,5\r\n\r\n";
    const std::string written = readAndWrite(edited);
    EXPECT_EQ(written, edited);

    // A list written now under the kept list's number moves the kept one on.
    Project p;
    readInto(p, edited, 6, 8);
    // The golden list is 0, and three new lists take 1 to 3, so "new 2" is list 3 and the kept
    // section is renumbered to 4.
    for (int n = 0; n < 3; ++n) p.AddCustomList(std::make_unique<TCustomList>("new " + std::to_string(n)));
    const std::string text = BuildProjectText(p);
    EXPECT_NE(text.find("[Custom List 3]\r\n\"new 2\""), std::string::npos) << text;
    EXPECT_NE(text.find("[Custom List 4]\r\n\"after a gap\"\r\n\"%s\"\r\n\"\"\r\n1\r\n4,5\r\n"), std::string::npos)
        << text;
    // Another project opened in the same model keeps nothing of the first.
    readInto(p, golden, 6, 8);
    EXPECT_EQ(BuildProjectText(p).find("MYNOTES"), std::string::npos);
}

// Entries of a section written twice are all read and kept.
TEST(ProjectFile, ASectionWrittenTwiceKeepsTheEntriesOfBoth)
{
    const std::string golden = crlf(goldenText);
    // A second [DECIMATE] after the end adds frame 4, and both sections are read and then written
    // together as one section.
    const std::string twice = golden + "\r\n[DECIMATE]\r\n4\r\n";
    Project p;
    readInto(p, twice, 6, 8);
    EXPECT_TRUE(p.Frames[1].Decimate);
    EXPECT_TRUE(p.Frames[4].Decimate);
    EXPECT_NE(BuildProjectText(p).find("[DECIMATE]\r\n1\r\n4\r\n"), std::string::npos);
}
