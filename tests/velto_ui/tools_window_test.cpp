// The Tools window (TForm2) over a collected project: its lists are views of
// the core's collections, kept in step with the main window.
#include "tools_harness.h"
#include "velto/core/override_files.h"
#include "velto/core/project_file.h"
#include "velto/ui/preview/script_preview_window.h"
#include "velto/ui/tools/record_list_model.h"
#include "velto/ui/tools/tools_window.h"

#include <QAbstractItemModelTester>
#include <QAction>

#include <algorithm>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QListView>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

using namespace velto;
using gui_test::EditorHarness;
using gui_test::ToolsHarness;
using gui_test::topLevel;

namespace {

TEST(ToolsWindow, PagesInOrderAndResizableDownToTheirMinimum)
{
    ToolsHarness t;
    QTabWidget* pages = t.tools->pages();
    ASSERT_EQ(pages->count(), 6);
    EXPECT_EQ(pages->tabText(0), "Sections");
    EXPECT_EQ(pages->tabText(1), "Presets");
    EXPECT_EQ(pages->tabText(2), "AVS Generation");
    EXPECT_EQ(pages->tabText(3), "Ranges");
    EXPECT_EQ(pages->tabText(4), "Find");
    EXPECT_EQ(pages->tabText(5), "Custom Lists");
    EXPECT_EQ(pages->currentIndex(), 0);
    EXPECT_EQ(t.tools->windowTitle(), "Tools");
    EXPECT_EQ(t.tools->minimumSize(), QSize(611, 350));
    EXPECT_TRUE(t.tools->isWindow());
    const int small = t.tools->sectionList()->height();
    t.tools->resize(900, 700);
    QTest::qWait(20);
    EXPECT_GT(t.tools->sectionList()->height(), small);
}

TEST(ToolsWindow, NewSectionAndDeleteKeepTheFirstSection)
{
    ToolsHarness t;
    Project& p = t.project();
    QListView* list = t.tools->sectionList();
    for (int frame : {20, 10, 30}) {
        t.goTo(frame);
        t.click("NewSection");
    }
    EXPECT_EQ(t.sectionStarts(), (std::vector<int32_t>{0, 10, 20, 30}));
    ASSERT_EQ(t.tools->sectionModel()->rowCount(), 4);
    for (int row = 0; row < 4; ++row)
        EXPECT_EQ(t.tools->sectionModel()->index(row).data().toString().toStdString(),
                  p.SectionEntryText(*p.GetSection(row)));
    EXPECT_EQ(t.tools->sectionModel()->index(1).data().toString(), "#010 (00:00:00.334) Default");
    // The new section is the selected one, in the core and in the view.
    EXPECT_EQ(t.viewSelection(list), std::vector<int>{3});
    EXPECT_TRUE(t.tools->GetSectionSelected(3));

    // Track bar -> list: the section holding the position is selected.
    t.goTo(25);
    EXPECT_EQ(t.viewSelection(list), std::vector<int>{2});
    EXPECT_EQ(p.Sections.SelectedCount(), 1);

    // Select the first, second and fourth by clicking; "Delete" keeps the first.
    t.clickRow(list, 0);
    t.clickRow(list, 1, Qt::ControlModifier);
    t.clickRow(list, 3, Qt::ControlModifier);
    EXPECT_TRUE(p.Sections.Selected(0) && p.Sections.Selected(1) && !p.Sections.Selected(2) && p.Sections.Selected(3));
    t.click("DeleteSection");
    EXPECT_EQ(t.sectionStarts(), (std::vector<int32_t>{0, 20}));
    EXPECT_EQ(t.tools->sectionModel()->rowCount(), 2);

    // "Generic Delete" (Delete) in the section list, everything selected.
    t.goTo(35);
    t.click("NewSection");
    list->setFocus();
    QTest::keyClick(list, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(p.Sections.SelectedCount(), 3);
    QTest::keyClick(list, Qt::Key_Delete);
    EXPECT_EQ(t.sectionStarts(), (std::vector<int32_t>{0}));
}

TEST(ToolsWindow, PresetListClicksAndSamePresetSelection)
{
    ToolsHarness t;
    Project& p = t.project();
    p.AddPreset("Smooth", 4, "Blur(1.0)");
    QTest::qWait(1);
    for (int frame : {10, 20, 30}) {
        t.goTo(frame);
        t.click("NewSection");
    }
    QListView* sections = t.tools->sectionList();
    QListView* presets = t.tools->presetList();
    ASSERT_EQ(t.tools->presetModel()->rowCount(), 2);
    EXPECT_EQ(t.tools->presetModel()->index(1).data().toString(), "Smooth");

    // Sections 1 and 3 get "Smooth" by a click in the preset list.
    t.clickRow(sections, 1);
    t.clickRow(sections, 3, Qt::ControlModifier);
    t.clickRow(presets, 1);
    EXPECT_EQ(p.GetSection(1)->FPreset, 4);
    EXPECT_EQ(p.GetSection(2)->FPreset, 0);
    EXPECT_EQ(p.GetSection(3)->FPreset, 4);
    EXPECT_EQ(t.tools->sectionModel()->index(3).data().toString(), "#030 (00:00:01.001) Smooth");
    EXPECT_EQ(t.viewSelection(sections), (std::vector<int>{1, 3})); // the selection stays

    // A press on a section selects its preset; "A" selects every section with it.
    t.clickRow(sections, 2);
    EXPECT_EQ(t.viewSelection(presets), std::vector<int>{0});
    t.clickRow(sections, 3);
    EXPECT_EQ(t.viewSelection(presets), std::vector<int>{1});
    QTest::keyClick(sections, Qt::Key_A);
    EXPECT_EQ(t.viewSelection(sections), (std::vector<int>{1, 3}));
    presets->setFocus();
    QTest::keyClick(presets, Qt::Key_Up); // selects "Default" without giving it to sections
    EXPECT_EQ(p.Presets.ItemIndex(), 0);
    QTest::keyClick(presets, Qt::Key_A);
    EXPECT_EQ(t.viewSelection(sections), (std::vector<int>{0, 2}));

    // Double-click on a section moves the main window there.
    t.doubleClickRow(sections, 2);
    EXPECT_EQ(p.CurrentFrame, 20);
    EXPECT_EQ(t.h.window().trackBar()->value(), 20);

    // Double-click in the preset list shows the preset on the "Presets" page.
    t.doubleClickRow(presets, 1);
    EXPECT_EQ(t.tools->pages()->currentIndex(), 1);
    EXPECT_EQ(t.tools->presetSelector()->currentText(), "Smooth");
    EXPECT_EQ(t.tools->presetBody()->toPlainText(), "Blur(1.0)");
}

TEST(ToolsWindow, PresetsPageRules)
{
    ToolsHarness t;
    Project& p = t.project();
    auto& prompt = t.h.prompt();
    t.tools->pages()->setCurrentIndex(1);
    p.AddPreset("One", 1, "");
    p.AddPreset("Three", 3, "");
    QTest::qWait(1);

    // "New" takes the lowest free id and the editor's text as body.
    t.tools->presetBody()->setPlainText("");
    QTest::keyClicks(t.tools->presetBody(), "Sharpen(0.2)");
    QTest::keyClick(t.tools->presetBody(), Qt::Key_Return);
    QTest::keyClicks(t.tools->presetBody(), "Blur(0.1)");
    prompt.answerText("Crisp");
    t.click("NewPreset");
    const int crisp = p.PresetIndexOf(2);
    ASSERT_GE(crisp, 0);
    EXPECT_EQ(p.Presets.Text(crisp), "Crisp");
    EXPECT_EQ(p.Presets[crisp].FChain, "Sharpen(0.2)\r\nBlur(0.1)");
    EXPECT_EQ(t.tools->presetSelector()->currentText(), "Crisp");
    std::vector<std::string> names;
    for (int r = 0; r < t.tools->presetModel()->rowCount(); ++r)
        names.push_back(t.tools->presetModel()->index(r).data().toString().toStdString());
    EXPECT_EQ(names, (std::vector<std::string>{"Crisp", "Default", "One", "Three"}));

    // "Update" stores the edit; "Revert" drops one.
    t.tools->presetBody()->setPlainText("Sharpen(0.5)");
    t.click("UpdatePreset");
    EXPECT_EQ(p.GetPreset(2)->FChain, "Sharpen(0.5)");
    t.tools->presetBody()->setPlainText("lost");
    t.click("RevertPreset");
    EXPECT_EQ(t.tools->presetBody()->toPlainText(), "Sharpen(0.5)");

    // "Assign to" -> "Post Resize" shows the name; a preset in a slot cannot go.
    QMenu* assign = t.tools->button("AssignTo")->menu();
    assign->actions().at(4)->trigger();
    EXPECT_EQ(p.PostResize, 2);
    EXPECT_EQ(t.tools->slotField(4)->text(), "Crisp");
    t.click("DeletePreset");
    EXPECT_EQ(prompt.errors().back(), "Can't delete. Preset in use.");
    EXPECT_GE(p.PresetIndexOf(2), 0);

    // "Rename" rewrites the slot field; a quote is ignored.
    prompt.answerText("Crisper");
    t.click("RenamePreset");
    EXPECT_EQ(t.tools->slotField(4)->text(), "Crisper");
    prompt.answerText("Bad\"Name");
    t.click("RenamePreset");
    EXPECT_EQ(p.GetPresetName(2), "Crisper");

    // A double-click in the slot field selects the preset; "Clear" empties the slot.
    t.tools->pages()->setCurrentIndex(2);
    p.Presets.SelectOnly(p.PresetIndexOf(0));
    QTest::mouseDClick(t.tools->slotField(4), Qt::LeftButton);
    EXPECT_EQ(t.tools->pages()->currentIndex(), 1);
    EXPECT_EQ(t.tools->presetSelector()->currentText(), "Crisper");
    t.click("ClearPostResize");
    EXPECT_EQ(p.PostResize, -1);
    EXPECT_EQ(t.tools->slotField(4)->text(), "");

    // The default preset cannot go, even unused; another one goes after Yes.
    p.GetSection(0)->FPreset = 1;
    p.Presets.SelectOnly(p.PresetIndexOf(0));
    t.click("DeletePreset");
    EXPECT_EQ(prompt.errors().back(), "Can't delete the Default preset.");
    p.Presets.SelectOnly(p.PresetIndexOf(2));
    prompt.answerYes();
    t.click("DeletePreset");
    EXPECT_LT(p.PresetIndexOf(2), 0);
    EXPECT_EQ(t.tools->presetModel()->rowCount(), 3);
    EXPECT_EQ(prompt.records().back().text, "Are you sure you want to delete the preset \"Crisper\"?");
}

TEST(ToolsWindow, SectionsFromFileAndALogThatDoesNotFit)
{
    ToolsHarness t;
    Project& p = t.project();
    const std::string log = t.h.folder().file("pass.log");
    gui_test::writeFile(log, "simple section list\r\n10\r\n25\r\n");
    t.h.prompt().answerText(log); // the open dialog
    t.click("SectionsFromFile");
    EXPECT_EQ(t.sectionStarts(), (std::vector<int32_t>{0, 10, 25}));
    EXPECT_EQ(t.tools->sectionModel()->rowCount(), 3);
    auto selectedSections = [&] {
        std::vector<int> rows;
        for (int i = 0; i < p.GetSectionCount(); ++i)
            if (p.Sections.Selected(i)) rows.push_back(i);
        return rows;
    };
    // The new sections are not left selected for a Delete to take.
    EXPECT_LE(selectedSections().size(), 1u);
    t.clickRow(t.tools->sectionList(), 1);
    EXPECT_EQ(selectedSections(), std::vector<int>{1});

    std::string tooLong;
    for (int i = 0; i < p.FrameCount() + 10; ++i) tooLong += "i 1\n";
    gui_test::writeFile(log, tooLong);
    t.h.prompt().answerText(log);
    t.click("SectionsFromFile");
    EXPECT_EQ(t.h.prompt().errors().back(), "Log file doesn't match the video.");
    EXPECT_EQ(t.sectionStarts(), (std::vector<int32_t>{0, 10, 25}));
    // A failure leaves the selection as it was, in the core and in the list.
    EXPECT_EQ(selectedSections(), std::vector<int>{1});
    EXPECT_EQ(t.tools->sectionList()->selectionModel()->selectedRows().size(), 1);
}

TEST(ToolsWindow, RangesPageDeletesAndMovesTheMainWindow)
{
    ToolsHarness t;
    Project& p = t.project();
    ASSERT_TRUE(p.AddFreezeFrame(10, 12, 9));
    ASSERT_TRUE(p.AddFreezeFrame(30, 31, 32));
    ASSERT_TRUE(p.AddFreezeFrame(36, 36, 35));
    t.h.window().redrawFrame();
    t.tools->pages()->setCurrentIndex(3);
    QListView* freeze = t.tools->freezeList();
    ASSERT_EQ(freeze->model()->rowCount(), 3);
    EXPECT_EQ(freeze->model()->index(1, 0).data().toString(), "FreezeFrame(30,31,32)");
    t.doubleClickRow(freeze, 1);
    EXPECT_EQ(p.CurrentFrame, 30);
    t.clickRow(freeze, 0);
    t.clickRow(freeze, 2, Qt::ControlModifier);
    QTest::keyClick(freeze, Qt::Key_Delete);
    ASSERT_EQ(p.Freeze.Count(), 1);
    EXPECT_EQ(p.Freeze.Text(0), "FreezeFrame(30,31,32)");
    t.clickRow(freeze, 0);
    t.click("DeleteFF");
    EXPECT_EQ(p.Freeze.Count(), 0);
    EXPECT_EQ(freeze->model()->rowCount(), 0);
}

TEST(ToolsWindow, SavedProjectAndScriptMatchTheCoreOperations)
{
    // The same edits through the window and through the core give the same files.
    auto run = [](bool throughWindow) {
        ToolsHarness t;
        Project& p = t.project();
        if (throughWindow) {
            t.goTo(24);
            t.click("NewSection");
            t.tools->pages()->setCurrentIndex(1);
            t.tools->presetBody()->setPlainText("Blur(0.5)");
            t.h.prompt().answerText("Soft");
            t.click("NewPreset");
            t.tools->button("AssignTo")->menu()->actions().at(3)->trigger();
            t.clickRow(t.tools->sectionList(), 1);
            t.clickRow(t.tools->presetList(), p.PresetIndexOf(1));
        } else {
            t.goTo(24);
            p.AddSection(24, 0, 24 / p.FFPS);
            p.AddPreset("Soft", -1, "Blur(0.5)");
            p.PostDecimate = 1;
            p.GetSection(1)->FPreset = 1;
            p.UpdateSectionList();
        }
        return t.savedFiles();
    };
    const auto window = run(true);
    const auto core = run(false);
    EXPECT_EQ(window.first, core.first);
    EXPECT_EQ(window.second, core.second);
    EXPECT_NE(window.second.find("PresetClip1.Trim(24,"), std::string::npos);
}

TEST(ToolsWindow, PreviewAvsShowsTheScriptAsSaved)
{
    ToolsHarness t;
    t.tools->pages()->setCurrentIndex(2);
    t.click("PreviewAvs");
    auto* preview = topLevel<TForm3>("TForm3");
    ASSERT_NE(preview, nullptr);
    EXPECT_TRUE(preview->isVisible());
    EXPECT_EQ(preview->windowTitle(), "Script Preview");
    QString expected = QString::fromStdString(FullScriptText(t.project(), t.h.window().pluginContext()));
    expected.replace("\r\n", "\n");
    EXPECT_EQ(preview->text()->toPlainText(), expected);

    const std::string avs = t.h.folder().file("out.avs");
    t.h.prompt().answerText(avs);
    t.click("SaveAvs");
    EXPECT_EQ(gui_test::readFile(avs), FullScriptText(t.project(), t.h.window().pluginContext()));
    // The dialog starts beside the project, and the overrides the script reads are written with it.
    const auto& asked = t.h.prompt().records().back();
    EXPECT_EQ(asked.kind, vshared::ScriptedPrompt::Kind::SaveFile);
    EXPECT_EQ(asked.initial, ChangeFileExt(t.project().ProjectFileName, ".avs"));
    ASSERT_EQ(t.project().OpenMode, ProjectTypeFieldMatching);
    EXPECT_EQ(gui_test::readFile(ChangeFileExt(t.project().ProjectFileName, ".fh.txt")), FieldHintText(t.project()));
}

} // namespace
