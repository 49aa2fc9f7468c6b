// Collection on telecined video with the real filters, read back by the
// editor's project reader.
#include "harv/core/debug_log.h"
#include "harv/core/field_matching_plugins.h"
#include "harv/core/harv_task_list.h"
#include "harv/core/internal_plugins.h"

#include "common/source_clip.h"
#include "common/text_file.h"
#include "velto/core/project.h"
#include "velto/core/project_file.h"

#include "fixtures.h"
#include "harv_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// 30 frames of 3:2 telecined testsrc2 (six cycles "ccnnc" as matches).
std::string telecined(const std::string& order)
{
    // Any order other than "tff" gives a bottom-field-first telecine.
    return testing_support::ffmpegFixture(
        "harv_telecine_" + order + ".mkv", "-f lavfi -i testsrc2=size=160x120:rate=24000/1001 -frames:v 30 -vf telecine=first_field=" +
                                               std::string(order == "tff" ? "t" : "b") +
                                               ":pattern=23 -c:v ffv1 -pix_fmt yuv420p");
}

// The same, with the field order flagged in the stream as a capture has it.
std::string flaggedTelecine(const std::string& order)
{
    // setfield writes the field order into the stream, so a job given no order can read it from
    // the video.
    return testing_support::ffmpegFixture(
        "harv_telecine_flagged_" + order + ".mkv",
        "-f lavfi -i testsrc2=size=160x120:rate=24000/1001 -frames:v 30 -vf telecine=first_field=" +
            std::string(order == "tff" ? "t" : "b") + ":pattern=23,setfield=" + order + " -c:v ffv1 -level 3 -pix_fmt yuv420p");
}

const THarvPluginClassDynArray& nineKinds()
{
    // The list is function-static, so it outlives every task list built from it.
    static THarvPluginClassDynArray list;
    RegisterInternalPlugins(list);
    return list;
}

bool engineHas(const char* function)
{
    // A fresh environment knows only the engine's own functions, so no plugin loading affects the
    // answer.
    TAsifScriptEnvironment env;
    return env.FunctionExists(function);
}

// Opens the project the way the editor does: stage 1, the source clip with
// its cut list, stage 2.
void readBack(const std::string& projectPath, const std::string& video, velto::Project& project)
{
    // The order matters: stage 1 gives the video path and cut list, the source clip is built with
    // those cuts, and InitFrames must size the frames from the cut clip before ReadStage2 fills
    // them. The frame rate is fixed here rather than read from the project.
    velto::ProjectFileReader reader(projectPath);
    const velto::ProjectStage1 stage1 = reader.ReadStage1();
    EXPECT_EQ(stage1.lastVideoPath, video);
    std::vector<SourceCut> cuts;
    for (const velto::TCutRange& c : stage1.cuts) cuts.push_back({c.CutStart, c.CutEnd});
    TAsifScriptEnvironment env;
    int actual = 0;
    IAsifClipPtr clip = BuildEditorSourceClip(env, "", video, cuts, actual);
    project.SetDefaults();
    project.FFPS = 30000.0 / 1001.0;
    project.FActualFramecount = actual;
    project.FCuts = stage1.cuts;
    project.InitFrames(clip->GetVideoInfo().num_frames);
    reader.ReadStage2(project);
}

std::string matchText(const velto::Project& project)
{
    std::string text;
    // Match values 0, 1 and 2 print as n, c and p.
    for (const velto::TFrame& f : project.Frames) text += "ncp"[f.Match];
    return text;
}

// Runs one job on `video` into the folder and returns its project path; fails the test when the job fails.
std::string collect(const TestFolder& folder, const std::string& video, const std::string& settings,
                    const std::string& order, const std::string& name)
{
    // The fourth argument is the plugin sequence ("Cutter,Telecide" below), empty to keep the
    // default. A finished job leaves the list, so a count of zero means it succeeded; otherwise
    // the remaining item's error is shown.
    RecordingHost host;
    THarvTaskList list("", nullptr, &host, nineKinds());
    list.SetSavedBy(CollectorCaption);
    const std::string output = folder.Path(name);
    list.AddTask(video, output, settings, order);
    list.Start();
    RunUntilIdle(list);
    EXPECT_EQ(list.Count(), 0) << (list.Count() ? list.GetItem(0).ErrorMessage() : "");
    return output;
}

std::string telecideSettings(uint8_t order)
{
    // Order 1 is passed for top field first and 0 for bottom; the project's ORDER line uses the
    // same values.
    TTelecide telecide("", true);
    telecide.Settings.order = order;
    return telecide.GetSettings();
}

class HarvEndToEnd : public ::testing::Test {
protected:
    void SetUp() override { DebugLog::Install(); }
};

} // namespace

// Set up, or with the defaults of a job added in the window: field matchers
// nobody set up match in the video's own field order.
TEST_F(HarvEndToEnd, TelecideAndDecimateOnBothFieldOrders)
{
    // Four runs: each field order, once with Telecide's order set explicitly and once with empty
    // settings, which leaves the defaults.
    for (const char* order : {"tff", "bff"})
    for (const bool defaults : {false, true}) {
        SCOPED_TRACE(std::string(order) + (defaults ? ", default settings" : ", order set"));
        const std::string video = flaggedTelecine(order);
        TestFolder folder;
        const std::string telecide = defaults ? "" : telecideSettings(order[0] == 't');
        const std::string project = collect(folder, video, "Telecide=" + telecide + "\r\nDecimate=\r\n", "",
                                            std::string(order) + ".vpj");
        const std::string text = vshared::readTextFile(project);
        // The header is compared only up to the metrics. TYPE=1 marks field matching, and
        // FRAMECOUNT is the fixture's 30 frames.
        EXPECT_EQ(text.substr(0, text.find("[METRICS]")),
                  "[VELTO V2]\r\nSAVEDBY=Velto Metrics Collector 8.11\r\nLASTVIDEOPATH=" + video + "\r\nTYPE=1\r\nORDER=" +
                      (order[0] == 't' ? "1" : "0") + "\r\nMPEG2DECODER=DGDecode\r\nFRAMECOUNT=30\r\n\r\n");

        velto::Project p;
        readBack(project, video, p);
        EXPECT_EQ(p.OpenMode, velto::ProjectTypeFieldMatching);
        ASSERT_EQ(p.FrameCount(), 30);
        // Only the first 25 frames, five full "ccnnc" cycles, are checked.
        EXPECT_EQ(matchText(p).substr(0, 25), "ccnncccnncccnncccnncccnnc");
        // Decimation metrics: the repeated frame of every cycle (4, 9, 14, ...) differs from its
        // neighbour by nothing, every other frame by something.
        for (int f = 1; f < 30; ++f) {
            SCOPED_TRACE(f);
            if (f % 5 == 4) EXPECT_EQ(p.Frames[size_t(f)].DMetric, 0);
            else EXPECT_GT(p.Frames[size_t(f)].DMetric, 0);
        }
        int withMetrics = 0;
        // Each bool adds 0 or 1, so every frame needs at least one nonzero match metric.
        for (const velto::TFrame& f : p.Frames) withMetrics += f.MMetric[0] + f.MMetric[1] + f.MMetric[2] > 0;
        EXPECT_EQ(withMetrics, 30);
    }
}

TEST_F(HarvEndToEnd, CutterBeforeTelecideRecordsTheUncutVideo)
{
    const std::string video = telecined("tff");
    TestFolder folder;
    const std::string project = collect(folder, video, "Cutter=0,4,20,24\r\nTelecide=\r\n", "Cutter,Telecide", "cut.vpj");
    const std::string text = vshared::readTextFile(project);
    // FRAMECOUNT stays 30, the uncut count, and the cuts are written as flat start,end pairs.
    EXPECT_NE(text.find("\r\nFRAMECOUNT=30\r\nCUTLIST=0,4,20,24\r\n\r\n[METRICS]"), std::string::npos);
    velto::Project p;
    readBack(project, video, p);
    // 30 frames minus two inclusive five-frame cuts leaves 20.
    ASSERT_EQ(p.FrameCount(), 20);
    EXPECT_EQ(p.FCuts, (velto::TCutRanges{{0, 4}, {20, 24}}));
    // Both cuts fall on cycle boundaries, so frames 5–19 and 25–29 still read as four whole
    // "ccnnc" cycles.
    EXPECT_EQ(matchText(p).substr(0, 20), "ccnncccnncccnncccnnc");
}

TEST_F(HarvEndToEnd, TFMAndTDecimate)
{
    if (!engineHas("TFM")) GTEST_SKIP() << "the engine has no TFM yet";
    const std::string video = telecined("tff");
    TTFM tfm("", true);
    tfm.Settings.field = 1;
    TestFolder folder;
    const std::string project = collect(folder, video, "TFM=" + tfm.GetSettings() + "\r\nTDecimate=\r\n", "", "tfm.vpj");
    velto::Project p;
    readBack(project, video, p);
    EXPECT_EQ(p.OpenMode, velto::ProjectTypeFieldMatching);
    ASSERT_EQ(p.FrameCount(), 30);
    // Keeping the top field, TFM pairs the combed frames with the previous bottom
    // field: the film frame before them repeats at the third frame of each cycle.
    EXPECT_EQ(matchText(p).substr(0, 25), "ccppcccppcccppcccppcccppc");
    // The repeats differ only in the lowest bits of TFM's hint stamp.
    for (int f = 1; f < 30; ++f) {
        SCOPED_TRACE(f);
        // The repeats here are frames 2, 7, 12, …, 27.
        if (f % 5 == 2) EXPECT_LE(p.Frames[size_t(f)].DMetric, 2);
        else EXPECT_GT(p.Frames[size_t(f)].DMetric, 1000);
    }
}

TEST_F(HarvEndToEnd, SceneChangesOnlyMakeASectionsProject)
{
    const std::string video = telecined("bff");
    TestFolder folder;
    const std::string project = collect(folder, video, "SCXvid=\r\n", "", "scenes.vpj");
    const std::string text = vshared::readTextFile(project);
    // A scenes-only job writes TYPE=0 and no FRAMECOUNT line, and a sections list starting "0,0"
    // follows the header.
    EXPECT_EQ(text.substr(0, text.find("[SECTIONS]\r\n0,0\r\n")),
              "[VELTO V2]\r\nSAVEDBY=Velto Metrics Collector 8.11\r\nLASTVIDEOPATH=" + video +
                  "\r\nTYPE=0\r\nORDER=0\r\nMPEG2DECODER=DGDecode\r\n\r\n");
    velto::Project p;
    readBack(project, video, p);
    EXPECT_EQ(p.OpenMode, velto::ProjectTypeFreezeAndSections);
    EXPECT_GE(p.Sections.Count(), 1);
}

// Jobs whose plugins read debug lines capture them per job: two Telecide and
// Decimate jobs run at the same time and write what they write one after the other.
TEST_F(HarvEndToEnd, ConcurrentDebugLineJobsWriteTheSequentialProjects)
{
    const std::vector<std::string> videos{telecined("tff"), telecined("bff")};
    // With a gate, the clock passed to the list holds the workers until Open, which forces the two
    // jobs to overlap.
    auto run = [&](int maxJobs, std::shared_ptr<GateClock> gate) {
        TestFolder folder;
        RecordingHost host;
        THarvTaskList list("", nullptr, &host, nineKinds());
        list.SetSavedBy(CollectorCaption);
        list.SetMaxThreads(maxJobs);
        if (gate) list.SetClock(gate->AsClock(gate));
        for (size_t i = 0; i < videos.size(); ++i)
            list.AddTask(videos[i], folder.Path(std::to_string(i) + ".vpj"),
                         "Telecide=" + telecideSettings(i == 0) + "\r\nDecimate=\r\n", "");
        list.Start();
        if (gate) {
            EXPECT_EQ(list.RunningThreads(), 2);
            // Opening the gate only once both workers wait proves the jobs really ran at the same
            // time.
            EXPECT_TRUE(gate->WaitForWaiting(2)); // both workers inside their loops at once
            gate->Open();
        }
        RunUntilIdle(list);
        EXPECT_EQ(list.Count(), 0) << (list.Count() ? list.GetItem(0).ErrorMessage() : "");
        std::vector<std::string> projects;
        for (size_t i = 0; i < videos.size(); ++i) projects.push_back(vshared::readTextFile(folder.Path(std::to_string(i) + ".vpj")));
        return projects;
    };
    // The one-job run gives the reference text; the two-job run must match it byte for byte.
    const std::vector<std::string> sequential = run(1, nullptr);
    const std::vector<std::string> concurrent = run(2, std::make_shared<GateClock>());
    ASSERT_EQ(concurrent.size(), 2u);
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_NE(sequential[i].find("[METRICS]"), std::string::npos);
        EXPECT_EQ(concurrent[i], sequential[i]);
    }
    // The two projects must differ, so equal results cannot come from one job's output written
    // twice.
    EXPECT_NE(sequential[0], sequential[1]);
}

TEST_F(HarvEndToEnd, TenVideosWithOneBrokenFile)
{
    const std::string video = telecined("tff");
    TestFolder folder;
    RecordingHost host;
    THarvTaskList list("", nullptr, &host, nineKinds());
    list.SetMaxThreads(2);
    for (int i = 0; i < 10; ++i) {
        const std::string path = folder.Path("v" + std::to_string(i) + ".mkv");
        // v6.mkv gets text that is not a video, so its job fails while the other nine run.
        if (i == 6) folder.Video("v6.mkv", "this is not a video");
        else std::filesystem::copy_file(video, path);
        list.AddTask(path, path + ".vpj", "TDecimate=\r\n");
    }
    list.Start();
    RunUntilIdle(list);
    // Only the failed job stays in the list; every finished one was removed.
    ASSERT_EQ(list.Count(), 1);
    EXPECT_EQ(list.GetItem(0).InputFile(), folder.Path("v6.mkv"));
    EXPECT_EQ(list.GetItem(0).Status(), tsFailed);
    EXPECT_FALSE(list.GetItem(0).ErrorMessage().empty());
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(std::filesystem::exists(folder.Path("v" + std::to_string(i) + ".mkv.vpj")), i != 6) << i;
}

TEST_F(HarvEndToEnd, CommandLineCollect)
{
    const std::string video = telecined("tff");
    TestFolder folder;
    // The space in the name checks that the command quotes paths.
    const std::string copy = folder.Path("clip one.mkv");
    std::filesystem::copy_file(video, copy);
    std::string output;
    const std::string cli = VELTO_CLI_PATH;
    int rc = testing_support::runCommand("'" + cli + "' collect '" + copy + "' --jobs 2 2>&1", &output);
    EXPECT_EQ(rc, 0) << output;
    // With no --plugins option, the job uses Telecide and Decimate and names them in its first
    // line.
    EXPECT_NE(output.find("[job 1] Telecide, Decimate: " + copy), std::string::npos) << output;
    EXPECT_NE(output.find("[job 1] frame 0/"), std::string::npos) << output;
    EXPECT_NE(output.find("[job 1] done: " + copy + ".vpj"), std::string::npos) << output;
    // rfind at position 0 is a prefix test: the project must start with this header.
    EXPECT_EQ(vshared::readTextFile(copy + ".vpj").rfind("[VELTO V2]\r\nSAVEDBY=Velto Metrics Collector 8.11\r\n", 0), 0u);
    velto::Project p;
    readBack(copy + ".vpj", copy, p);
    EXPECT_EQ(matchText(p).substr(0, 5), "ccnnc");

    output.clear();
    rc = testing_support::runCommand("'" + cli + "' collect '" + copy + "' '" + folder.Path("missing.mkv") +
                                         "' --plugins Cutter=0,9,Telecide 2>&1",
                                     &output);
    // A missing input gives exit code 1, yet the existing file is still collected again, now with
    // the cut list.
    EXPECT_EQ(rc, 1) << output;
    EXPECT_NE(output.find("The file \"" + folder.Path("missing.mkv") + "\" doesn't exist."), std::string::npos) << output;
    EXPECT_NE(vshared::readTextFile(copy + ".vpj").find("CUTLIST=0,9"), std::string::npos);

    // The field order comes from the video's stream unless told.
    const std::string bff = testing_support::ffmpegFixture(
        "harv_telecine_bff_flagged.mkv", "-f lavfi -i testsrc2=size=160x120:rate=24000/1001 -frames:v 30 -vf "
                                         "telecine=first_field=b:pattern=23,setfield=bff -c:v ffv1 -pix_fmt yuv420p");
    // A stream flagged bff with no option gives ORDER=0. An unflagged bff video with "--order bff"
    // also gives 0. "--order TFF" overrides the stream flag and shows that the value ignores case.
    for (const auto& [video, options, orderLine] :
         {std::tuple{bff, std::string(), "ORDER=0"}, std::tuple{telecined("bff"), std::string("--order bff"), "ORDER=0"},
          std::tuple{bff, std::string("--order TFF"), "ORDER=1"}}) {
        const std::string project = folder.Path("order.vpj");
        output.clear();
        rc = testing_support::runCommand("'" + cli + "' collect '" + video + "' -o '" + project + "' " + options + " 2>&1",
                                         &output);
        ASSERT_EQ(rc, 0) << output;
        EXPECT_NE(vshared::readTextFile(project).find(std::string("\r\n") + orderLine + "\r\n"), std::string::npos)
            << options;
        velto::Project p;
        readBack(project, video, p);
        // The "ccnnc" pattern is checked only where the order matches the video's real field
        // order.
        if (std::string(orderLine) == "ORDER=0") {
            EXPECT_EQ(matchText(p).substr(0, 5), "ccnnc") << options;
        }
    }
    // TFM without settings keeps the field of the order, so its p is the project's p.
    {
        const std::string project = folder.Path("tfm.vpj");
        output.clear();
        rc = testing_support::runCommand("'" + cli + "' collect '" + copy + "' -o '" + project + "' --plugins TFM 2>&1",
                                         &output);
        ASSERT_EQ(rc, 0) << output;
        velto::Project p;
        readBack(project, copy, p);
        EXPECT_EQ(matchText(p).substr(0, 10), "ccppcccppc");
    }
    output.clear();
    rc = testing_support::runCommand("'" + cli + "' collect '" + copy + "' --order up 2>&1", &output);
    // Usage errors such as a bad --order value give exit code 2, unlike the 1 for a missing file.
    EXPECT_EQ(rc, 2);
    EXPECT_NE(output.find("--order takes tff, bff or source"), std::string::npos) << output;

    output.clear();
    rc = testing_support::runCommand("'" + cli + "' collect '" + copy + "' --plugins Telecide,Nothing 2>&1", &output);
    // An unknown plugin name is also a usage error with exit code 2.
    EXPECT_EQ(rc, 2);
    EXPECT_NE(output.find("unknown plugin \"Nothing\""), std::string::npos) << output;
}
