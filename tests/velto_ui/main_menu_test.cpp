// The main window's menu bar, its recent projects, the title's
// unsaved-changes mark and playback past high vmetric.
#include "gui_fixture.h"
#include "common/qt/program_names.h"
#include "common/qt/qt_prompt.h"
#include "velto/core/project_file.h"

#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <set>

using namespace velto;
using gui_test::EditorHarness;
namespace fs = std::filesystem;

namespace {

void openCollected(EditorHarness& h, const std::string& project)
{
    h.prompt().answerNo(); // no default settings import
    h.open(project);
    ASSERT_TRUE(h.window().project().FFileOpen);
    ASSERT_TRUE(h.waitForPicture());
}

// Every action a menu reaches, its sub-menus' included.
void collect(QMenu* menu, std::set<QAction*>& into)
{
    for (QAction* a : menu->actions()) {
        if (a->isSeparator()) continue;
        if (a->menu()) collect(a->menu(), into);
        else into.insert(a);
    }
}

std::set<QAction*> menuBarActions(TForm1& w)
{
    std::set<QAction*> all;
    for (QAction* top : w.menuBar()->actions())
        if (top->menu()) collect(top->menu(), all);
    return all;
}

// The menu bar's menu titled `title`, opened with a click as a user does.
QMenu* clickMenuBar(TForm1& w, const QString& title)
{
    QMenuBar* bar = w.menuBar();
    for (QAction* top : bar->actions()) {
        if (top->text() != title) continue;
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(top).center());
        QMenu* menu = top->menu();
        EXPECT_TRUE(QTest::qWaitFor([menu] { return menu->isVisible(); }, 2000)) << title.toStdString();
        return menu;
    }
    ADD_FAILURE() << "no menu " << title.toStdString();
    return nullptr;
}

// Clicks an entry of an open menu.
void clickEntry(QMenu* menu, QAction* entry)
{
    ASSERT_TRUE(menu->actions().contains(entry)) << entry->text().toStdString();
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(entry).center());
}

// The shortcut shown in a menu entry's shortcut column.
QString shownShortcut(QAction* a)
{
    const qsizetype tab = a->text().indexOf('\t');
    return tab < 0 ? QString() : a->text().mid(tab + 1);
}

TEST(MainMenu, TheMenuBarHoldsThePopupMenusActionsWithTheirShortcutsAndState)
{
    EditorHarness h;
    TForm1& w = h.window();
    const MainActions& a = w.actions();
    ASSERT_TRUE(w.menuBar()->isVisible());

    // Without a project the pop-up menu's commands are there, disabled.
    std::set<QAction*> popup;
    collect(w.popupMenu(), popup); // "About" only now
    const std::set<QAction*> bar = menuBarActions(w);
    for (QAction* x : {a.saveProject, a.saveMatches, a.switchMatch, a.undo, a.play}) {
        EXPECT_TRUE(bar.count(x)) << x->text().toStdString();
        EXPECT_FALSE(x->isEnabled()) << x->text().toStdString();
    }
    EXPECT_TRUE(a.open->isEnabled());
    EXPECT_TRUE(a.quit->isEnabled());

    const std::string project = gui_test::copyCollectedProject(h.folder());
    openCollected(h, project);
    popup.clear();
    collect(w.popupMenu(), popup);
    for (QAction* x : popup) EXPECT_TRUE(bar.count(x)) << "the menu bar lacks " << x->text().toStdString();
    // A type-1 project: the same actions, so the same enabled state.
    for (QAction* x : {a.saveProject, a.saveMatches, a.setPattern, a.play, a.switchMatch})
        EXPECT_TRUE(x->isEnabled()) << x->text().toStdString();
    EXPECT_FALSE(a.undo->isEnabled());
    EXPECT_EQ(w.button(a.switchMatch)->isEnabled(), a.switchMatch->isEnabled());

    // Shortcuts come from the key table and follow its changes.
    const std::pair<QAction*, const char*> shortcuts[] = {
        {a.switchMatch, "S"}, {a.save, "Ctrl+Alt+S"}, {a.undo, "Ctrl+Z"}, {a.play, "Y"},
        {a.playFromSectionStart, "Ctrl+Y"}, {a.zoomIn, "Shift+Num +"}, {a.preview, "F5"}, {a.playOn, "Shift+Y"},
        {a.saveProject, ""}, {a.copyFrame, ""}};
    for (const auto& [action, text] : shortcuts) EXPECT_EQ(shownShortcut(action), text) << text;
    w.keys().SetShortCut(keSwitch, CtrlModifier | 'K');
    QMenu* edit = clickMenuBar(w, "Edit");
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(shownShortcut(a.switchMatch), "Ctrl+K");
    EXPECT_EQ(w.caption(a.switchMatch), "Switch");

    // A click on an entry runs the command once.
    w.editor().GoToFrame(20);
    const uint8_t match = w.project().Frames[20].Match;
    clickEntry(edit, a.switchMatch);
    EXPECT_NE(w.project().Frames[20].Match, match);
    EXPECT_EQ(w.editor().undoStack().UndoCount(), 1);
    EXPECT_TRUE(a.undo->isEnabled());
    EXPECT_EQ(w.caption(a.undo).toStdString(), w.editor().undoStack().UndoText());
    // After the menu, the keys reach the project again.
    h.press(Qt::Key_Right);
    EXPECT_EQ(w.project().CurrentFrame, 21);
}

// Keys reach their command once, through the key table only: the menus show
// the keys but do not bind them.
TEST(MainMenu, AKeyRunsItsCommandOnce)
{
    EditorHarness h;
    openCollected(h, gui_test::copyCollectedProject(h.folder()));
    TForm1& w = h.window();
    h.press(Qt::Key_E); // "Range start" toggles the mark: twice would clear it again
    EXPECT_TRUE(w.project().FRangeOn);
    h.press(Qt::Key_E);
    EXPECT_FALSE(w.project().FRangeOn);

    w.editor().GoToFrame(20);
    h.press(Qt::Key_S); // "Switch"
    w.editor().GoToFrame(21);
    h.press(Qt::Key_S);
    ASSERT_EQ(w.editor().undoStack().UndoCount(), 2);
    h.press(Qt::Key_Z, Qt::ControlModifier); // "Undo": one step
    EXPECT_EQ(w.editor().undoStack().UndoCount(), 1);
    EXPECT_EQ(w.editor().undoStack().RedoCount(), 1);

    // During the pattern test the "Reset" button applies the patterns and says so.
    w.project().AskOnTryPattern = true; // no pattern dialog
    QPushButton* reset = w.button(w.actions().reset);
    EXPECT_EQ(reset->text(), "Reset");
    h.press(Qt::Key_T); // "Try pattern"
    EXPECT_EQ(reset->text(), "Use Pattern");
    reset->click();
    EXPECT_FALSE(w.editor().FTryPattern);
    EXPECT_EQ(reset->text(), "Reset");

    // Alt with a letter stays the key table's: the menu bar has no mnemonics.
    for (QAction* top : w.menuBar()->actions()) EXPECT_FALSE(top->text().contains('&')) << top->text().toStdString();
    h.press(Qt::Key_T, Qt::AltModifier); // "Toggle Main Window Toolbar"
    EXPECT_FALSE(w.toolbarVisible());
    EXPECT_FALSE(w.menuBar()->isVisible());
}

TEST(MainMenu, RecentProjectsMostRecentFirstAndMissingOnesRemoved)
{
    gui_test::TempFolder other;
    std::string first, second;
    {
        EditorHarness h;
        TForm1& w = h.window();
        first = gui_test::copyCollectedProject(h.folder());
        second = gui_test::copyCollectedProject(other);
        openCollected(h, first);
        h.prompt().answerNo(); // "save before closing?"
        openCollected(h, second);
        EXPECT_EQ(w.settings().RecentProjects, (std::vector<std::string>{second, first}));

        // File > Recent Projects, most recent first; a click opens the project.
        QMenu* file = clickMenuBar(w, "File");
        ASSERT_NE(file, nullptr);
        QMenu* recent = w.actions().recent;
        QTest::mouseClick(file, Qt::LeftButton, {}, file->actionGeometry(recent->menuAction()).center());
        ASSERT_TRUE(QTest::qWaitFor([recent] { return recent->isVisible(); }, 2000));
        ASSERT_EQ(recent->actions().size(), 2);
        EXPECT_EQ(recent->actions()[0]->text(), QString::fromStdString("1 " + second));
        EXPECT_EQ(recent->actions()[1]->text(), QString::fromStdString("2 " + first));
        h.prompt().answerNo(); // "save before closing?"
        h.prompt().answerNo(); // default settings
        clickEntry(recent, recent->actions()[1]);
        EXPECT_EQ(w.project().ProjectFileName, first);
        EXPECT_EQ(w.settings().RecentProjects, (std::vector<std::string>{first, second}));

        // A project that is gone: said through the prompt, and taken off the list.
        fs::remove(second);
        emit recent->aboutToShow();
        recent->actions()[1]->trigger();
        ASSERT_EQ(h.prompt().errors().size(), 1u);
        EXPECT_NE(h.prompt().errors()[0].find(second), std::string::npos);
        EXPECT_EQ(w.settings().RecentProjects, (std::vector<std::string>{first}));
        EXPECT_EQ(w.project().ProjectFileName, first);

        // Saving under a new name puts it first; the list keeps the newest eight.
        for (int i = 0; i < 10; ++i) w.settings().AddRecentProject("/old/" + std::to_string(i) + ".vpj");
        const std::string saved = h.folder().file("saved.vpj");
        h.prompt().answerText(saved);
        w.actions().saveProjectAs->trigger();
        ASSERT_EQ(w.settings().RecentProjects.size(), EditorSettings::MaxRecentProjects);
        EXPECT_EQ(w.settings().RecentProjects.front(), saved);
        EXPECT_EQ(w.settings().RecentProjects.back(), "/old/3.vpj");
        EXPECT_TRUE(h.prompt().allAnswersUsed());
    }
    // Read from the settings file at start.
    EditorHarness again("[RECENT]\r\nFile1=" + first + "\r\nFile2=/old/1.vpj\r\n");
    EXPECT_EQ(again.window().settings().RecentProjects, (std::vector<std::string>{first, "/old/1.vpj"}));
    EXPECT_TRUE(again.window().actions().recent->menuAction()->isEnabled());
    EditorHarness none;
    EXPECT_FALSE(none.window().actions().recent->menuAction()->isEnabled());
}

TEST(MainMenu, TheTitleNamesTheProjectAndMarksUnsavedChanges)
{
    EditorHarness h;
    TForm1& w = h.window();
    const std::string project = gui_test::copyCollectedProject(h.folder());
    openCollected(h, project);
    EXPECT_EQ(w.windowTitle(), QString::fromStdString("VELTO - " + project + "[*]"));
    EXPECT_FALSE(w.isWindowModified());

    w.editor().GoToFrame(20);
    h.press(Qt::Key_S); // "Switch"
    EXPECT_TRUE(w.isWindowModified());
    h.press(Qt::Key_Z, Qt::ControlModifier); // back to the saved state
    EXPECT_FALSE(w.isWindowModified());
    h.press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_TRUE(w.isWindowModified());
    h.press(Qt::Key_S, Qt::ControlModifier | Qt::AltModifier); // "Save"
    EXPECT_FALSE(w.isWindowModified());
    h.press(Qt::Key_Z, Qt::ControlModifier); // undone past the save
    EXPECT_TRUE(w.isWindowModified());
    h.press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_FALSE(w.isWindowModified());

    // Closing still asks; No leaves the start-up caption without a mark.
    h.press(Qt::Key_S);
    EXPECT_TRUE(w.isWindowModified());
    h.prompt().answerNo();
    w.button(w.actions().open)->click(); // reads "Close"
    EXPECT_EQ(h.prompt().records().back().text, "Do you want to save before closing the project?");
    EXPECT_FALSE(w.project().FFileOpen);
    EXPECT_EQ(w.windowTitle(), QString::fromLatin1(SavedByText));
    EXPECT_FALSE(w.isWindowModified());
}

TEST(MainMenu, PlaybackGoesOnPastHighVMetricWithoutAKeypad)
{
    EditorHarness h("[MAIN]\r\nSpeed=200\r\n");
    openCollected(h, gui_test::copyCollectedProject(h.folder()));
    TForm1& w = h.window();
    Project& p = w.project();
    for (TFrame& f : p.Frames) f.VMetric[f.Match] = 0;
    p.Frames[6].VMetric[p.Frames[6].Match] = p.VThreshold + 1;
    p.Frames[12].VMetric[p.Frames[12].Match] = p.VThreshold + 1;

    h.press(Qt::Key_Y, Qt::ShiftModifier); // on
    EXPECT_TRUE(w.playingOn());
    EXPECT_TRUE(w.actions().playOn->isChecked());
    EXPECT_FALSE(w.playing()) << "the toggle does not start playback";
    h.press(Qt::Key_Y); // "Play"
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.playing(); }, 10000));
    EXPECT_EQ(p.CurrentFrame, p.LastFrame());

    // Off again from the Playback menu: playback stops at the next high frame.
    w.editor().GoToFrame(0);
    QMenu* playback = clickMenuBar(w, "Playback");
    ASSERT_NE(playback, nullptr);
    clickEntry(playback, w.actions().playOn);
    EXPECT_FALSE(w.playingOn());
    w.actions().play->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.playing(); }, 5000));
    EXPECT_EQ(p.CurrentFrame, 6);
}

// Qt adds an application display name to every window's caption: none is
// set, the captions name the program themselves, the message boxes its title.
TEST(MainMenu, CaptionsNameTheProgramOnce)
{
    vshared::NameProgram(QStringLiteral("velto"), QStringLiteral("VELTO"));
    EXPECT_EQ(QGuiApplication::applicationDisplayName(), QCoreApplication::applicationName());
    EditorHarness h;
    EXPECT_EQ(h.window().windowTitle(), QString::fromLatin1(SavedByText));

    vshared::QtPrompt prompt(&h.window());
    QString title;
    QTimer::singleShot(0, [&] {
        if (QWidget* box = QApplication::activeModalWidget()) {
            title = box->windowTitle();
            box->close();
        }
    });
    prompt.showInformation("Saved.");
    EXPECT_EQ(title, "VELTO");
}

} // namespace
