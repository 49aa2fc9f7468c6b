// The editor with its side windows over a copy of the collected project, and
// the Tools window opened through the main window's button.
#pragma once
#include "gui_fixture.h"
#include "velto/core/project_file.h"
#include "velto/core/script_generator.h"
#include "velto/ui/tools/record_list_model.h"
#include "velto/ui/side_windows.h"
#include "velto/ui/tools/tools_window.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QListView>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

namespace gui_test {

// Returns the first top-level widget with this object name, cast to T; the dynamic_cast gives null
// if that widget is not a T, and the search stops at the first name match.
template <class T>
T* topLevel(const char* objectName)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == objectName) return dynamic_cast<T*>(w);
    // Null when no top-level widget has the name, so callers such as the preview test check the
    // result before using it.
    return nullptr;
}

struct ToolsHarness {
    EditorHarness h{"[MAIN]\r\nPluginDir=/p/\r\n"}; // no first-start plugin folder question
    velto::TForm2* tools = nullptr;
    // The testers live as long as the harness, so every later change to the four list models is
    // checked; Fatal mode stops at the first breach of the model contract.
    std::vector<std::unique_ptr<QAbstractItemModelTester>> testers;

    ToolsHarness()
    {
        // The side windows are created before the project opens, so the Tools window already
        // exists as a top-level widget when it is looked up by name below.
        velto::CreateSideWindows(h.window());
        const std::string project = gui_test::copyCollectedProject(h.folder());
        // The answer is queued before open, because that question is asked while the project
        // opens.
        h.prompt().answerNo(); // no default settings import
        h.open(project);
        EXPECT_TRUE(h.window().project().FFileOpen);
        // Dereferenced below without a null check, so a TForm2 must already exist here.
        tools = topLevel<velto::TForm2>("TForm2");
        for (velto::RecordListModel* m : {tools->sectionModel(), tools->presetModel(), tools->freezeModel(),
                                   tools->noDecimateModel()})
            testers.push_back(std::make_unique<QAbstractItemModelTester>(
                m, QAbstractItemModelTester::FailureReportingMode::Fatal));
        QTest::mouseClick(h.window().button(h.window().actions().tools), Qt::LeftButton);
        EXPECT_TRUE(tools->isVisible());
        // Waits until the window is on screen, since clicks on its lists need real geometry.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(tools));
    }
    velto::Project& project() { return h.window().project(); }
    // Saves the project; its file and the full script, with the test's own
    // folder written "DIR" so that two runs compare.
    std::pair<std::string, std::string> savedFiles()
    {
        // Saved under its own file name, so readFile below reads exactly what was just written.
        velto::SaveProject(project(), project().ProjectFileName);
        auto withoutFolder = [&](std::string text) {
            const std::string folder = h.folder().path().string();
            // Every occurrence is replaced; with folder "/tmp/x", the text "/tmp/x/out.avs"
            // becomes "DIR/out.avs".
            for (size_t at; (at = text.find(folder)) != std::string::npos;) text.replace(at, folder.size(), "DIR");
            return text;
        };
        return {withoutFolder(gui_test::readFile(project().ProjectFileName)),
                withoutFolder(velto::FullScriptText(project(), h.window().pluginContext()))};
    }
    // Only moves the main window's track bar; the list selection follows from the window's own
    // reaction, e.g. frame 25 selects the section starting at 20.
    void goTo(int frame) { h.window().trackBar()->setValue(frame); }
    void click(const QString& button) { QTest::mouseClick(tools->button(button), Qt::LeftButton); }
    void clickRow(QListView* list, int row, Qt::KeyboardModifiers mods = Qt::NoModifier)
    {
        // Scrolls first so the row has an on-screen rect; an off-screen row's center would miss
        // the viewport.
        list->scrollTo(list->model()->index(row, 0));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, mods, list->visualRect(list->model()->index(row, 0)).center());
    }
    void doubleClickRow(QListView* list, int row)
    {
        const QPoint at = list->visualRect(list->model()->index(row, 0)).center();
        // The single click comes first so the row is pressed and selected before the double-click
        // handler runs, as with a real double-click.
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, at);
    }
    std::vector<int> viewSelection(QListView* list)
    {
        std::vector<int> rows;
        // selectedRows follows selection order, so sorting lets tests compare against fixed
        // vectors like {1, 3}.
        for (const QModelIndex& i : list->selectionModel()->selectedRows()) rows.push_back(i.row());
        std::sort(rows.begin(), rows.end());
        return rows;
    }
    std::vector<int32_t> sectionStarts()
    {
        std::vector<int32_t> starts;
        // Reads start frames from the core, not the view; after new sections at 20, 10 and 30 this
        // gives {0, 10, 20, 30}.
        for (int i = 0; i < project().GetSectionCount(); ++i) starts.push_back(project().GetSection(i)->FStartFrame);
        return starts;
    }
};

} // namespace gui_test
