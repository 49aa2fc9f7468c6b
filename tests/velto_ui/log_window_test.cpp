// The log window over a pattern-guidance run, and its own edits.
#include "gui_fixture.h"
#include "velto/core/metric_operations.h"
#include "velto/core/project_file.h"
#include "velto/ui/log/log_window.h"

#include <QAbstractItemModelTester>
#include <QAction>
#include <QListView>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

#include <cstdio>

using namespace velto;
using gui_test::EditorHarness;

namespace {

// Saves a picture of the window when VELTO_UI_SCREENSHOTS names a folder
// (screenshots under a virtual X server).
void screenshot(QWidget* window, const char* name)
{
    // Without the variable no file is written.
    if (const char* dir = std::getenv("VELTO_UI_SCREENSHOTS"))
        window->grab().save(QString::fromLocal8Bit(dir) + "/" + name + ".png");
}

// Runs a shell command and returns its standard output split into lines, without the newlines.
std::vector<std::string> commandLines(const std::string& command)
{
    std::vector<std::string> lines;
    FILE* pipe = popen(command.c_str(), "r");
    // A command that can't be started gives no lines.
    if (!pipe) return lines;
    char buffer[512];
    std::string line;
    // fgets stops at 511 characters, so a long line arrives in pieces that `line` joins until its
    // newline. Text after the last newline is not added.
    while (fgets(buffer, sizeof buffer, pipe)) {
        line += buffer;
        if (!line.empty() && line.back() == '\n') {
            line.pop_back();
            lines.push_back(line);
            line.clear();
        }
    }
    pclose(pipe);
    return lines;
}

TEST(LogWindow, ShowsThePatternGuidanceMessagesNewestFirst)
{
    EditorHarness h("[MAIN]\r\nPluginDir=/p/\r\n");
    // The main window becomes the log's parent and hosts it as the Log side window.
    auto* log = new TLogwindow(h.window());
    h.window().plugIn(SideWindowKind::Log, log);
    // The tester watches every model change for the rest of the test and aborts on the first
    // inconsistency.
    QAbstractItemModelTester tester(log->model(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    const std::string projectPath = gui_test::copyCollectedProject(h.folder());
    h.prompt().answerNo();
    h.open(projectPath);
    Project& p = h.window().project();
    ASSERT_TRUE(p.FFileOpen);
    // At least 35 frames are needed for the section added at 30 to exist.
    ASSERT_GE(p.LastFrame(), 35);
    // Sections too short to guide give one message each.
    for (int start : {10, 14, 30}) p.AddSection(start, p.GetSection(0)->FPreset, 0);
    // Saved so the command-line guide run below reads the same sections.
    SaveProject(p, projectPath);
    EXPECT_FALSE(log->isVisible());

    h.prompt().answerYes();
    // With Yes as the answer the run goes ahead, and its messages make the log visible.
    PatternGuidanceCommand(h.window().editor());
    ASSERT_TRUE(log->isVisible());
    ASSERT_GT(log->model()->rowCount(), 0);

    gui_test::writeFile(h.folder().file("none.ini"), ""); // guide's defaults
    const std::vector<std::string> printed =
        commandLines("'" VELTO_CLI_PATH "' guide '" + projectPath + "' --settings '" + h.folder().file("none.ini") + "'");
    // The window shows the newest message first, so printed line i is row count-1-i: with 3 lines,
    // printed[0] is row 2.
    ASSERT_EQ(printed.size(), size_t(log->model()->rowCount()));
    for (size_t i = 0; i < printed.size(); ++i)
        EXPECT_EQ(log->model()->index(int(printed.size() - 1 - i)).data().toString().toStdString(), printed[i]);

    screenshot(log, "log");

    // A double-click goes to the entry's frame.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(log));
    const QModelIndex first = log->model()->index(0);
    const QRect rect = log->list()->visualRect(first);
    // The single click first gives the view focus and a current row.
    QTest::mouseClick(log->list()->viewport(), Qt::LeftButton, {}, rect.center());
    QTest::mouseDClick(log->list()->viewport(), Qt::LeftButton, {}, rect.center());
    // The entry's frame is held under Qt::UserRole.
    EXPECT_EQ(p.CurrentFrame, first.data(Qt::UserRole).toInt());

    // "Generic Delete" deletes the selection, and everything when nothing is selected.
    const int before = log->model()->rowCount();
    log->list()->setFocus();
    // The selection is cleared first so that only row 0 is selected.
    log->list()->clearSelection();
    log->list()->selectionModel()->select(log->model()->index(0), QItemSelectionModel::Select);
    QTest::keyClick(log->list(), Qt::Key_Delete);
    EXPECT_EQ(log->model()->rowCount(), before - 1);
    // Deleting in the window also deletes from the project's ErrorLog.
    EXPECT_EQ(p.ErrorLog.Count(), before - 1);
    log->list()->clearSelection();
    // With nothing selected, Delete removes every row.
    QTest::keyClick(log->list(), Qt::Key_Delete);
    EXPECT_EQ(log->model()->rowCount(), 0);
    EXPECT_EQ(p.ErrorLog.Count(), 0);

    // Log changes of the core without a new message show at the next redraw.
    p.AddLogMessage("one", 3);
    p.AddLogMessage("two", 5);
    // A new message shows at once, at the top.
    EXPECT_EQ(log->model()->index(0).data().toString(), "two");
    p.DeleteLogMessage(5);
    // DeleteLogMessage doesn't update the window by itself; the redraw brings the list up to date.
    h.window().redrawFrame();
    EXPECT_EQ(log->model()->rowCount(), 1);
    EXPECT_EQ(log->model()->index(0).data().toString(), "one");
    p.FreeProject();
    // Freeing the project empties the list.
    EXPECT_EQ(log->model()->rowCount(), 0);
}

} // namespace
