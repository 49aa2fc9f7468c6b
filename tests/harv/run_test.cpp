/*
 * Runs THarvTaskList jobs on worker threads and checks what a run leaves behind: the host's event
 * strings and their order, which jobs stay in the list with what status and message, and the
 * project files on disk. RunFixture builds a list over a temporary folder with a recording host,
 * the test source opener and a clock taken from a GateClock. Tests hold the gate closed to keep
 * workers inside their loops while they check or cancel, then open it. Each test calls
 * RunUntilIdle before checking results, and successful jobs are gone from the list by then.
 */
#include "harv/core/debug_log.h"
#include "harv/core/harv_task_list.h"
#include "harv/core/harv_text.h"
#include "harv/core/source_shaping_plugins.h"

#include "harv_test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

namespace {

// Binary mode keeps the \r\n line ends the projects are checked for; a file that cannot be opened
// reads as an empty string.
std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Members are built in declaration order, so the host exists before list takes its address.
struct RunFixture {
    TestFolder folder;
    RecordingHost host;
    std::shared_ptr<GateClock> gate = std::make_shared<GateClock>();
    THarvTaskList list{"", nullptr, &host, TestKinds()};
    RunFixture()
    {
        list.SetSourceOpener(OpenTestSource);
        // The list's time readings come from the gate, whose WaitForWaiting and Open the tests use
        // to hold and release workers.
        list.SetClock(gate->AsClock(gate));
    }
    int Add(const std::string& name, const std::string& content, const std::string& settings)
    {
        // The project goes beside the video as name plus .vpj, the path the tests later read back.
        return list.AddTask(folder.Video(name, content), folder.Path(name + ".vpj"), settings);
    }
};

} // namespace

class HarvRun : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every run test needs a working filter chain; DebugLog is installed per test before any
        // job captures debug lines.
        if (!EngineCanRunChains()) GTEST_SKIP() << "the engine has no Cache function yet";
        DebugLog::Install();
    }
};

TEST_F(HarvRun, StartRuleWithThreeJobsAndTwoThreads)
{
    RunFixture f;
    f.list.SetMaxThreads(2);
    f.Add("a", "frames=20", "Probe=\r\n");
    f.Add("b", "frames=20", "Probe=\r\n");
    f.Add("c", "frames=20", "ProbeSafe=\r\n");
    const int a = f.list.GetItem(0).TaskId(), b = f.list.GetItem(1).TaskId(), c = f.list.GetItem(2).TaskId();
    // The gate is still closed, so the statuses below are read while a and b are held in their
    // loops.
    f.list.Start();
    // Each job captures its own debug lines: the two that read them run at
    // once, the third waits for a free worker.
    EXPECT_EQ(f.list.GetItem(0).Status(), tsRunning);
    EXPECT_EQ(f.list.GetItem(1).Status(), tsRunning);
    EXPECT_EQ(f.list.GetItem(2).Status(), tsWaiting);
    EXPECT_EQ(f.list.RunningThreads(), 2);
    // Both workers are inside their loops at the same time.
    EXPECT_TRUE(f.gate->WaitForWaiting(2));
    // Opening the gate releases both workers; c can only be created after one of them ends, which
    // the event order below confirms.
    f.gate->Open();
    RunUntilIdle(f.list);

    EXPECT_EQ(f.list.Count(), 0);
    const int endedA = f.host.IndexOf("ended " + std::to_string(a) + " ok");
    const int endedB = f.host.IndexOf("ended " + std::to_string(b) + " ok");
    const int createdC = f.host.IndexOf("create " + std::to_string(c));
    ASSERT_GE(endedA, 0);
    ASSERT_GE(endedB, 0);
    EXPECT_GT(createdC, std::min(endedA, endedB)); // the third starts when a worker is free
    EXPECT_GE(f.host.IndexOf("ended " + std::to_string(c) + " ok"), 0);
    // show is the last event, after every job has ended.
    EXPECT_EQ(f.host.Events.back(), "show");
    // Nothing is cut, so each Probe section holds the clip's 20 frames.
    EXPECT_NE(readAll(f.folder.Path("b.vpj")).find("[Probe]\r\n20 0\r\n"), std::string::npos);
    EXPECT_NE(readAll(f.folder.Path("c.vpj")).find("[ProbeSafe]\r\n20 0\r\n"), std::string::npos);
}

TEST_F(HarvRun, ChainOrderProgressAndProject)
{
    RunFixture f;
    f.gate->Open();
    // This text becomes the SAVEDBY line of the project header.
    f.list.SetSavedBy("Velto Metrics Collector 8.11");
    // Cutter=0,9 takes the 10 frames 0..9 out of 40, so Probe sees 30, as both the create event
    // and the Probe section show, while FRAMECOUNT keeps the source's 40.
    f.Add("v", "frames=40", "Cutter=0,9\r\nProbe=\r\n");
    DebugLog::Clear();
    // One line goes to the shared log and one stale line to the job's own capture; neither reaches
    // the project.
    asif_debug_output("Probe: a line of no job");
    f.list.GetItem(0).DebugLines().Append("Probe: stale line of an earlier preview");
    const int id = f.list.GetItem(0).TaskId();
    f.list.Start();
    RunUntilIdle(f.list);
    EXPECT_EQ(f.host.Events.front(), "create " + std::to_string(id) + " Cutter, Probe 30");
    EXPECT_EQ(readAll(f.folder.Path("v.vpj")), "[VELTO V2]\r\nSAVEDBY=Velto Metrics Collector 8.11\r\nLASTVIDEOPATH=" +
                                                   f.folder.Path("v") + "\r\nTYPE=0\r\nORDER=0\r\nMPEG2DECODER=DGDecode\r\n"
                                                   "FRAMECOUNT=40\r\nCUTLIST=0,9\r\n\r\n[Probe]\r\n30 0\r\n");
    // The job read only its own capture, cleared at its start, and left the shared one alone.
    EXPECT_EQ(DebugLog::Lines(), std::vector<std::string>{"Probe: a line of no job"});
    // Cleared again so later tests start from an empty shared log.
    DebugLog::Clear();
}

TEST_F(HarvRun, ProgressReportsComeFromTheWorker)
{
    RunFixture f;
    // A host of its own that keeps every progress report; the fixture supplies only the folder.
    struct ProgressHost : RecordingHost {
        std::vector<THarvProgressUpdate> reports;
        void UpdateProgress(int, const THarvProgressUpdate& r) override { reports.push_back(r); }
    } host;
    THarvTaskList list("", nullptr, &host, TestKinds());
    list.SetSourceOpener(OpenTestSource);
    uint64_t now = 5000; // every reading 600 ms later: a report at frames 0, 32, 64
    list.SetClock([&now] { return now += 600; });
    list.AddTask(f.folder.Video("p", "frames=70"), f.folder.Path("p.vpj"), "ProbeSafe=\r\n");
    list.Start();
    RunUntilIdle(list);
    ASSERT_EQ(host.reports.size(), 3u);
    EXPECT_EQ(host.reports[0].CurrentFrame, 0);
    EXPECT_EQ(host.reports[0].MessageId, 1034);
    EXPECT_EQ(host.reports[0].ElapsedTime, 600u);
    // Remaining is elapsed / (frame + 1) * (frames after it), rounded to nearest as 230.77 becomes
    // 231 below; at frame 0 of 70 that is 600 / 1 * 69 = 41400.
    EXPECT_EQ(host.reports[0].RemainingTime, 600u * 69);
    EXPECT_EQ(host.reports[1].CurrentFrame, 32);
    EXPECT_EQ(host.reports[1].RemainingTime, 2018u); // 1800 / 33 * 37 = 2018.18
    EXPECT_EQ(host.reports[2].CurrentFrame, 64);
    // Elapsed grows by 1200 between reports: 600, 1800, 3000.
    EXPECT_EQ(host.reports[2].ElapsedTime, 600u * 5);
    EXPECT_EQ(host.reports[2].RemainingTime, 231u); // 3000 / 65 * 5 = 230.77
}

TEST_F(HarvRun, AQueueWithBrokenFilesFinishesTheOthers)
{
    RunFixture f;
    f.gate->Open();
    std::vector<int> ids;
    for (int i = 0; i < 10; ++i) {
        // q3 cannot be decoded; every other clip has 5 + i frames, which its Probe section must
        // show.
        const std::string content = i == 3 ? "not a video" : "frames=" + std::to_string(5 + i);
        f.Add("q" + std::to_string(i), content, "Probe=\r\n");
        ids.push_back(f.list.GetItem(i).TaskId());
    }
    std::filesystem::remove(f.folder.Path("q6")); // gone after it was queued
    f.list.Start();
    RunUntilIdle(f.list);
    // Only the two failed jobs stay, in queue order: q3, then q6 whose file is gone.
    ASSERT_EQ(f.list.Count(), 2);
    EXPECT_EQ(f.list.GetItem(0).TaskId(), ids[3]);
    EXPECT_EQ(f.list.GetItem(0).Status(), tsFailed);
    EXPECT_NE(f.list.GetItem(0).ErrorMessage().find("cannot decode"), std::string::npos);
    EXPECT_EQ(f.list.GetItem(1).ErrorMessage(), "Video file not found.");
    for (int i : {0, 1, 2, 4, 5, 7, 8, 9}) {
        SCOPED_TRACE(i);
        EXPECT_NE(readAll(f.folder.Path("q" + std::to_string(i) + ".vpj")).find("[Probe]\r\n" + std::to_string(5 + i) + " 0"),
                  std::string::npos);
    }
    // Each failure also reaches the host as an error event, and the other eight jobs still wrote
    // their projects.
    EXPECT_TRUE(f.host.Has("error: Video file not found."));
    EXPECT_TRUE(f.host.Has("error: Failed to invoke \"FFVideoSource\""));
}

TEST_F(HarvRun, JobsThatCannotStartDoNotStopTheOthers)
{
    RunFixture f;
    f.gate->Open();
    f.list.SetMaxThreads(3);
    f.Add("a", "broken", "ProbeSafe=\r\n");
    f.Add("b", "frames=5", "Crop=\r\n"); // no metric collector
    f.Add("c", "frames=5", "ProbeSafe=\r\n");
    // Start throws once, after starting what it can, with one line per job that could not start,
    // joined by \r\n.
    try {
        f.list.Start();
        ADD_FAILURE() << "no error";
    } catch (const EHarvTaskException& e) {
        EXPECT_NE(std::string(e.what()).find("cannot decode"), std::string::npos);
        EXPECT_NE(std::string(e.what()).find("\r\nNo metric collection filter selected"), std::string::npos);
    }
    // c was started although both jobs before it failed to start.
    EXPECT_EQ(f.list.GetItem(2).Status(), tsRunning);
    RunUntilIdle(f.list);
    // a and b stay in the list; c finished and left it.
    EXPECT_EQ(f.list.Count(), 2);
    EXPECT_TRUE(std::filesystem::exists(f.folder.Path("c.vpj")));
}

TEST_F(HarvRun, CancellingLeavesTheJobFailedWithoutProject)
{
    RunFixture f;
    f.Add("x", "frames=100", "ProbeSafe=\r\n");
    f.Add("y", "frames=100", "ProbeSafe=\r\n");
    f.list.SetMaxThreads(2);
    f.list.Start();
    // Both jobs wait at the gate before the first is cancelled, so x has done at most one frame.
    ASSERT_TRUE(f.gate->WaitForWaiting(2));
    f.list.GetItem(0).CancelCollection();
    f.gate->Open();
    RunUntilIdle(f.list);
    ASSERT_EQ(f.list.Count(), 1);
    EXPECT_EQ(f.list.GetItem(0).Status(), tsFailed);
    EXPECT_EQ(f.list.GetItem(0).ErrorMessage(), "Cancelled");
    EXPECT_LE(f.list.GetItem(0).FramesDone(), 1);
    // A cancelled job leaves neither its project nor the .tmp file beside it.
    EXPECT_FALSE(std::filesystem::exists(f.folder.Path("x.vpj")));
    EXPECT_FALSE(std::filesystem::exists(f.folder.Path("x.vpj.tmp")));
    EXPECT_TRUE(std::filesystem::exists(f.folder.Path("y.vpj")));
    // Started again, it runs to the end with a new environment.
    f.list.Start();
    RunUntilIdle(f.list);
    EXPECT_EQ(f.list.Count(), 0);
    EXPECT_TRUE(std::filesystem::exists(f.folder.Path("x.vpj")));
}

TEST_F(HarvRun, CancelAllKeepsEveryJob)
{
    RunFixture f;
    f.Add("x", "frames=50", "Probe=\r\n");
    f.Add("y", "frames=50", "Probe=\r\n");
    // Launch is set, yet the cancelled run ends with show rather than an editor start.
    f.host.Launch = true;
    f.list.Start();
    ASSERT_TRUE(f.gate->WaitForWaiting(1));
    // Cancels the whole list while x is held at the gate.
    f.list.CancelCollection();
    EXPECT_TRUE(f.list.Cancelled());
    f.gate->Open();
    RunUntilIdle(f.list);
    EXPECT_EQ(f.list.Count(), 2);
    EXPECT_EQ(f.list.GetItem(0).Status(), tsFailed);
    EXPECT_EQ(f.list.GetItem(1).Status(), tsWaiting); // not started during the cancel
    // The cancel flag lasts for that run only: it is clear again once the list is idle.
    EXPECT_FALSE(f.list.Cancelled());
    EXPECT_EQ(f.host.Events.back(), "show");
}

TEST_F(HarvRun, EditorLaunchedOnTheLastProjectOrReported)
{
    RunFixture f;
    f.gate->Open();
    const std::string record = f.folder.Path("args.txt");
    const std::string editor = f.folder.Path("velto");
    // The script writes its arguments to a .part file and renames it, so the poll below never
    // reads a half-written record.
    std::ofstream(editor) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << record << ".part' && mv '" << record << ".part' '"
                          << record << "'\n";
    std::filesystem::permissions(editor, std::filesystem::perms::owner_all);
    f.list.SetEditorPath(editor);
    f.host.Launch = true;
    // With Close set, a started editor is followed by the close event.
    f.host.Close = true;
    f.Add("with space", "frames=5", "Probe=\r\n");
    f.list.Start();
    RunUntilIdle(f.list);
    // The editor runs apart from the list; polls for up to 500 × 10 ms = 5 s for its record.
    for (int i = 0; i < 500 && !std::filesystem::exists(record); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(readAll(record), f.folder.Path("with space.vpj") + "\n"); // one argument, no shell splitting
    EXPECT_EQ(f.host.Events.back(), "close");

    // A missing editor is reported; the window then stays.
    RunFixture g;
    g.gate->Open();
    g.host.Launch = true;
    g.host.Close = true;
    g.list.SetEditorPath(g.folder.Path("no-velto"));
    g.Add("v", "frames=5", "Probe=\r\n");
    g.list.Start();
    RunUntilIdle(g.list);
    EXPECT_TRUE(g.host.Has("error: Couldn't start " + g.folder.Path("no-velto")));
    EXPECT_TRUE(g.host.Has("show"));
    EXPECT_FALSE(g.host.Has("close"));
}

TEST_F(HarvRun, NoEditorWhenTheLastJobFails)
{
    RunFixture f;
    f.gate->Open();
    f.host.Launch = true;
    f.list.SetEditorPath(f.folder.Path("no-velto"));
    f.Add("ok", "frames=5", "Probe=\r\n");
    f.Add("bad", "frames=5", "Probe=\r\n");
    // Only the last job's outcome decides the launch: bad fails, so the editor path is never tried
    // even though ok succeeded.
    std::filesystem::remove(f.folder.Path("bad"));
    f.list.Start();
    RunUntilIdle(f.list);
    EXPECT_FALSE(f.host.Has("error: Couldn't start"));
    EXPECT_TRUE(f.host.Has("error: Video file not found."));
}

TEST_F(HarvRun, AnEmptyClipStillWritesItsProject)
{
    RunFixture f;
    f.gate->Open();
    // A zero-frame clip still writes its header and a ProbeSafe section reading 0 0.
    f.Add("e", "frames=0", "ProbeSafe=\r\n");
    f.list.Start();
    RunUntilIdle(f.list);
    EXPECT_EQ(f.list.Count(), 0);
    EXPECT_NE(readAll(f.folder.Path("e.vpj")).find("\r\n\r\n[ProbeSafe]\r\n0 0\r\n"), std::string::npos);
}

TEST_F(HarvRun, ConfigureShowsTheChainUpToThePlugin)
{
    RunFixture f;
    vshared::IniFile ini;
    // No host; the ini receives the new default the dialog sets.
    THarvTaskList list("", &ini, nullptr, TestKinds());
    list.SetSourceOpener(OpenTestSource);
    list.AddTask(f.folder.Video("c", "frames=40"), f.folder.Path("c.vpj"), "Cutter=0,9\r\nCrop=\r\nProbe=\r\n");
    THarvTask& task = list.GetItem(0);
    int frames = -1;
    // The hook gets the clip as built by the plugins before Crop, and what it puts in newDefault
    // becomes Crop's default in the ini.
    SetPluginDialog("Crop", [&](THarvPlugin& plugin, IAsifScriptEnvironment&, const IAsifClipPtr& video, std::string& newDefault) {
        frames = video->GetVideoInfo().num_frames;
        dynamic_cast<TCrop&>(plugin).Left = 4;
        newDefault = plugin.GetSettings();
    });
    task.Configure(1);
    // The hook is global, so it is removed before any other test configures Crop.
    SetPluginDialog("Crop", nullptr);
    EXPECT_EQ(frames, 30); // after the Cutter in front of it
    EXPECT_EQ(task.GetItem(1).GetSettings(), "4,0,0,0");
    EXPECT_EQ(ini.readString("DEFAULTS", "Crop", ""), "4,0,0,0");
    // The new default reaches jobs created afterwards.
    list.AddTask(f.folder.Path("c"), f.folder.Path("d.vpj"), "Crop=\r\n");
    EXPECT_EQ(list.GetItem(1).GetItem(1).GetSettings(), "4,0,0,0");
}
