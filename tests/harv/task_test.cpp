/*
 * Checks THarvTask and THarvTaskList without a full collection run: how a task picks its plugins,
 * their settings and order from a settings text, the job file saved and loaded with its error
 * messages, limits and status changes, configuration through a replaceable dialog hook, colour
 * space promotion against RecordingEnvironment, and the project text WriteProject builds from the
 * plugins' state. Tests set plugin fields such as FFramecount and the job's debug capture
 * directly, so output is compared byte for byte. Plugin indexes follow the default order Cutter,
 * Crop, Telecide, TFM, TFM+TelecideMetrics, SCXvid, Decimate, TDecimate, Resize.
 */
#include "harv/core/debug_log.h"
#include "harv/core/field_matching_plugins.h"
#include "harv/core/harv_task_list.h"
#include "harv/core/harv_text.h"
#include "harv/core/internal_plugins.h"
#include "harv/core/source_shaping_plugins.h"
#include "harv/core/decimation_plugins.h"

#include "harv_test_support.h"
#include "recording_environment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace {

// Returns one static list that RegisterInternalPlugins fills; every task below draws its plugin
// kinds from it.
const THarvPluginClassDynArray& nineKinds()
{
    static THarvPluginClassDynArray list;
    RegisterInternalPlugins(list);
    return list;
}

// Example: Cutter,Crop*,Resize for three plugins with only Crop selected.
std::string names(const THarvTask& task)
{
    std::string text;
    for (int i = 0; i < task.Count(); ++i) text += (i ? "," : "") + task.GetItem(i).GetName() + (task.GetItem(i).Selected() ? "*" : "");
    return text;
}

std::string readAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// Returns the what() text of a thrown std::exception, or <no error>, so EXPECT_EQ shows a missing
// throw as a mismatch; other exceptions pass through.
template <class F>
std::string messageOf(F f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "<no error>";
}

} // namespace

TEST(HarvTask, CreationSelectsKindsTakesDefaultsAndOrders)
{
    TestFolder folder;
    vshared::IniFile ini;
    // Crop gets a default in the ini before the task is made; Telecide gets none.
    ini.writeString("DEFAULTS", "Crop", "2,2,4,4");
    THarvTaskList list("", &ini, nullptr, nineKinds());
    const std::string video = folder.Video("a.avi", "x");
    // Naming a plugin selects it; an empty value takes the default, while a given value, as for
    // Resize, is used as is.
    list.AddTask(video, video + ".vpj", "Telecide=\r\nCrop=\r\nResize=640,360,Spline16\r\n");
    THarvTask& task = list.GetItem(0);
    EXPECT_EQ(names(task), "Cutter,Crop*,Telecide*,TFM,TFM+TelecideMetrics,SCXvid,Decimate,TDecimate,Resize*");
    EXPECT_EQ(task.GetItem(1).GetSettings(), "2,2,4,4");                     // the kind's default of the ini
    EXPECT_EQ(task.GetItem(2).GetSettings(), TTelecide("", false).GetSettings()); // no default: the kind's own
    EXPECT_EQ(task.GetItem(8).GetSettings(), "640,360,Spline16");
    // ProjectType joins the selected names in plugin order with a comma and a space.
    EXPECT_EQ(task.ProjectType(), "Crop, Telecide, Resize");
    EXPECT_FALSE(task.MTSafe());
    EXPECT_EQ(task.Status(), tsWaiting);
    EXPECT_EQ(task.Priority(), 0);

    list.AddTask(video, "out.vpj", "");
    EXPECT_EQ(list.GetItem(1).TaskId(), task.TaskId() + 1);
    EXPECT_EQ(list.GetItem(1).ProjectType(), "<none>");
    EXPECT_TRUE(list.GetItem(1).MTSafe());

    // A missing video throws and leaves the list at two tasks.
    EXPECT_EQ(messageOf([&] { list.AddTask(folder.Path("gone.avi"), "x.vpj", ""); }),
              "The file \"" + folder.Path("gone.avi") + "\" doesn't exist.");
    EXPECT_EQ(list.Count(), 2);
}

TEST(HarvTask, FilterOrderExchangesIntoPlace)
{
    TestFolder folder;
    const std::string video = folder.Video("a.avi", "x");
    struct Case {
        const char* order;
        const char* expected;
    };
    // Each entry k exchanges position k with the first plugin of that name, and an unknown name
    // still uses up its position. Nothing,Cutter: position 0 is skipped, then position 1 (Crop)
    // swaps with Cutter at 0, giving Crop,Cutter. Resize,Telecide: Cutter at 0 swaps with Resize
    // at 8, then Crop at 1 with Telecide at 2.
    const Case cases[] = {
        {"", "Cutter,Crop,Telecide,TFM,TFM+TelecideMetrics,SCXvid,Decimate,TDecimate,Resize"},
        {"Resize,Telecide", "Resize,Telecide,Crop,TFM,TFM+TelecideMetrics,SCXvid,Decimate,TDecimate,Cutter"},
        {"Nothing,Cutter", "Crop,Cutter,Telecide,TFM,TFM+TelecideMetrics,SCXvid,Decimate,TDecimate,Resize"},
        {"Decimate,Crop,Cutter", "Decimate,Crop,Cutter,TFM,TFM+TelecideMetrics,SCXvid,Telecide,TDecimate,Resize"},
        // Each entry exchanges with the first match, so repeats walk the plugin to the end; entries past nine are ignored.
        {"Crop,Crop,Crop,Crop,Crop,Crop,Crop,Crop,Crop,Crop,Crop,Crop", "Cutter,Telecide,TFM,TFM+TelecideMetrics,SCXvid,Decimate,TDecimate,Resize,Crop"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order);
        // Built directly with no settings text and no ini, so nothing is selected.
        THarvTask task(c.order, video, "o.vpj", nineKinds(), "", nullptr);
        EXPECT_EQ(names(task), c.expected);
    }
}

TEST(HarvTask, TheProjectMayNotBeTheVideo)
{
    TestFolder folder;
    vshared::IniFile ini;
    THarvTaskList list("", &ini, nullptr, nineKinds());
    const std::string a = folder.Video("a.avi", "x");
    std::filesystem::create_symlink(a, folder.Path("link.avi"));
    // The same file through its own path, a symlink and a ./ path is refused each time, so the
    // check compares files, not strings.
    for (const std::string& output : {a, folder.Path("link.avi"), folder.Path(".") + "/a.avi"}) {
        try {
            list.AddTask(a, output, "Telecide=\r\n");
            ADD_FAILURE() << output << ": accepted";
        } catch (const EHarvTaskException& e) {
            // The message quotes the output as given, then the video path.
            EXPECT_EQ(std::string(e.what()), "The project \"" + output + "\" would overwrite the video \"" + a + "\".");
        }
    }
    EXPECT_EQ(list.Count(), 0);
    list.AddTask(a, a + ".vpj", "Telecide=\r\n");
    // A rejected SetOutputFile keeps the earlier output.
    EXPECT_THROW(list.GetItem(0).SetOutputFile(folder.Path("link.avi")), EHarvTaskException);
    EXPECT_EQ(list.GetItem(0).OutputFile(), a + ".vpj");
}

TEST(HarvTask, SettingsTextAndJobFileRoundTrip)
{
    TestFolder folder;
    vshared::IniFile ini;
    THarvTaskList list("", &ini, nullptr, nineKinds());
    const std::string a = folder.Video("a.avi", "x"), b = folder.Video("b.mkv", "x");
    list.AddTask(a, a + ".vpj", "Cutter=10,20\r\nTelecide=\r\nDecimate=\r\nTFM=\r\n");
    list.AddTask(b, folder.Path("out.vpj"), "SCXvid=/logs/b.txt\r\n");
    THarvTask& first = list.GetItem(0);
    // MovePlugin shifts the plugins in between, unlike a filter order's exchange: Decimate goes
    // from 6 to 0 and Cutter through SCXvid move up one, so Telecide sits at 3 and TFM at 4.
    first.MovePlugin(6, 0); // Decimate first
    first.GetItem(3).SetSelected(false); // Telecide off
    dynamic_cast<TTFM&>(first.GetItem(4)).Settings.mi = 99;

    const std::string tfmText = first.GetItem(4).GetSettings();
    // Only selected plugins get a settings line, in plugin order after the file and order lines;
    // unselected Telecide keeps only its place in FilterOrder.
    EXPECT_EQ(first.GetSettings(), "SourceFile=" + a + "\r\nDestinationFile=" + a + ".vpj\r\n"
                                   "FilterOrder=Decimate,Cutter,Crop,Telecide,TFM,TFM+TelecideMetrics,SCXvid,TDecimate,Resize\r\n"
                                   "Decimate=\r\nCutter=10,20\r\nTFM=" + tfmText + "\r\n");
    const std::string file = folder.Path("harv.tasks");
    list.SaveTasks(file);
    // A job file is a [MAIN] section with Version=22 and the count, then one [ProjectN] section
    // per task holding its settings text.
    EXPECT_EQ(readAll(file), "[MAIN]\r\nVersion=22\r\nProjectCount=2\r\n\r\n[Project0]\r\n" + first.GetSettings() +
                                 "\r\n\r\n[Project1]\r\n" + list.GetItem(1).GetSettings() + "\r\n\r\n");

    THarvTaskList loaded("", &ini, nullptr, nineKinds());
    // LoadTasks overwrites errors, so the old text must be gone.
    std::string errors = "old";
    EXPECT_EQ(loaded.LoadTasks(file, errors), 2);
    EXPECT_EQ(errors, "");
    ASSERT_EQ(loaded.Count(), 2);
    EXPECT_EQ(loaded.GetItem(0).GetSettings(), first.GetSettings());
    EXPECT_EQ(loaded.GetItem(1).GetSettings(), list.GetItem(1).GetSettings());
    EXPECT_EQ(names(loaded.GetItem(0)), "Decimate*,Cutter*,Crop,Telecide,TFM*,TFM+TelecideMetrics,SCXvid,TDecimate,Resize");
    EXPECT_EQ(dynamic_cast<TTFM&>(loaded.GetItem(0).GetItem(4)).Settings.mi, 99);
    // Telecide came back unselected, with the kind's defaults.
    EXPECT_EQ(loaded.GetItem(0).GetItem(3).GetSettings(), TTelecide("", false).GetSettings());
}

TEST(HarvTaskList, JobFileVersionsAndFailedJobs)
{
    TestFolder folder;
    vshared::IniFile ini;
    const std::string a = folder.Video("a.avi", "x");
    // Each load writes the text, loads it into a fresh list and checks the returned count against
    // that list.
    auto load = [&](const std::string& text, std::string& errors) {
        std::ofstream(folder.Path("j.tasks"), std::ios::binary) << text;
        THarvTaskList list("", &ini, nullptr, nineKinds());
        int count = list.LoadTasks(folder.Path("j.tasks"), errors);
        EXPECT_EQ(list.Count(), count);
        return count;
    };
    const std::string job = "[Project0]\r\nSourceFile=" + a + "\r\nDestinationFile=o.vpj\r\nFilterOrder=\r\nTelecide=\r\n\r\n";
    std::string errors;
    EXPECT_EQ(load("[MAIN]\r\nProjectCount=1\r\n\r\n" + job, errors), 1); // no Version: 22
    // Another version loads nothing and is named in errors.
    EXPECT_EQ(load("[MAIN]\r\nVersion=21\r\nProjectCount=1\r\n\r\n" + job, errors), 0);
    EXPECT_EQ(errors, "The job file \"" + folder.Path("j.tasks") + "\" is of another version (21) and was not loaded.\r\n");
    // An empty file loads nothing and is no error; errors is cleared from the previous load.
    EXPECT_EQ(load("", errors), 0);
    EXPECT_EQ(errors, "");
    // What makes the whole file unusable is told, so that the caller keeps the file.
    const struct {
        std::string text;
        int loaded;
        const char* told;
    } damaged[] = {
        {std::string(300, '\0'), 0, "is damaged or not a job file: it has no [MAIN] section."},
        {"PK\x03\x04\x14\0\0\0\x08\0", 0, "is damaged or not a job file: it has no [MAIN] section."},
        {"[MAIN]\r\nVersion=22\r\nProjectCount=x\r\n\r\n" + job, 0, "is damaged: its job count \"x\" is not a number of jobs."},
        {"[MAIN]\r\nVersion=22\r\nProjectCount=0\r\n\r\n" + job, 0, "holds more jobs than it counts (0)"},
    };
    for (const auto& d : damaged) {
        SCOPED_TRACE(d.told);
        EXPECT_EQ(load(d.text, errors), d.loaded);
        EXPECT_NE(errors.find(d.told), std::string::npos) << errors;
    }

    const std::string gone = folder.Path("gone.avi");
    const std::string text = "[MAIN]\r\nVersion=22\r\nProjectCount=3\r\n\r\n" + job +
                             "[Project1]\r\nSourceFile=" + gone + "\r\nDestinationFile=g.vpj\r\nFilterOrder=\r\n\r\n"
                             "[Project2]\r\nSourceFile=" + a + "\r\nDestinationFile=h.vpj\r\nFilterOrder=\r\nTelecide=XYZ\r\n";
    // Bad jobs fail one by one, each ending in Failed to load task., and do not stop the rest: of
    // three, only Project0 loads.
    EXPECT_EQ(load(text, errors), 1);
    EXPECT_EQ(errors, "The file \"" + gone + "\" doesn't exist. Failed to load task.\r\n"
                      "'$XY' is not a valid integer value (a settings text is two hexadecimal digits per byte) in the "
                      "settings of Telecide: \"XYZ\" Failed to load task.\r\n");
    // A damaged count (found by fuzzing: it ran on for minutes) ends at the first missing job.
    EXPECT_EQ(load("[MAIN]\r\nVersion=22\r\nProjectCount=2000000000\r\n\r\n" + job, errors), 1);
    // 1999999999 is the 2000000000 counted minus the one job found.
    EXPECT_EQ(errors, "[Project1] is missing: 1999999999 of the jobs the file counts are not in it. Failed to load task.\r\n");
}

TEST(HarvTaskList, LimitsAndStatusRules)
{
    TestFolder folder;
    THarvTaskList list("", nullptr, nullptr, nineKinds());
    // Zero and negative counts are refused with one message, leaving the default of 1.
    for (int bad : {0, -3}) EXPECT_EQ(messageOf([&] { list.SetMaxThreads(bad); }), "At least one worker thread must be allowed");
    EXPECT_EQ(list.MaxThreads(), 1);
    list.SetMaxThreads(2);
    EXPECT_EQ(list.MaxThreads(), 2);
    // SavedBy is the class name until SetSavedBy is called.
    EXPECT_EQ(list.SavedBy(), "THarvTaskList");

    const std::string a = folder.Video("a.avi", "x");
    list.AddTask(a, folder.Path("a.vpj"), "Cutter=\r\nCrop=\r\nResize=\r\n");
    THarvTask& task = list.GetItem(0);
    // Cutter, Crop and Resize collect no metrics, so collection is refused and the task marked
    // failed; ResetStatus returns it to waiting.
    EXPECT_EQ(messageOf([&] { task.CollectMetrics(); }), "No metric collection filter selected");
    EXPECT_EQ(task.Status(), tsFailed);
    task.ResetStatus();
    EXPECT_EQ(task.Status(), tsWaiting);

    list.AddTask(a, folder.Path("b.vpj"), "Telecide=\r\n");
    // The video is deleted after the task was added, so collection checks for it again.
    std::filesystem::remove(a);
    EXPECT_EQ(messageOf([&] { list.GetItem(1).CollectMetrics(); }), "Video file not found.");
    EXPECT_EQ(list.GetItem(1).Status(), tsFailed);
}

TEST(HarvTask, ConfigureRules)
{
    TestFolder folder;
    vshared::IniFile ini;
    THarvTaskList list("", &ini, nullptr, nineKinds());
    const std::string a = folder.Video("a.avi", "x");
    list.AddTask(a, "o.vpj", "Decimate=\r\nResize=\r\nSCXvid=\r\n");
    THarvTask& task = list.GetItem(0);
    EXPECT_EQ(messageOf([&] { task.Configure(2); }), "No configuration possible"); // Telecide not selected
    EXPECT_EQ(messageOf([&] { task.Configure(6); }), "No configuration possible"); // Decimate has none

    // Resize's dialog is replaced by a hook that counts calls, widens the plugin and returns its
    // settings as the new default.
    int shown = 0;
    SetPluginDialog("Resize", [&](THarvPlugin& plugin, IAsifScriptEnvironment&, const IAsifClipPtr& video, std::string& newDefault) {
        ++shown;
        EXPECT_EQ(video, nullptr); // a dialog without video
        dynamic_cast<TResize&>(plugin).Width = 1024;
        newDefault = plugin.GetSettings();
    });
    task.Configure(8);
    EXPECT_EQ(shown, 1);
    // The new default lands under DEFAULTS; height 480 and Bicubic are the plugin's untouched
    // settings.
    EXPECT_EQ(ini.readString("DEFAULTS", "Resize", ""), "1024,480,Bicubic");
    EXPECT_EQ(messageOf([&] { task.Configure(5); }), "The plugin SCXvid has no configuration.");
    // Removed so the global hook does not reach other tests.
    SetPluginDialog("Resize", nullptr);
}

TEST(HarvTask, PromoteColorSpace)
{
    RecordingEnvironment env;
    const TColorSpaces yuy2Only{csYUY2}, telecide{csYV12, csYUY2}, all{csYV12, csYUY2, csRGB24, csRGB32};
    IAsifClipPtr yv12 = env.NewClip(5, 64, 48, CS_YV12);
    // An accepted space returns the same clip and records no call.
    EXPECT_EQ(THarvTask::PromoteColorSpace(env, yv12, telecide), yv12);
    THarvTask::PromoteColorSpace(env, yv12, yuy2Only);
    // clip1 is the environment's first clip; YV12 becomes YUY2 with interlaced=true.
    EXPECT_EQ(env.Calls.back(), "ConvertToYUY2(clip1, interlaced=true)");
    // I420 also promotes to YUY2, adding exactly one recorded call.
    THarvTask::PromoteColorSpace(env, env.NewClip(5, 64, 48, CS_I420), yuy2Only);
    EXPECT_EQ(env.Calls.size(), 2u);
    IAsifClipPtr rgb32 = env.NewClip(5, 64, 48, CS_BGR32);
    EXPECT_EQ(THarvTask::PromoteColorSpace(env, rgb32, all), rgb32);
    // RGB and YUY2 sources have no promotion to YV12 alone.
    for (int32_t type : {CS_BGR24, CS_BGR32, CS_YUY2}) {
        EXPECT_EQ(messageOf([&] { THarvTask::PromoteColorSpace(env, env.NewClip(5, 64, 48, type), TColorSpaces{csYV12}); }),
                  "Target filter doesn't support the current colorspace and no suitable promotion possible.");
    }
    // Pixel type 0 is refused even when every space is accepted.
    EXPECT_THROW(THarvTask::PromoteColorSpace(env, env.NewClip(5, 64, 48, 0), all), EHarvTaskException);
}

TEST(HarvTask, WriteProjectHeaderAndSections)
{
    TestFolder folder;
    // Debug lines are captured per job once DebugLog is installed; clearing starts the shared log
    // empty.
    DebugLog::Install();
    DebugLog::Clear();
    THarvTaskList list("", nullptr, nullptr, nineKinds());
    list.SetSavedBy("Velto Metrics Collector 8.11");
    const std::string a = folder.Video("a.avi", "x");
    // The fourth argument orders Cutter and Telecide first, so they are plugins 0 and 1.
    list.AddTask(a, folder.Path("a.vpj"), "Cutter=0,9\r\nTelecide=\r\n", "Cutter,Telecide");
    THarvTask& task = list.GetItem(0);
    // Frame counts are set directly: 12 for FRAMECOUNT, and 2 rows of Telecide data.
    dynamic_cast<TCutter&>(task.GetItem(0)).FFramecount = 12;
    dynamic_cast<TTelecide&>(task.GetItem(1)).FFramecount = 2;
    asif_debug_output("Telecide: frame 5: a line of no job"); // not this job's
    // The lines arrive out of frame order, but the project lists rows by frame, frame 0 first, and
    // leaves out the shared log's line.
    task.DebugLines().Append("Telecide: frame 1: [using c] [interlaced]");
    task.DebugLines().Append("Telecide: frame 0: matches: 1 2 3");
    task.WriteProject();
    EXPECT_EQ(readAll(folder.Path("a.vpj")),
              "[VELTO V2]\r\nSAVEDBY=Velto Metrics Collector 8.11\r\nLASTVIDEOPATH=" + a +
                  "\r\nTYPE=1\r\nORDER=1\r\nMPEG2DECODER=DGDecode\r\nFRAMECOUNT=12\r\nCUTLIST=0,9\r\n\r\n"
                  "[METRICS]\r\n3 2 1 0 0 0\r\n0 0 0 0 0 0\r\n\r\n[MATCHES]\r\nn\r\nc\r\n\r\n[ORIGINALMATCHES]\r\nn\r\nc\r\n\r\n"
                  "[POSTPROCESS]\r\n1\r\n\r\n");

    list.AddTask(a, folder.Path("s.vpj"), "SCXvid=\r\n");
    TSCXvid& scxvid = dynamic_cast<TSCXvid&>(list.GetItem(1).GetItem(5));
    // SCXvid reads its log from FLogPath; the two i lines, frames 0 and 2 once the comment and
    // blank line are skipped, become the sections 0,0 and 2,0.
    scxvid.FLogPath = THarvPlugin::GetTempFile();
    std::ofstream(scxvid.FLogPath) << "# stats\n\ni 1\np 1\ni 1\n";
    list.GetItem(1).WriteProject();
    EXPECT_EQ(readAll(folder.Path("s.vpj")), "[VELTO V2]\r\nSAVEDBY=Velto Metrics Collector 8.11\r\nLASTVIDEOPATH=" + a +
                                                 "\r\nTYPE=0\r\nORDER=0\r\nMPEG2DECODER=DGDecode\r\n\r\n[SECTIONS]\r\n0,0\r\n2,0\r\n");

    // A failing plugin leaves any earlier project file untouched and no temporary file behind.
    dynamic_cast<TTelecide&>(task.GetItem(1)).FFramecount = 0;
    task.DebugLines().Append("Telecide: frame 99: [using c]");
    EXPECT_THROW(task.WriteProject(), ERangeError);
    EXPECT_NE(readAll(folder.Path("a.vpj")).find("FRAMECOUNT=12"), std::string::npos);
    int files = 0;
    for (auto& entry : std::filesystem::directory_iterator(folder.Path(""))) files += entry.is_regular_file();
    // Three regular files are the video and the two projects, so no temporary file remained.
    EXPECT_EQ(files, 3);
    // Cleared so the shared log does not carry into other tests.
    DebugLog::Clear();
}
