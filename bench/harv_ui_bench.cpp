// harv_ui_bench preview VIDEO
//   Latency of the configuration dialogs' live preview: from a changed value
//   or a slider step to the new picture on screen, for Telecide and TFM.
// harv_ui_bench screenshots VIDEO FOLDER
//   Saves pictures of the main window, the progress window and every plugin
//   dialog (run it under a real or virtual X server to look at them).
// harv_ui_bench run [--jobs N] [--plugins A,B] VIDEO...
//   Adds the videos in the main window, selects the plugins, presses Start and
//   waits until the window shows again; prints the wall time.
#include "common/source_clip.h"
#include "harv/core/collector_paths.h"
#include "harv/ui/job_list_model.h"
#include "harv/ui/crop_form.h"
#include "harv/ui/cutter_form.h"
#include "harv/ui/main_form.h"
#include "harv/ui/resize_form.h"
#include "harv/ui/telecide_form.h"
#include "harv/ui/tfm_form.h"

#include "common/prompt_scripted.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListView>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <functional>
#include <vector>

namespace {

// Holds samples in milliseconds. print sorts them, so it reports order statistics rather than the
// order of capture.
struct Stats {
    std::vector<double> ms;
    void print(const char* what)
    {
        std::sort(ms.begin(), ms.end());
        // Picks the element at floor(q*n), clamped to the last one: with 40 samples the median is
        // index 20 and p90 is index 36.
        auto at = [&](double q) { return ms[std::min(ms.size() - 1, size_t(q * double(ms.size())))]; };
        std::printf("%-44s n=%3zu  median %6.1f ms  p90 %6.1f ms  max %6.1f ms\n", what, ms.size(), at(0.5), at(0.9),
                    ms.back());
    }
};

// Time from `change` to the new picture being on screen.
double timed(TVideoDialog& dialog, const std::function<void()>& change)
{
    // The timer starts before the change, so the time includes the work the change starts.
    QElapsedTimer timer;
    timer.start();
    change();
    // Blocks until the dialog has shown the picture that follows the change.
    dialog.WaitForPicture();
    return double(timer.nsecsElapsed()) / 1e6;
}

int preview(const std::string& video)
{
    TAsifScriptEnvironment env;
    // The source function is looked up with an empty name for the video.
    IAsifClipPtr clip = InvokeSourceFunction(env, "", video);
    const int frames = clip->GetVideoInfo().num_frames;
    vshared::ScriptedPrompt prompt;
    {
        TTelecideForm form(TTelecideSettings{}, env, clip, prompt);
        form.show();
        // Waiting for the first picture keeps the initial render out of the samples.
        form.WaitForPicture();
        Stats values, steps;
        for (int i = 0; i < 40; ++i)
            values.ms.push_back(timed(form, [&] { form.NTEdit->setText(QString::number(10 + i % 7)); }));
        // Steps from frame 1 up to at most frame 119, one sample per step. A clip with a single
        // frame gives no samples.
        for (int i = 1; i < std::min(frames, 120); ++i) steps.ms.push_back(timed(form, [&] { form.SetCurrentFrame(i); }));
        values.print("Telecide: value changed -> new picture");
        steps.print("Telecide: slider step -> new picture");
    }
    {
        // The Telecide form's scope has ended, so it is destroyed before this form opens on the
        // same clip.
        TTFMForm form(TTFMSettings{}, env, clip, prompt);
        form.show();
        form.WaitForPicture();
        Stats values, steps;
        for (int i = 0; i < 40; ++i)
            values.ms.push_back(timed(form, [&] { form.CThreshEdit->setText(QString::number(8 + i % 5)); }));
        for (int i = 1; i < std::min(frames, 120); ++i) steps.ms.push_back(timed(form, [&] { form.SetCurrentFrame(i); }));
        values.print("TFM: value changed -> new picture");
        steps.print("TFM: slider step -> new picture");
    }
    return 0;
}

int run(int jobs, const std::string& plugins, const QStringList& videos)
{
    QTemporaryDir dir;
    const std::string ini = dir.filePath(QStringLiteral("harv.ini")).toStdString();
    // The settings file is written before the form is created, so MaxJobs comes from --jobs.
    std::ofstream(ini) << "[Harv8]\nVersion=22\nDefaultPriority=3\nMaxJobs=" << jobs << "\n";
    vshared::ScriptedPrompt prompt;
    TMainFormOptions options;
    options.SettingsFile = ini;
    options.JobFile = dir.filePath(QStringLiteral("harv.tasks")).toStdString();
    // The filter list is read from the program's own directory.
    options.FilterListFile = ProgramDirectory() + "filterlist.txt";
    options.Prompt = &prompt;
    TMainForm form(options);
    form.show();
    form.AddFiles(videos);
    const QStringList names = QString::fromStdString(plugins).split(QLatin1Char(','));
    for (int j = 0; j < form.TaskList().Count(); ++j) {
        THarvTask& task = form.TaskList().GetItem(j);
        // The plugins in the order given, in front of the others.
        for (int p = 0; p < names.size(); ++p)
            for (int i = 0; i < task.Count(); ++i)
                if (QString::fromStdString(task.GetItem(i).GetName()) == names[p]) {
                    task.GetItem(i).SetSelected(true);
                    task.MovePlugin(i, p);
                }
    }
    QElapsedTimer timer;
    timer.start();
    form.StartAction->trigger();
    // Runs until the window is visible again and no job threads remain. Each pass waits up to 50
    // ms for job events, then lets Qt process its own.
    while (!form.isVisible() || form.TaskList().RunningThreads() > 0) {
        form.TaskList().WaitForEvents(50);
        QApplication::processEvents();
    }
    // Seconds, from pressing Start to the end of the jobs.
    std::printf("%.3f\n", double(timer.nsecsElapsed()) / 1e9);
    for (const auto& e : prompt.errors()) std::fprintf(stderr, "harv_ui_bench: %s\n", e.c_str());
    // Exits with 1 if the scripted prompt recorded any error during the run.
    return prompt.errors().empty() ? 0 : 1;
}

void save(QWidget& window, const QString& folder, const char* name)
{
    window.show();
    // Five rounds of event processing let the window lay out and paint before it is grabbed.
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
    window.grab().save(folder + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png"));
}

int screenshots(const std::string& video, const QString& folder)
{
    QTemporaryDir dir;
    const std::string ini = dir.filePath(QStringLiteral("harv.ini")).toStdString();
    std::ofstream(ini) << "[Harv8]\nVersion=22\nLaunchVelto=1\n";
    vshared::ScriptedPrompt prompt;
    TMainFormOptions options;
    options.SettingsFile = ini;
    options.JobFile = dir.filePath(QStringLiteral("harv.tasks")).toStdString();
    options.Prompt = &prompt;
    TMainForm form(options);
    QStringList copies;
    // Three copies of one video under different names, so the job list shows three entries.
    for (const char* name : {"episode01.mpg", "episode02.mpg", "episode03.mpg"}) {
        const QString copy = dir.filePath(QLatin1String(name));
        QFile::copy(QString::fromStdString(video), copy);
        copies << copy;
    }
    form.AddFiles(copies);
    // Selects filter rows 2 and 6 and makes row 2 the current row of the metric list.
    form.FilterModel().SetSelected(2, true);
    form.FilterModel().SetSelected(6, true);
    form.MetricFilterList->setCurrentIndex(form.FilterModel().index(2));
    save(form, folder, "main_window");

    TProgressForm& progress = form.ProgressForm();
    // Two entries with ids 1 and 2, 600 frames each. Entry 1 is then updated to frame 240, with
    // the elapsed and remaining values below.
    progress.CreateProgress(1, "Telecide, Decimate", copies[0].toStdString(), copies[0].toStdString() + ".vpj", 600);
    progress.CreateProgress(2, "TFM, TDecimate", copies[1].toStdString(), copies[1].toStdString() + ".vpj", 600);
    THarvProgressUpdate report;
    report.CurrentFrame = 240;
    report.ElapsedTime = 12000;
    report.RemainingTime = 18000;
    progress.UpdateProgress(1, report);
    save(progress, folder, "progress_window");
    // Removing entry 1 gives the second picture, which has a single entry.
    progress.DestroyProgress(1);
    save(progress, folder, "progress_window_one_entry");
    progress.DestroyProgress(2);

    TAsifScriptEnvironment env;
    IAsifClipPtr clip = InvokeSourceFunction(env, "", video);
    TTelecideForm telecide(TTelecideSettings{}, env, clip, prompt);
    // Sets frame 3 before waiting, so the saved picture shows that frame.
    telecide.SetCurrentFrame(3);
    telecide.WaitForPicture();
    save(telecide, folder, "telecide_dialog");
    telecide.hide();
    TTFMForm tfm(TTFMSettings{}, env, clip, prompt);
    tfm.SetCurrentFrame(3);
    tfm.WaitForPicture();
    save(tfm, folder, "tfm_dialog");
    tfm.hide();
    TCrop crop("8,8,4,4", true);
    TCropForm cropForm(crop, env, clip, prompt);
    cropForm.WaitForPicture();
    save(cropForm, folder, "crop_dialog");
    cropForm.hide();
    TCutter cutter("10,20,50,60", true);
    TCutterForm cutterForm(cutter, env, clip, prompt);
    cutterForm.WaitForPicture();
    save(cutterForm, folder, "cutter_dialog");
    cutterForm.hide();
    // The resize and SCXvid forms get no clip, so there is no picture to wait for before saving.
    TResize resize("", true);
    TResizeForm resizeForm(resize);
    save(resizeForm, folder, "resize_dialog");
    TSCXvidForm scxvidForm("/home/user/scenes.txt", prompt);
    save(scxvidForm, folder, "scxvid_dialog");
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // Drops the program name, so args[0] is the command.
    const QStringList args = QApplication::arguments().mid(1);
    if (args.size() == 2 && args[0] == QStringLiteral("preview")) return preview(args[1].toStdString());
    if (args.size() == 3 && args[0] == QStringLiteral("screenshots"))
        return screenshots(args[1].toStdString(), args[2]);
    if (!args.isEmpty() && args[0] == QStringLiteral("run")) {
        int jobs = 1;
        std::string plugins = "Telecide,Decimate";
        QStringList videos;
        for (int i = 1; i < args.size(); ++i) {
            // A flag with no value after it is taken as a video name. toInt gives 0 for text that
            // is not a number, which becomes 1 at the call to run.
            if (args[i] == QStringLiteral("--jobs") && i + 1 < args.size()) jobs = args[++i].toInt();
            else if (args[i] == QStringLiteral("--plugins") && i + 1 < args.size()) plugins = args[++i].toStdString();
            else videos << args[i];
        }
        return run(std::max(1, jobs), plugins, videos);
    }
    std::fprintf(stderr, "usage: harv_ui_bench preview VIDEO | screenshots VIDEO FOLDER | run [--jobs N] [--plugins A,B] VIDEO...\n");
    return 2;
}
