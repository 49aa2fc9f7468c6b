// Drives the real main window offscreen over a long video:
//   new project from the video, saved; reopened (open to first painted frame);
//   Right key to painted picture; random Goto to painted picture; resident memory.
//   With --timeline on the metric timeline is shown and a step counts until it
//   has painted the new frame too.
// usage: bench_velto_ui VIDEO WORKDIR [--steps N] [--jumps N] [--timeline on|off]
#include "velto/core/editor_commands.h"
#include "bench/declining_prompt.h"
#include "velto/ui/main_window.h"
#include "velto/ui/timeline/metric_timeline.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

long residentKiB()
{
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0) return std::atol(line.c_str() + 6);
    return -1;
}

// Runs `action` and waits for the window to paint the picture it asks for;
// the milliseconds to the picture and, with the timeline shown, until the
// timeline has painted the new frame too.
struct StepTimes {
    double picture = 0;
    double all = 0;
};
StepTimes msToPicture(velto::TForm1& window, const std::function<void()>& action)
{
    QElapsedTimer timer;
    timer.start();
    action();
    auto timelineCurrent = [&] {
        return !window.timelineShown() || window.timeline()->paintedFrame() == window.project().CurrentFrame;
    };
    StepTimes times{-1, -1};
    while (times.all < 0) {
        if (times.picture < 0 && window.pictureCurrent() && window.shownPick())
            times.picture = double(timer.nsecsElapsed()) / 1e6;
        if (times.picture >= 0 && timelineCurrent()) times.all = double(timer.nsecsElapsed()) / 1e6;
        else QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return times;
}

void report(const char* what, std::vector<double> ms)
{
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    auto pct = [&](double p) { return ms[std::min(ms.size() - 1, size_t(p * double(ms.size())))]; };
    std::printf("%-28s n=%zu  p50 %.2f ms  p95 %.2f ms  p99 %.2f ms  max %.2f ms\n", what, ms.size(), pct(0.5),
                pct(0.95), pct(0.99), ms.back());
}

} // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_velto_ui VIDEO WORKDIR [--steps N] [--jumps N] [--timeline on|off]\n");
        return 2;
    }
    const std::string video = std::filesystem::absolute(argv[1]).string();
    const std::filesystem::path work = std::filesystem::absolute(argv[2]);
    int steps = 500, jumps = 200;
    bool timeline = false;
    for (int i = 3; i + 1 < argc; i += 2) {
        if (std::string(argv[i]) == "--steps") steps = std::atoi(argv[i + 1]);
        if (std::string(argv[i]) == "--jumps") jumps = std::atoi(argv[i + 1]);
        if (std::string(argv[i]) == "--timeline") timeline = std::string(argv[i + 1]) == "on";
    }
    std::filesystem::create_directories(work);
    const std::string project = (work / (std::filesystem::path(video).filename().string() + ".vpj")).string();

    DecliningPrompt prompt;
    prompt.saveAs = project;
    velto::TForm1::Options options;
    options.settingsPath = (work / "velto.ini").string();
    options.prompt = &prompt;
    velto::TForm1 window(options);
    if (int code = window.StartEngine()) return code;
    window.show();
    if (!QTest::qWaitForWindowActive(&window)) std::fprintf(stderr, "the window did not become active\n");

    // A new project from the video (this also builds the index), saved.
    QElapsedTimer timer;
    timer.start();
    if (!window.openFile(QString::fromStdString(video))) return 1;
    msToPicture(window, [] {});
    std::printf("new project from video (indexing included): %.0f ms, %d frames\n", double(timer.elapsed()),
                window.project().FrameCount());
    window.session()->SaveProjectAs();
    window.session()->CloseSource();

    // Opening the project to the first painted frame, index cached.
    const double openMs = msToPicture(window, [&] { window.openFile(QString::fromStdString(project)); }).picture;
    std::printf("open project to first painted frame: %.1f ms\n", openMs);
    // The settings file of an earlier run may have it either way.
    if (window.timelineShown() != timeline) window.actions().showTimeline->trigger();
    std::printf("metric timeline: %s\n", window.timelineShown() ? "shown" : "hidden");

    std::vector<double> next, nextAll;
    for (int i = 0; i < steps; ++i) {
        const StepTimes t = msToPicture(window, [&] { QTest::keyClick(window.windowHandle(), Qt::Key_Right); });
        next.push_back(t.picture);
        nextAll.push_back(t.all);
    }
    report("next frame (Right key)", next);
    if (timeline) report("  ... and timeline painted", nextAll);

    std::mt19937 random(12345);
    std::uniform_int_distribution<int> anywhere(0, window.project().LastFrame());
    struct Jump {
        double ms;
        int from, to;
    };
    std::vector<Jump> slowest;
    std::vector<double> jump;
    for (int i = 0; i < jumps; ++i) {
        const int from = window.project().CurrentFrame, target = anywhere(random);
        jump.push_back(msToPicture(window, [&] { window.editor().GoToFrame(target); }).all);
        slowest.push_back({jump.back(), from, target});
    }
    report("goto anywhere", jump);
    std::sort(slowest.begin(), slowest.end(), [](const Jump& a, const Jump& b) { return a.ms > b.ms; });
    for (size_t i = 0; i < std::min<size_t>(slowest.size(), 5); ++i)
        std::printf("  slow jump %d -> %d: %.2f ms\n", slowest[i].from, slowest[i].to, slowest[i].ms);
    std::printf("resident memory: %.1f MB with %d frames open\n", residentKiB() / 1024.0, window.project().FrameCount());
    window.project().FreeProject();
    return 0;
}
