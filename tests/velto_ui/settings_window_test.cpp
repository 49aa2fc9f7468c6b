// The Settings window: key bindings edited in the grid, the project and
// global settings, and what reaches the settings file at program end.
#include "gui_fixture.h"
#include "velto/core/project_file.h"
#include "velto/ui/field_marks.h"
#include "velto/ui/settings/key_grid.h"
#include "velto/ui/settings/settings_window.h"

#include <QAction>
#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QAbstractItemModelTester>
#include <QTabWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace velto;
using gui_test::TempFolder;

namespace {

// Saves a picture of the window when VELTO_UI_SCREENSHOTS names a folder
// (screenshots under a virtual X server).
void screenshot(QWidget* window, const char* name)
{
    // The folder comes from the environment, so without VELTO_UI_SCREENSHOTS the tests save
    // nothing and the call has no effect.
    if (const char* dir = std::getenv("VELTO_UI_SCREENSHOTS"))
        window->grab().save(QString::fromLocal8Bit(dir) + "/" + name + ".png");
}

// A main window and its Settings window over a settings file that outlives
// them, so that a test can end the program and start it again.
class Editor {
public:
    // Builds the main window on the given settings file, prompt and filter list, starts its
    // engine, which must report 0, and plugs a new Settings window in as its Settings side window.
    // It then shows and activates the main window and waits until it is active, so that key clicks
    // sent later reach a focused window.
    Editor(const std::string& settingsPath, vshared::ScriptedPrompt& prompt, const TempFolder& folder)
    {
        TForm1::Options options;
        options.settingsPath = settingsPath;
        options.prompt = &prompt;
        options.filterListPath = folder.file("filterlist.txt");
        window_ = std::make_unique<TForm1>(options);
        EXPECT_EQ(window_->StartEngine(), 0);
        // Kept as a plain pointer; the Editor never deletes it, and only the main window is owned
        // here.
        settings_ = new TForm11(*window_);
        window_->plugIn(SideWindowKind::Settings, settings_);
        window_->show();
        window_->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(window_.get()));
    }
    // Frees an open project before the main window is destroyed. The tests read the settings file
    // only after an Editor's scope ends, so they see what the program wrote at its end.
    ~Editor()
    {
        if (window_->project().FFileOpen) window_->project().FreeProject();
    }
    TForm1& main() { return *window_; }
    TForm11& settings() { return *settings_; }

    // Shows the Settings window on the page and waits until it is active.
    void showPage(int page)
    {
        // The button shows the Settings window; the page is chosen only after that, and activation
        // is awaited so that clicks and keys go to the right widget.
        window_->button(window_->actions().settings)->click();
        settings_->pages()->setCurrentIndex(page);
        settings_->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(settings_));
    }

private:
    std::unique_ptr<TForm1> window_;
    TForm11* settings_ = nullptr;
};

// A settings file whose plugin folder is already set, so starting the editor asks no plugin-folder
// question.
const char* const PluginSettings = "[MAIN]\r\nPluginDir=/usr/lib/plugins/\r\n";
// A filter list that names a plugin file, which the plugin folder holds.
const char* const PluginList = "Normal libdgdecode.so DGDecode_Mpeg2Source\r\n";

// Rows follow the event names in sorted order rather than event numbers, so the row is looked up
// through rowOf. Focus goes to the grid so that the key clicks that follow land on it.
void selectEvent(TForm11& w, int event)
{
    const int row = w.keyModel()->rowOf(event);
    w.keyGrid()->setFocus();
    w.keyGrid()->setCurrentIndex(w.keyModel()->index(row, 0));
}

// Column 1 is the "Key" column; an unbound event shows an empty string there.
QString keyText(TForm11& w, int event)
{
    return w.keyModel()->index(w.keyModel()->rowOf(event), 1).data().toString();
}

TEST(SettingsWindow, KeysPressedOnTheGridBindAndReachTheEditorAfterARestart)
{
    TempFolder folder;
    const std::string ini = folder.file("velto.ini");
    gui_test::writeFile(ini, PluginSettings);
    vshared::ScriptedPrompt prompt;
    {
        Editor editor(ini, prompt, folder);
        TForm11& w = editor.settings();
        editor.showPage(2);
        KeyTableModel& model = *w.keyModel();
        ASSERT_EQ(model.rowCount(), KeyEventCount);
        EXPECT_EQ(model.headerData(0, Qt::Horizontal, Qt::DisplayRole).toString(), "Event");
        EXPECT_EQ(model.headerData(1, Qt::Horizontal, Qt::DisplayRole).toString(), "Key");
        // Each event name is no greater than the next, so the grid is sorted by name.
        for (int row = 1; row < model.rowCount(); ++row)
            EXPECT_LE(model.index(row - 1, 0).data().toString().toStdString(),
                      model.index(row, 0).data().toString().toStdString());
        EXPECT_EQ(keyText(w, keZoomIn), "Shift+Num +");

        KeyTable& keys = editor.main().keys();
        selectEvent(w, kePlay);
        // Each modifier key is pressed on its own while Ctrl is held; none of these presses may
        // replace the existing binding.
        for (Qt::Key modifier : {Qt::Key_Shift, Qt::Key_Control, Qt::Key_Alt})
            QTest::keyClick(w.keyGrid(), modifier, Qt::ControlModifier);
        EXPECT_EQ(keys.ShortCut(kePlay), 'Y') << "modifiers alone do nothing";
        // The expected value joins the two modifier flags with the letter, and the cell shows it
        // as "Ctrl+Alt+G".
        QTest::keyClick(w.keyGrid(), Qt::Key_G, Qt::ControlModifier | Qt::AltModifier);
        EXPECT_EQ(keys.ShortCut(kePlay), CtrlModifier | AltModifier | 'G');
        EXPECT_EQ(keyText(w, kePlay), "Ctrl+Alt+G");

        selectEvent(w, keJumpForward5);
        // Plus with the keypad flag becomes the keypad-add key, not the main-keyboard plus, and is
        // shown as "Num +".
        QTest::keyClick(w.keyGrid(), Qt::Key_Plus, Qt::ShiftModifier | Qt::KeypadModifier);
        EXPECT_EQ(keys.ShortCut(keJumpForward5), ShiftModifier | vk::Add);
        EXPECT_EQ(keyText(w, keJumpForward5), "Shift+Num +");

        // A typed character binds its key; it never becomes cell text.
        selectEvent(w, keTogglePreset);
        QTest::keyClicks(w.keyGrid(), "q");
        EXPECT_EQ(keys.ShortCut(keTogglePreset), 'Q');
        EXPECT_EQ(model.index(model.rowOf(keTogglePreset), 0).data().toString(), "Toggle Preset");

        selectEvent(w, kePatternGuidanceOnSection);
        // Escape clears the binding to 0 and leaves the cell empty instead of binding Escape
        // itself.
        QTest::keyClick(w.keyGrid(), Qt::Key_Escape);
        EXPECT_EQ(keys.ShortCut(kePatternGuidanceOnSection), 0);
        EXPECT_EQ(keyText(w, kePatternGuidanceOnSection), "");
        EXPECT_TRUE(prompt.records().empty());
        screenshot(&w, "settings-keys");
    }
    const std::string written = gui_test::readFile(ini);
    // The file holds the numeric form of each binding: 8299 is 0x206B, the Shift bit 0x2000 plus
    // 0x6B, the keypad-add key. A cleared binding is written as 0.
    EXPECT_NE(written.find("Play=49223\r\n"), std::string::npos) << written; // 0xC047, Windows virtual-key form
    EXPECT_NE(written.find("Jump +05 frames=8299\r\n"), std::string::npos);
    EXPECT_NE(written.find("Pattern Guidance On Section=0\r\n"), std::string::npos);

    // A second start on the same file must read back the binding that the first one wrote.
    Editor restarted(ini, prompt, folder);
    EXPECT_EQ(restarted.main().keys().ShortCut(kePlay), CtrlModifier | AltModifier | 'G');
    EXPECT_EQ(keyText(restarted.settings(), kePlay), "Ctrl+Alt+G");
    prompt.answerNo();
    restarted.main().openCommandLine({QString::fromStdString(gui_test::copyCollectedProject(folder))});
    ASSERT_TRUE(restarted.main().project().FFileOpen);
    // The key goes to the main window's handle, so it is the editor's own key handling that starts
    // playback here, not the grid.
    QTest::keyClick(restarted.main().windowHandle(), Qt::Key_G, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_TRUE(restarted.main().playing());
    QTest::keyClick(restarted.main().windowHandle(), Qt::Key_Y);
    EXPECT_TRUE(restarted.main().playing()) << "Y is no longer bound to Play";
}

TEST(SettingsWindow, ResetAllAsksFirst)
{
    TempFolder folder;
    gui_test::writeFile(folder.file("velto.ini"), PluginSettings);
    vshared::ScriptedPrompt prompt;
    Editor editor(folder.file("velto.ini"), prompt, folder);
    KeyTable& keys = editor.main().keys();
    keys.SetShortCut(kePlay, 0);
    keys.SetShortCut(keSave, 'P');
    // Runs first with a No and then with a Yes. After the No both changed bindings stay as set;
    // after the Yes Play is back to 'Y' and Save to Ctrl+Alt+S.
    for (const bool yes : {false, true}) {
        yes ? prompt.answerYes() : prompt.answerNo();
        editor.settings().resetAllButton()->click();
        EXPECT_EQ(prompt.records().back().text, "Do you really want to reset all key associations?");
        EXPECT_EQ(keys.ShortCut(kePlay), yes ? 'Y' : 0);
        EXPECT_EQ(keys.ShortCut(keSave), yes ? (CtrlModifier | AltModifier | 'S') : 'P');
        EXPECT_EQ(keyText(editor.settings(), kePlay), yes ? "Y" : "");
    }
}

TEST(SettingsWindow, AsksForThePluginFolderAndWritesTheGlobalSettingsAtTheEnd)
{
    TempFolder folder;
    const std::string ini = folder.file("velto.ini");
    vshared::ScriptedPrompt prompt;
    gui_test::writeFile(folder.file("filterlist.txt"), PluginList);
    {
        // Two answers are queued before the editor starts: a Yes to the plugin-folder question and
        // the text for the folder chooser that follows it.
        prompt.answerYes();
        prompt.answerText("/opt/avs plugins");
        Editor editor(ini, prompt, folder);
        EXPECT_EQ(prompt.records().at(0).text, "Avisynth plugin path not set. Set it now?");
        EXPECT_EQ(prompt.records().at(1).text, "Plugin Path");
        TForm11& w = editor.settings();
        // The chosen folder gets a trailing slash added.
        EXPECT_EQ(w.pluginDirEdit()->text(), "/opt/avs plugins/");
        editor.showPage(1);
        w.checkBox("Show Frame Number")->click();
        w.checkBox("Show Metrics")->click();
        w.checkBox("Swap Custom List Entries")->click();
        // The checkbox takes effect on the editor at once, without waiting for the window to
        // close.
        EXPECT_FALSE(editor.main().editor().SwapCustomList);
        prompt.answerText(std::nullopt); // a cancelled chooser keeps the folder
        QTest::mouseClick(w.pluginDirEdit(), Qt::LeftButton);
        prompt.answerText("/data/defaults.vpj");
        QTest::mouseClick(w.defaultProjectEdit(), Qt::LeftButton);
        EXPECT_EQ(w.defaultProjectEdit()->text(), "/data/defaults.vpj");
        editor.showPage(0);
        EXPECT_TRUE(w.projectTypeGroup()->isEnabled());
        EXPECT_FALSE(w.orderGroup()->isEnabled()) << "no project";
        // Clicks the second project-type button, which is written as DefaultProjectType 1. The
        // group is enabled only while no project is open.
        QTest::mouseClick(w.projectTypeGroup()->findChildren<QAbstractButton*>().at(1), Qt::LeftButton);
        editor.showPage(1);
        screenshot(&w, "settings-global");
        // Both the cancelled chooser and the default-project answer were consumed by the two
        // clicks.
        EXPECT_TRUE(prompt.allAnswersUsed());
    }
    // Reads the file back through the settings loader rather than as text, so the values are
    // checked the way the program reads them.
    SettingsFile file(ini);
    EditorSettings read;
    read.Load(file.Ini());
    EXPECT_EQ(read.PluginDir, "/opt/avs plugins/");
    EXPECT_EQ(read.DefaultSettingsProject, "/data/defaults.vpj");
    EXPECT_TRUE(read.ShowFrameNumber);
    EXPECT_FALSE(read.ShowMetric);
    EXPECT_FALSE(read.SwapCustomList);
    EXPECT_EQ(read.DefaultProjectType, 1);

    // A settings file of nonsense gives the defaults, and no question when the folder is set.
    gui_test::writeFile(ini, "[MAIN]\r\nPluginDir=/p\r\nShowMetric=maybe\r\nDefaultProjectType=7\r\n"
                             "[KEYS]\r\nPlay=-7\r\nSave=70000\r\n");
    // The file keeps a plugin folder, so no question is asked and no answer is needed. Unreadable
    // or out-of-range values, such as "maybe", 7, -7 and 70000, fall back to the defaults.
    Editor again(ini, prompt, folder);
    EXPECT_TRUE(again.main().settings().ShowMetric);
    EXPECT_EQ(again.main().settings().DefaultProjectType, 0);
    EXPECT_EQ(again.main().keys().ShortCut(kePlay), 'Y');
    EXPECT_EQ(again.main().keys().ShortCut(keSave), CtrlModifier | AltModifier | 'S');
}

// The plugin folder is asked for only when the filter list names plugin
// files, and a No is not asked again.
TEST(SettingsWindow, ThePluginFolderIsAskedForOnlyWhenNeededAndOnce)
{
    TempFolder folder;
    const std::string ini = folder.file("velto.ini");
    vshared::ScriptedPrompt prompt;
    { Editor nothingNeeded(ini, prompt, folder); }
    EXPECT_TRUE(prompt.records().empty());

    gui_test::writeFile(folder.file("filterlist.txt"), PluginList);
    prompt.answerNo();
    { Editor declined(ini, prompt, folder); }
    ASSERT_EQ(prompt.records().size(), 1u);
    EXPECT_EQ(prompt.records().at(0).text, "Avisynth plugin path not set. Set it now?");
    {
        Editor again(ini, prompt, folder);
        // Still settable by a click on the box.
        prompt.answerText("/opt/plugins");
        again.showPage(1);
        QTest::mouseClick(again.settings().pluginDirEdit(), Qt::LeftButton);
        EXPECT_EQ(again.settings().pluginDirEdit()->text(), "/opt/plugins/");
    }
    // The two records are the first question and the chooser opened by the click; the third start
    // asked nothing.
    EXPECT_EQ(prompt.records().size(), 2u);
    EXPECT_TRUE(prompt.allAnswersUsed());
}

// Opens a copy of the collected project, without default settings.
void openCollected(Editor& editor, vshared::ScriptedPrompt& prompt, const TempFolder& folder)
{
    // The No answers the question about default settings that opening a project asks, so the
    // collected project opens unchanged.
    prompt.answerNo();
    editor.main().openCommandLine({QString::fromStdString(gui_test::copyCollectedProject(folder))});
}

TEST(SettingsWindow, CycleAndDelayTakeOnlyValidNumbers)
{
    TempFolder folder;
    gui_test::writeFile(folder.file("velto.ini"), PluginSettings);
    vshared::ScriptedPrompt prompt;
    Editor editor(folder.file("velto.ini"), prompt, folder);
    openCollected(editor, prompt, folder);
    Project& p = editor.main().project();
    ASSERT_TRUE(p.FFileOpen);
    ASSERT_EQ(p.OpenMode, ProjectTypeFieldMatching);
    editor.showPage(0);
    TForm11& w = editor.settings();
    EXPECT_TRUE(w.cycleEdit()->isEnabled());
    EXPECT_FALSE(w.projectTypeGroup()->isEnabled());
    EXPECT_EQ(w.cycleEdit()->text(), QString::number(p.Distance));

    struct Case {
        const char* typed;
        bool taken;
        int distance;
    };
    // Only 2 to 25 are taken. A rejected value leaves the cycle at its previous number and marks
    // the field.
    const Case cycles[] = {{"1", false, 5}, {"26", false, 5}, {"2", true, 2}, {"25", true, 25},
                           {"abc", false, 25}, {"", false, 25}, {"7", true, 7}};
    // Each value arrives as one edit (pasted), as typing "26" would take 2 on the way.
    for (const Case& c : cycles) {
        w.cycleEdit()->selectAll();
        w.cycleEdit()->insert(c.typed);
        EXPECT_EQ(p.Distance, c.distance) << c.typed;
        EXPECT_EQ(fieldMarked(w.cycleEdit()), !c.taken) << c.typed;
    }
    // The delay cases reuse the distance member for the expected delay. Any negative or positive
    // integer is taken, and after a rejected text the delay reads 0.
    const Case delays[] = {{"-120", true, -120}, {"abc", false, 0}, {"40", true, 40}, {"4x", false, 0}};
    for (const Case& c : delays) {
        w.delayEdit()->selectAll();
        w.delayEdit()->insert(c.typed);
        EXPECT_EQ(p.FAudioDelay, c.distance) << c.typed;
        EXPECT_EQ(fieldMarked(w.delayEdit()), !c.taken) << c.typed;
    }
    screenshot(&w, "settings-project");
    // Choosing a file sets the audio file, and a cancelled chooser leaves it empty rather than
    // keeping the previous file.
    prompt.answerText(folder.file("film.ac3"));
    QTest::mouseClick(w.audioEdit(), Qt::LeftButton);
    EXPECT_EQ(p.FAudioFile, folder.file("film.ac3"));
    prompt.answerText(std::nullopt);
    QTest::mouseClick(w.audioEdit(), Qt::LeftButton);
    EXPECT_EQ(p.FAudioFile, "");
}

TEST(SettingsWindow, CycleDecimateAndAudioEditsAreUndoSteps)
{
    TempFolder folder;
    gui_test::writeFile(folder.file("velto.ini"), PluginSettings);
    vshared::ScriptedPrompt prompt;
    Editor editor(folder.file("velto.ini"), prompt, folder);
    openCollected(editor, prompt, folder);
    Project& p = editor.main().project();
    ASSERT_TRUE(p.FFileOpen);
    editor.showPage(0);
    TForm11& w = editor.settings();
    // The saved project text and the frame map before the edits are the targets the four undo
    // steps must return to.
    const std::string before = BuildProjectText(p);
    const std::vector<int32_t> mapBefore = p.FrameMap;

    // Typed key by key: the keystrokes of one value make one step.
    w.cycleEdit()->selectAll();
    // "1" on its own is outside the range and is rejected, then "12" is taken, and the two
    // keystrokes together make a single Cycle step.
    QTest::keyClicks(w.cycleEdit(), "12");
    w.checkBox("Decimate")->click();
    w.delayEdit()->selectAll();
    QTest::keyClicks(w.delayEdit(), "-120");
    prompt.answerText(folder.file("film.ac3"));
    QTest::mouseClick(w.audioEdit(), Qt::LeftButton);
    ASSERT_EQ(p.Distance, 12);
    ASSERT_FALSE(p.WithDecimation);
    ASSERT_EQ(p.FAudioDelay, -120);
    const std::string after = BuildProjectText(p);
    const std::vector<int32_t> mapAfter = p.FrameMap;
    EXPECT_NE(mapAfter, mapBefore) << "decimation off maps every frame to itself";

    struct Step {
        const char* name;
        int distance;
        bool decimation;
        int delay;
        bool audio;
    };
    // Newest first: the state after undoing the step.
    const Step steps[] = {{"Audio File", 12, false, -120, false},
                          {"Audio Delay", 12, false, 0, false},
                          {"Decimation Setting", 12, true, 0, false},
                          {"Cycle", 5, true, 0, false}};
    // The Undo caption must name each step before it is undone, and after each undo the edits and
    // checkbox show the restored values.
    for (const Step& s : steps) {
        QAction* undo = editor.main().actions().undo;
        ASSERT_EQ(editor.main().caption(undo), QStringLiteral("Undo %1").arg(s.name));
        undo->trigger();
        EXPECT_EQ(p.Distance, s.distance) << s.name;
        EXPECT_EQ(p.WithDecimation, s.decimation) << s.name;
        EXPECT_EQ(p.FAudioDelay, s.delay) << s.name;
        EXPECT_EQ(p.FAudioFile.empty(), !s.audio) << s.name;
        // The window shows what the project holds again.
        EXPECT_EQ(w.cycleEdit()->text(), QString::number(s.distance)) << s.name;
        EXPECT_EQ(w.checkBox("Decimate")->isChecked(), s.decimation) << s.name;
        EXPECT_EQ(w.delayEdit()->text(), QString::number(s.delay)) << s.name;
        EXPECT_EQ(w.audioEdit()->text().isEmpty(), !s.audio) << s.name;
    }
    EXPECT_EQ(BuildProjectText(p), before);
    EXPECT_EQ(p.FrameMap, mapBefore);
    // Four redos replay the four steps in order, bringing back both the project text and the frame
    // map saved after the edits.
    for (int i = 0; i < 4; ++i) editor.main().editor().Redo();
    EXPECT_EQ(BuildProjectText(p), after);
    EXPECT_EQ(p.FrameMap, mapAfter);
    EXPECT_EQ(w.delayEdit()->text(), QStringLiteral("-120"));
    EXPECT_TRUE(prompt.allAnswersUsed());
}

TEST(SettingsWindow, KeyModelStaysConsistentUnderTheModelTester)
{
    TempFolder folder;
    gui_test::writeFile(folder.file("velto.ini"), PluginSettings);
    vshared::ScriptedPrompt prompt;
    Editor editor(folder.file("velto.ini"), prompt, folder);
    editor.showPage(2);
    TForm11& w = editor.settings();
    // Every inconsistency the tester sees ends the test program.
    QAbstractItemModelTester tester(w.keyModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    // Binds Play, binds F9 and then clears it, and finally resets all bindings. Each of these
    // changes the model while the tester watches it.
    selectEvent(w, kePlay);
    QTest::keyClick(w.keyGrid(), Qt::Key_G, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(keyText(w, kePlay), "Ctrl+Alt+G");
    selectEvent(w, keToggleTimeline);
    QTest::keyClick(w.keyGrid(), Qt::Key_F9);
    // 0x78 is the Windows virtual-key code of F9, stored here without modifier bits.
    EXPECT_EQ(editor.main().keys().ShortCut(keToggleTimeline), 0x78);
    QTest::keyClick(w.keyGrid(), Qt::Key_Escape);
    EXPECT_EQ(editor.main().keys().ShortCut(keToggleTimeline), 0);
    prompt.answerYes();
    w.resetAllButton()->click();
    EXPECT_EQ(keyText(w, kePlay), "Y");
    // A reset changes the bindings but keeps one row for each event.
    EXPECT_EQ(w.keyModel()->rowCount(), KeyEventCount);
    EXPECT_TRUE(prompt.allAnswersUsed());
}

} // namespace

namespace {

// The vmetric above which playback stops: typed in the Global Settings page,
// used by the next playback, kept in the settings file.
TEST(SettingsWindow, ThePlaybackStopThresholdIsTypedUsedAndKept)
{
    TempFolder folder;
    const std::string ini = folder.file("velto.ini");
    // The settings file starts with a threshold of 30, which the edit shows when the page opens.
    gui_test::writeFile(ini, std::string(PluginSettings) + "Speed=200\r\nVThresh=30\r\n");
    vshared::ScriptedPrompt prompt;
    {
        Editor editor(ini, prompt, folder);
        openCollected(editor, prompt, folder);
        TForm1& main = editor.main();
        Project& p = main.project();
        ASSERT_TRUE(p.FFileOpen);
        // Zeroes the vmetric of every frame's matched field, so only frames 6 (41) and 9 (60) can
        // stop playback.
        for (TFrame& f : p.Frames) f.VMetric[f.Match] = 0;
        p.Frames[6].VMetric[p.Frames[6].Match] = 41;
        p.Frames[9].VMetric[p.Frames[9].Match] = 60;

        editor.showPage(1);
        TForm11& w = editor.settings();
        QLineEdit* edit = w.vThreshEdit();
        EXPECT_EQ(edit->text(), "30");
        struct Case {
            const char* typed;
            bool taken;
            int threshold;
            int stop; // where playback from frame 0 stops
        };
        // With 45, frame 6 at 41 stays under it and playback stops at frame 9 at 60; with 40,
        // frame 6 at 41 is over it. "abc" and "-3" are rejected and leave 45 in force.
        const Case cases[] = {{"45", true, 45, 9}, {"abc", false, 45, 9}, {"-3", false, 45, 9}, {"40", true, 40, 6}};
        for (const Case& c : cases) {
            edit->setFocus();
            edit->selectAll();
            QTest::keyClicks(edit, c.typed);
            EXPECT_EQ(p.VThreshold, c.threshold) << c.typed;
            EXPECT_EQ(fieldMarked(edit), !c.taken) << c.typed;
            main.editor().GoToFrame(0);
            main.actions().play->trigger();
            // Playback runs until it stops by itself; the wait gives it up to 10000 ms.
            ASSERT_TRUE(QTest::qWaitFor([&] { return !main.playing(); }, 10000)) << c.typed;
            EXPECT_EQ(p.CurrentFrame, c.stop) << c.typed;
        }
        // The Find page's edit shows and sets the same value; the window follows it.
        p.VThreshold = 50;
        w.hide();
        editor.showPage(1);
        EXPECT_EQ(edit->text(), "50");
        edit->selectAll();
        QTest::keyClicks(edit, "40");
    }
    // The last typed value, 40, is in the file after the editor ends, and a fresh start reads it
    // into both the project and the edit.
    EXPECT_NE(gui_test::readFile(ini).find("VThresh=40\r\n"), std::string::npos);
    Editor restarted(ini, prompt, folder);
    EXPECT_EQ(restarted.main().project().VThreshold, 40);
    EXPECT_EQ(restarted.settings().vThreshEdit()->text(), "40");
}

} // namespace
