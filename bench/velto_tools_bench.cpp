// The Tools window and the preview over a feature-length project, driven
// offscreen: 200,000 frames, 2,000 sections, 1,000 freeze ranges and a custom
// list of 1,000 entries. Times opening the Tools window, adding and deleting
// entries through its buttons and menus, moving the main window's track bar
// (each until the events it caused are processed), and starting the preview
// until its first frame is shown.
// usage: bench_velto_tools SOURCE WORKDIR [--repeat N]
//   SOURCE: a video or script of at least 200,000 frames (bench/velto_tools_bench.sh makes one).
#include "bench/declining_prompt.h"
#include "velto/core/project_file.h"
#include "velto/ui/main_window.h"
#include "velto/ui/preview/preview_window.h"
#include "velto/ui/side_windows.h"
#include "velto/ui/tools/custom_lists_page.h"
#include "velto/ui/tools/tools_window.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QListView>
#include <QMenu>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTest>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

// Sections are 100 frames long, freeze ranges start 200 frames apart and list entries start 150
// frames apart.
constexpr int Frames = 200000;
constexpr int Sections = 2000;
constexpr int FreezeRanges = 1000;
constexpr int ListEntries = 1000;

// The project a collector would write for the source, with the lists filled.
void writeProject(const std::string& source, const std::string& path)
{
    velto::Project p;
    p.SetDefaults();
    p.OpenMode = velto::ProjectTypeFieldMatching;
    p.SourceFile = source;
    p.FFPS = 30000.0 / 1001.0;
    p.FActualFramecount = Frames;
    p.InitFrames(Frames);
    std::mt19937 random(7);
    static const uint8_t film[5] = {velto::MatchC, velto::MatchC, velto::MatchC, velto::MatchN, velto::MatchN};
    for (int f = 0; f < Frames; ++f) {
        velto::TFrame& frame = p.Frames[size_t(f)];
        // The 3:2 cycle starts at frame 0 with no phase shift.
        frame.Match = frame.OriginalMatch = film[f % 5];
        for (int m = 0; m < 3; ++m) {
            // Metrics here are uniform random and bear no relation to the match.
            frame.VMetric[m] = int(random() % 200);
            frame.MMetric[m] = int(random() % 3000);
        }
        frame.DMetric = int(random() % 2000);
        // Every fifth frame is decimated: 4, 9, 14, and so on.
        frame.Decimate = f % 5 == 4;
    }
    p.AddPreset("Default", 0, "");
    p.AddPreset("Film", 1, "AssumeTFF()");
    const int sectionLength = Frames / Sections;
    // Sections start every 100 frames. The second argument alternates 0 and 1, the ids given to
    // the two presets above.
    for (int s = 0; s < Sections; ++s) p.AddSection(s * sectionLength, s % 2, s * sectionLength / p.FFPS);
    const int freezeGap = Frames / FreezeRanges;
    // Ranges cover frames 10 to 12, 210 to 212, and so on, with 9, 209, … as the third argument.
    for (int r = 0; r < FreezeRanges; ++r) p.AddFreezeFrame(r * freezeGap + 10, r * freezeGap + 12, r * freezeGap + 9);
    auto list = std::make_unique<velto::TCustomList>("Denoise");
    list->FProcessing = "Trim(%s,%e)";
    // Entries run 3 to 40, 153 to 190, and so on; the last starts at 149,853, well inside the
    // clip.
    for (int e = 0; e < ListEntries; ++e) list->Add(e * 150 + 3, e * 150 + 40);
    p.AddCustomList(std::move(list));
    // The frame map is computed before saving so the written file carries it.
    p.UpdateFrameMap();
    velto::SaveProject(p, path);
}

// Runs `action`, then processes the events it caused; milliseconds.
double timed(const std::function<void()>& action)
{
    QElapsedTimer timer;
    timer.start();
    action();
    // A single pass handles the events pending at this moment; work queued later is not waited
    // for.
    QCoreApplication::processEvents();
    return double(timer.nsecsElapsed()) / 1e6;
}

void report(const char* what, std::vector<double> ms)
{
    std::sort(ms.begin(), ms.end());
    // The index is p times n, clamped to the last element. With n = 50, p = 0.95 picks element 47
    // and p = 0.5 picks element 25.
    auto pct = [&](double p) { return ms[std::min(ms.size() - 1, size_t(p * double(ms.size())))]; };
    std::printf("%-34s n=%-4zu p50 %7.2f ms  p95 %7.2f ms  max %7.2f ms\n", what, ms.size(), pct(0.5), pct(0.95),
                ms.back());
}

void clickRow(QListView* list, int row, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
{
    const QModelIndex index = list->model()->index(row, 0);
    // Scrolling first keeps visualRect inside the viewport, so the click lands on the row.
    list->scrollTo(index);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, modifiers, list->visualRect(index).center());
}

} // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    if (argc < 3) {
        std::fprintf(stderr, "usage: bench_velto_tools SOURCE WORKDIR [--repeat N]\n");
        return 2;
    }
    const std::string source = std::filesystem::absolute(argv[1]).string();
    const std::filesystem::path work = std::filesystem::absolute(argv[2]);
    int repeat = 50;
    // Options are read in pairs from argv[3]. Unknown names are skipped, and a trailing name with
    // no value is ignored.
    for (int i = 3; i + 1 < argc; i += 2)
        if (std::string(argv[i]) == "--repeat") repeat = std::atoi(argv[i + 1]);
    std::filesystem::create_directories(work);
    const std::string project = (work / "feature.vpj").string();
    // The project file is rewritten on every run.
    writeProject(source, project);

    DecliningPrompt prompt;
    velto::TForm1::Options options;
    options.settingsPath = (work / "velto.ini").string();
    options.prompt = &prompt;
    velto::TForm1 window(options);
    if (int code = window.StartEngine()) return code;
    // The side windows are created before the search for the Tools window among top-level widgets.
    velto::CreateSideWindows(window);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window)) return 1;

    QElapsedTimer timer;
    timer.start();
    if (!window.openFile(QString::fromStdString(project))) return 1;
    QCoreApplication::processEvents();
    velto::Project& p = window.project();
    std::printf("project: %d frames, %d sections, %d freeze ranges, %d list entries; opened in %lld ms\n",
                p.FrameCount(), p.GetSectionCount(), p.Freeze.Count(), p.CustomLists[0].Count(),
                static_cast<long long>(timer.elapsed()));
    // A project that did not open with all 200,000 frames ends the run.
    if (p.FrameCount() != Frames) return 1;

    velto::TForm2* tools = nullptr;
    // If more than one Tools window exists, the last one found is used.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* t = dynamic_cast<velto::TForm2*>(w)) tools = t;
    if (!tools) return 1;
    auto button = [&](const char* name) { return tools->button(QString::fromLatin1(name)); };

    std::vector<double> open;
    // At least three opens are timed, or repeat / 5 (10 for the default 50). Each is preceded by a
    // close so the click shows the window anew.
    for (int i = 0; i < std::max(repeat / 5, 3); ++i) {
        tools->close();
        QCoreApplication::processEvents();
        open.push_back(timed([&] {
            QTest::mouseClick(window.button(window.actions().tools), Qt::LeftButton);
            if (!QTest::qWaitForWindowExposed(tools)) std::fprintf(stderr, "the Tools window was not shown\n");
        }));
    }
    report("open the Tools window", open);

    std::mt19937 random(11);
    // Track bar values run from 1 to the last frame.
    std::uniform_int_distribution<int> anywhere(1, Frames - 1);
    std::vector<double> track;
    for (int i = 0; i < repeat; ++i) track.push_back(timed([&] { window.trackBar()->setValue(anywhere(random)); }));
    report("move the track bar", track);

    tools->pages()->setCurrentIndex(0);
    std::vector<double> add, remove;
    for (int i = 0; i < repeat; ++i) {
        // Sections start at multiples of 100, so an odd value never falls on a section start. Each
        // New Section is paired with a Delete.
        window.trackBar()->setValue(anywhere(random) | 1); // never a section start
        QCoreApplication::processEvents();
        add.push_back(timed([&] { QTest::mouseClick(button("NewSection"), Qt::LeftButton); }));
        remove.push_back(timed([&] { QTest::mouseClick(button("DeleteSection"), Qt::LeftButton); }));
    }
    report("New Section", add);
    report("Delete (section)", remove);

    tools->pages()->setCurrentIndex(3);
    std::vector<double> freeze;
    // The loop stops early if the freeze list runs empty. Taking the row modulo the current count
    // keeps it in range as ranges are removed.
    for (int i = 0; i < repeat && p.Freeze.Count() > 0; ++i) {
        clickRow(tools->freezeList(), int(random() % unsigned(p.Freeze.Count())));
        freeze.push_back(timed([&] { QTest::mouseClick(button("DeleteFF"), Qt::LeftButton); }));
    }
    report("Delete FF", freeze);

    tools->pages()->setCurrentIndex(5);
    velto::CustomListsPage* lists = tools->customListsPage();
    // The first list is selected so its entries are shown. The entries menu's first action is
    // fetched once and reused.
    clickRow(lists->lists(), 0);
    QAction* deleteEntry = lists->entriesMenu()->actions().at(0);
    std::vector<double> entries;
    for (int i = 0; i < repeat && p.CustomLists[0].Count() > 0; ++i) {
        clickRow(lists->entries(), int(random() % unsigned(p.CustomLists[0].Count())));
        entries.push_back(timed([&] { deleteEntry->trigger(); }));
    }
    report("Delete (custom list entry)", entries);

    // The preview: from the button to its first frame shown.
    velto::TForm4* preview = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* t = dynamic_cast<velto::TForm4*>(w)) preview = t;
    if (!preview) return 1;
    std::vector<double> start;
    // At least three starts are timed, or repeat / 10 (5 by default). The track bar is moved and
    // the preview closed first, so each start begins from a new frame.
    for (int i = 0; i < std::max(repeat / 10, 3); ++i) {
        window.trackBar()->setValue(anywhere(random));
        QCoreApplication::processEvents();
        preview->close();
        bool shown = false;
        start.push_back(timed([&] {
            QTest::mouseClick(window.button(window.actions().preview), Qt::LeftButton);
            QElapsedTimer waited;
            waited.start();
            // Events are processed in slices of up to 5 ms. The wait gives up after 60 s, and
            // shown keeps the last check so a timeout ends the run with 1.
            while (!(shown = preview->isVisible() && !preview->shownImage().isNull()) && waited.elapsed() < 60000)
                QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        }));
        if (!shown) {
            std::fprintf(stderr, "the preview showed no frame\n");
            return 1;
        }
    }
    report("preview to its first frame", start);
    preview->close();
    window.project().FreeProject();
    return 0;
}
