// The main window over collected projects: opening, the picture, keys,
// overlay, zoom, saving and closing.
#include "gui_fixture.h"
#include "velto/core/editor_commands.h"
#include "velto/core/metric_operations.h"
#include "velto/core/project_file.h"
#include "velto/ui/frame_view.h"
#include "velto/ui/pattern_dialog.h"
#include "common/qt/qt_prompt.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <functional>

#include <sys/resource.h>

using namespace velto;
using gui_test::EditorHarness;
namespace fs = std::filesystem;

namespace {

const char* const DefaultSettingsQuestion =
    "No default settings have been imported for this project. Import settings now?";

// Files may not grow past `bytes` while this lives: writes beyond fail as on a full disk.
class FileSizeLimit {
public:
    // Saves the current limits first so the destructor can put them back; only the soft limit is
    // lowered, and the hard limit stays at the saved maximum.
    explicit FileSizeLimit(rlim_t bytes)
    {
        ::getrlimit(RLIMIT_FSIZE, &old_);
        // Going past RLIMIT_FSIZE raises SIGXFSZ, whose default action ends the process. With the
        // signal ignored, the write fails with EFBIG instead, and the code under test sees an
        // ordinary failed write.
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{bytes, old_.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // Restores the limits saved by the constructor, so later tests in the same process can write
    // files of any size again.
    ~FileSizeLimit() { ::setrlimit(RLIMIT_FSIZE, &old_); }

private:
    // Value-initialised so the destructor always has a defined rlimit to write back.
    rlimit old_{};
};

// Opens a copy of the collected project, answering No to the default-settings question.
void openCollected(EditorHarness& h)
{
    // The copy lands in the harness's folder, so tests that save or change the project never touch
    // the fixture itself.
    const std::string project = gui_test::copyCollectedProject(h.folder());
    // The answer is queued before opening because the default-settings question is asked during
    // open() and takes the next queued answer.
    h.prompt().answerNo();
    h.open(project);
    // An ASSERT failing here only leaves this helper; the calling test goes on from the point
    // after the call.
    ASSERT_TRUE(h.window().project().FFileOpen);
    // Waits until the first frame has been painted, so callers can compare pixels right away.
    ASSERT_TRUE(h.waitForPicture());
}

// The picture must hold, line by line, the given frames' lines: even lines
// (top field) from `top`, odd lines from `bottom`.
void expectPicture(const QImage& picture, gui_test::EngineFrames& engine, int top, int bottom, const char* what)
{
    // The picture must be exactly one engine frame, with no zoom, or the scan-line comparison
    // below would read the wrong bytes.
    ASSERT_EQ(picture.size(), QSize(engine.width(), engine.height())) << what;
    for (int y = 0; y < engine.height(); ++y) {
        const QByteArray expected = engine.line(y % 2 == 0 ? top : bottom, y);
        // Only width*4 bytes of each scan line are compared: 4 bytes per pixel in a 32-bit image.
        // Any padding at the end of a line is left out.
        const QByteArray shown(reinterpret_cast<const char*>(picture.constScanLine(y)), engine.width() * 4);
        ASSERT_EQ(shown, expected) << what << ", line " << y;
    }
}

// Opening a type-1 project must set the title, the buttons, the slider and the status line, and
// ask only the default-settings question.
TEST(EditorWindow, OpensACollectedProjectAndShowsItsFrame)
{
    EditorHarness h;
    openCollected(h);
    TForm1& w = h.window();
    const std::string path = h.folder().file("film.mkv.vpj");
    // "[*]" is Qt's placeholder in a window title; Qt shows it as the unsaved-changes mark only
    // while the window is modified.
    EXPECT_EQ(w.windowTitle().toStdString(), "VELTO - " + path + "[*]");
    // The open button doubles as the close button while a project is open.
    EXPECT_EQ(w.button(w.actions().open)->text(), "Close");
    EXPECT_TRUE(w.button(w.actions().switchMatch)->isEnabled()); // a type-1 project
    EXPECT_TRUE(w.trackBar()->isEnabled());
    // The slider runs over frame indices, so its maximum is the last index, not the frame count.
    EXPECT_EQ(w.trackBar()->maximum(), gui_test::collectedFixture().frames - 1);
    EXPECT_EQ(w.trackBar()->pageStep(), 50);
    // Exactly one question was asked during open; any extra question would show up as an extra
    // record.
    ASSERT_EQ(h.prompt().records().size(), 1u);
    EXPECT_EQ(h.prompt().records()[0].text, DefaultSettingsQuestion);
    EXPECT_EQ(w.statusLabel()->text(), "Frame: 0; Decimated Frame: 0; Time: 00:00:00.000");
    EXPECT_EQ(w.popupMenu()->objectName(), "PopupMenu1");
}

// Shows which frame each field line of the picture comes from, for each field order and match
// letter.
TEST(EditorWindow, ComposesThePictureAsTheFieldHintsPairFields)
{
    EditorHarness h;
    openCollected(h);
    TForm1& w = h.window();
    Project& p = w.project();
    gui_test::EngineFrames engine(gui_test::collectedFixture().video);
    const int f = 12;
    struct Case {
        int order;
        uint8_t match;
        int top, bottom;
    };
    // Each row gives the frames for the top and bottom fields. With order 1, N takes the top field
    // from f+1 and P takes the bottom field from f-1. With order 0, N takes the bottom field from
    // f+1 and P takes the top field from f-1. C always takes both fields from f.
    const Case cases[] = {
        {1, MatchC, f, f},     {1, MatchN, f + 1, f}, {1, MatchP, f, f - 1},
        {0, MatchC, f, f},     {0, MatchN, f, f + 1}, {0, MatchP, f - 1, f},
    };
    // Frame 12 is visited only once. Each case then changes only the order and the match, so each
    // picture differs only in where its fields come from.
    w.editor().GoToFrame(f);
    for (const Case& c : cases) {
        p.Order = c.order;
        p.Frames[f].Match = c.match;
        // Setting the order and the match straight on the project does not repaint anything, so
        // each case asks for a redraw and waits for the new picture.
        w.redrawFrame();
        ASSERT_TRUE(h.waitForPicture());
        const std::string what = "order " + std::to_string(c.order) + " match " + MatchLetter(c.match);
        expectPicture(w.frameView()->image(), engine, c.top, c.bottom, what.c_str());
    }

    // Frame 0 with p keeps the picture shown before.
    p.Order = 1;
    // Frame 0 with P would need frame -1, which does not exist, so the view keeps the last case's
    // picture: order 0, P, that is top 11 and bottom 12.
    p.Frames[0].Match = MatchP;
    w.editor().GoToFrame(0);
    // A fixed wait is used instead of waitForPicture, because no new picture is expected and
    // waiting for one would time out.
    QTest::qWait(50);
    expectPicture(w.frameView()->image(), engine, f - 1, f, "frame 0 with p");

    // A frozen frame shows its replacement, unless "Show Frozen" is off.
    p.Frames[20].Match = MatchC;
    p.Frames[5].Match = MatchC;
    // Frames 18..22 are frozen to frame 5. Frames 20 and 5 are set to C first, so each picture
    // holds one frame in both fields.
    ASSERT_TRUE(p.AddFreezeFrame(18, 22, 5));
    w.editor().GoToFrame(20);
    ASSERT_TRUE(h.waitForPicture());
    expectPicture(w.frameView()->image(), engine, 5, 5, "frozen");
    EXPECT_TRUE(w.overlayOptions().showFrozen);
    // The action toggles showFrozen off. Frame 20 then shows its own lines, while the overlay
    // still names the frame the freeze would use.
    w.actions().showFrozen->trigger();
    ASSERT_TRUE(h.waitForPicture());
    expectPicture(w.frameView()->image(), engine, 20, 20, "frozen, not shown");
    EXPECT_TRUE(w.frameView()->overlay()->text().lines.contains("Frozen, Frame used: 5"));
}

// Stepping both ways, and back to frames shown before, paints each step's own
// frames (whether fetched, read ahead or kept from earlier steps).
TEST(EditorWindow, SteppingPaintsEachFrameBothWays)
{
    EditorHarness h;
    openCollected(h);
    TForm1& w = h.window();
    Project& p = w.project();
    gui_test::EngineFrames engine(gui_test::collectedFixture().video);
    p.Order = 1;
    // The match repeats with f%3 over frames 8..16. For example, 9 gets N, 10 gets P and 11 gets
    // C. The walk below stays inside this range.
    for (int f = 8; f <= 16; ++f) p.Frames[f].Match = f % 3 == 0 ? MatchN : f % 3 == 1 ? MatchP : MatchC;
    // Mirrors the order-1 rows of the table above: N gives (f+1, f), P gives (f, f-1), anything
    // else gives (f, f).
    auto expected = [&](int f) {
        const uint8_t m = p.Frames[f].Match;
        return m == MatchN ? std::pair(f + 1, f) : m == MatchP ? std::pair(f, f - 1) : std::pair(f, f);
    };
    w.editor().GoToFrame(10);
    ASSERT_TRUE(h.waitForPicture());
    // Starting from 10, three rights reach 13, five lefts reach 8, and two rights return to 10.
    // Every frame from 8 to 13 is seen, most of them from both sides.
    const int keys[] = {Qt::Key_Right, Qt::Key_Right, Qt::Key_Right, Qt::Key_Left, Qt::Key_Left, Qt::Key_Left,
                        Qt::Key_Left,  Qt::Key_Left,  Qt::Key_Right, Qt::Key_Right};
    for (int key : keys) {
        h.press(key);
        ASSERT_TRUE(h.waitForPicture());
        // The expected frames are worked out from wherever the key actually moved to, so a step
        // that goes too far is caught by the final check rather than hidden.
        const int f = p.CurrentFrame;
        const auto [top, bottom] = expected(f);
        expectPicture(w.frameView()->image(), engine, top, bottom, ("frame " + std::to_string(f)).c_str());
    }
    // Three rights, five lefts and two rights sum to no movement, so the walk must end where it
    // began.
    EXPECT_EQ(p.CurrentFrame, 10);
}

// Key presses of the default bindings give the project the core's commands give.
TEST(EditorWindow, KeyPressesEditAndSaveAsTheCoreCommandsDo)
{
    EditorHarness h;
    openCollected(h);
    TForm1& w = h.window();
    const std::string path = h.folder().file("film.mkv.vpj");
    const std::string before = gui_test::readFile(path);
    w.project().AskOnTryPattern = true; // "Try pattern" without the dialog

    struct Press {
        int key;
        Qt::KeyboardModifiers modifiers;
        int event;
    };
    const Qt::KeyboardModifiers none = Qt::NoModifier;
    // Each entry pairs a key and modifiers with the key event the default table should map it to.
    // The same array drives both the window and the headless run, so its order is the order of the
    // edits on both sides.
    const Press presses[] = {
        {Qt::Key_Right, none, keNextFrame},
        {Qt::Key_Right, none, keNextFrame},
        {Qt::Key_S, none, keSwitch},
        {Qt::Key_P, none, kePostprocess},
        {Qt::Key_1, Qt::KeypadModifier, keMove5},
        {Qt::Key_D, none, keDecimate},
        {Qt::Key_Right, Qt::ShiftModifier, keJumpForward10},
        {Qt::Key_I, none, keSectionStart},
        {Qt::Key_F, none, keFreezeframe},
        {Qt::Key_Left, none, kePreviousFrame},
        {Qt::Key_Left, none, kePreviousFrame},
        {Qt::Key_F, none, keFreezeframe},
        {Qt::Key_E, none, keRangeStart},
        {Qt::Key_Right, none, keNextFrame},
        {Qt::Key_Right, none, keNextFrame},
        {Qt::Key_R, none, keReset},
        {Qt::Key_T, none, keTryPattern}, // the project file does not ask ("Don't ask" is checked)
        {Qt::Key_U, none, keUsePattern},
        {Qt::Key_Left, Qt::AltModifier, keJumpBack50},
        {Qt::Key_W, none, keSwitchToPN},
        {Qt::Key_Up, Qt::ControlModifier, keNextSection},
        {Qt::Key_Q, Qt::ShiftModifier, keDeleteCurrentCustomListEntry},
    };
    // Each press goes through the window's key handling, which is the path under test.
    for (const Press& press : presses) h.press(press.key, press.modifiers);
    // Ctrl+Alt+S writes the project file, which is then the window's side of the comparison.
    h.press(Qt::Key_S, Qt::ControlModifier | Qt::AltModifier); // "Save"
    const std::string saved = gui_test::readFile(path);
    // The presses must have changed the file; otherwise the comparison below would only match two
    // untouched projects.
    ASSERT_NE(saved, before);

    // The same commands on the project without a window.
    Project headless;
    // A scripted prompt is attached so any question a command raises gets a queued answer instead
    // of opening a dialog.
    vshared::ScriptedPrompt prompt;
    headless.Prompt = &prompt;
    Editor editor(headless);
    // Reads the collected fixture file, not the window's saved file, so both sides start from the
    // same original text.
    ProjectFileReader original(gui_test::collectedFixture().project);
    // Defaults come first. The fields the window took from the video are then copied, and the
    // frames are sized, before the second read stage fills them from the file.
    headless.SetDefaults();
    headless.FFPS = w.project().FFPS;
    headless.SourceFile = w.project().SourceFile;
    headless.FActualFramecount = w.project().FActualFramecount;
    headless.ProjectFileName = path;
    headless.InitFrames(w.project().FrameCount());
    original.ReadStage2(headless);
    // Set after reading, matching the window's project, where it was set after opening.
    headless.AskOnTryPattern = true;
    editor.ProjectOpened();
    headless.FFileOpen = true;
    // Runs the key events straight through RunKeyEvent, with no key table and no widgets involved.
    for (const Press& press : presses) RunKeyEvent(editor, press.event);
    // BuildProjectText gives the text a save writes, so equality means the window's keys and the
    // core's commands produced the same project.
    EXPECT_EQ(BuildProjectText(headless), saved);
    // The current frame is checked separately, beside the saved text.
    EXPECT_EQ(w.project().CurrentFrame, headless.CurrentFrame);
}

// While a question or any other modal window is open, its keys are its own:
// the editor's key table does not step, switch, decimate or save behind it.
TEST(EditorWindow, KeysInAMessageBoxDoNotReachTheProject)
{
    EditorHarness h;
    openCollected(h);
    TForm1& w = h.window();
    const std::string path = h.folder().file("film.mkv.vpj");
    const std::string before = gui_test::readFile(path);
    w.editor().GoToFrame(3);
    // A copy of the frames taken before any modal window opens; the loop compares each field
    // against it.
    const TFrames frames = w.project().Frames;

    struct Ask {
        const char* what;
        std::function<void(vshared::QtPrompt&)> open;
    };
    // Each entry opens a real modal dialog through QtPrompt, unlike the scripted prompt the
    // harness uses.
    const Ask asks[] = {
        {"question", [](vshared::QtPrompt& p) { p.askYesNoCancel("Do you want to save before closing the project?"); }},
        {"error", [](vshared::QtPrompt& p) { p.showError("Something failed."); }},
        {"text", [](vshared::QtPrompt& p) { p.askText("Title", "Text:", ""); }},
    };
    for (const Ask& ask : asks) {
        // A new QtPrompt for each case, parented to the window, so each dialog is modal over the
        // editor.
        vshared::QtPrompt prompt(&w);
        bool seen = false;
        // The call below blocks in the dialog's own event loop, so a zero-delay timer is the only
        // way to act while it is open. An ASSERT failing inside this lambda only leaves the
        // lambda, and then seen stays false.
        QTimer::singleShot(0, [&] {
            QWidget* box = QApplication::activeModalWidget();
            ASSERT_NE(box, nullptr) << ask.what;
            seen = true;
            // Right, S, D and P are the keys the default table uses for next frame, switch,
            // decimate and postprocess.
            for (Qt::Key key : {Qt::Key_Right, Qt::Key_S, Qt::Key_D, Qt::Key_P})
                QTest::keyClick(box->windowHandle(), key);
            // Ctrl+Alt+S is the save key. The unchanged file checked below shows the save did not
            // run behind the dialog.
            QTest::keyClick(box->windowHandle(), Qt::Key_S, Qt::ControlModifier | Qt::AltModifier);
            // Closing ends the dialog's loop, so ask.open returns and the checks run.
            box->close();
        });
        ask.open(prompt);
        EXPECT_TRUE(seen) << ask.what;
        EXPECT_EQ(w.project().CurrentFrame, 3) << ask.what;
        // Compares match, decimate and postprocess for each frame against the copy taken before
        // the dialogs.
        for (size_t i = 0; i < frames.size(); ++i) {
            EXPECT_EQ(w.project().Frames[i].Match, frames[i].Match) << ask.what << " frame " << i;
            EXPECT_EQ(w.project().Frames[i].Decimate, frames[i].Decimate) << ask.what << " frame " << i;
            EXPECT_EQ(w.project().Frames[i].PostProcess, frames[i].PostProcess) << ask.what << " frame " << i;
        }
        EXPECT_EQ(gui_test::readFile(path), before) << ask.what;
    }
    // Once it is closed, the keys act again.
    QTest::qWait(0);
    w.activateWindow();
    // The next press goes to the active window, so the test waits until the editor is active
    // again.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    h.press(Qt::Key_Right);
    EXPECT_EQ(w.project().CurrentFrame, 4);
}

TEST(EditorWindow, OverlayAndStatusFollowTheCommands)
{
    EditorHarness h;
    openCollected(h);
    TForm1& w = h.window();
    Project& p = w.project();
    // Frame 7 lies in the cycle 5..9, and frame 8 there is already marked. A D press on 7 is
    // refused, and the refusal shows as an info line.
    w.editor().GoToFrame(7);
    p.Frames[7].Decimate = false;
    p.Frames[8].Decimate = true; // the cycle 5..9 has its mark
    // Repaints so the overlay reflects the flags just set on the project.
    w.redrawFrame();
    h.press(Qt::Key_D);
    const OverlayText& text = w.frameView()->overlay()->text();
    const TSectionInfo section = p.SectionInfo(7);
    ASSERT_GE(text.lines.size(), 2);
    // The first overlay line names the section's preset and its start and end frames, taken from
    // SectionInfo for the current frame.
    EXPECT_EQ(text.lines[0].toStdString(), p.GetPresetName(section.Preset) + "; Start: " +
                                               std::to_string(section.StartFrame) + "; End: " +
                                               std::to_string(section.EndFrame));
    EXPECT_EQ(text.lines[1], "Can't decimate");
    ASSERT_EQ(text.head.size(), 3u);
    // The metric shown is the one for the frame's current match, indexed by the match value.
    EXPECT_EQ(text.head[0].text, "MMetric: " + QString::number(p.Frames[7].MMetric[p.Frames[7].Match]));
    EXPECT_EQ(text.head[1].x, 105);
    ASSERT_EQ(text.strip.size(), 18u); // frames 0..17
    // The current frame's letter is upper case. Frame 8 is struck out because it is marked for
    // decimation, frame 5 is underlined, and frame 6 carries neither mark.
    EXPECT_TRUE(text.strip[7].letter.isUpper());
    EXPECT_TRUE(text.strip[5].underline);
    EXPECT_TRUE(text.strip[8].strikeOut);
    EXPECT_FALSE(text.strip[6].underline || text.strip[6].strikeOut);
    EXPECT_EQ(w.statusLabel()->text().toStdString(),
              "Frame: 7; Decimated Frame: " + std::to_string(p.FrameMap[7]) + "; Time: 00:00:00.234");

    // The info line is shown once.
    h.press(Qt::Key_Right);
    // After one more step the refusal line is gone, so an info line lives for a single redraw.
    EXPECT_FALSE(w.frameView()->overlay()->text().lines.contains("Can't decimate"));
    h.press(Qt::Key_E); // range mark
    // While a range is being marked, the status line drops the decimated frame number and adds the
    // range's start.
    EXPECT_EQ(w.statusLabel()->text(), "Frame: 8; Time: 00:00:00.267; Range Start: 8");

    // "Show Text" off: no overlay, pending lines dropped.
    w.actions().showText->trigger();
    // A line added while text is off must not be held until text is turned back on.
    w.editor().AddInfo("pending");
    w.redrawFrame();
    EXPECT_TRUE(w.frameView()->overlay()->text().lines.isEmpty());
    w.actions().showText->trigger();
    // Turning text back on shows no leftover line, so the pending line was dropped, not queued.
    EXPECT_FALSE(w.frameView()->overlay()->text().lines.contains("pending"));
}

TEST(EditorWindow, ZoomSizesThePictureAndTheWindow)
{
    EditorHarness h;
    openCollected(h);
    TForm1& w = h.window();
    struct Step {
        Qt::Key key;
        int multiple;
        QSize shown;
    };
    // Zoom takes keypad plus and minus with Shift held.
    const Qt::KeyboardModifiers mods = Qt::KeypadModifier | Qt::ShiftModifier;
    // The table implies a 160x120 picture at multiple 1. A positive multiple n scales it by n; a
    // negative -n divides it, truncated, so -3 gives 160/3=53 by 120/3=40. The multiple stops at 4
    // and at -4, and steps straight between 1 and -2, so 0 and -1 never occur.
    const Step steps[] = {
        {Qt::Key_Plus, 2, {320, 240}}, {Qt::Key_Plus, 3, {480, 360}}, {Qt::Key_Plus, 4, {640, 480}},
        {Qt::Key_Plus, 4, {640, 480}}, {Qt::Key_Minus, 3, {480, 360}}, {Qt::Key_Minus, 2, {320, 240}},
        {Qt::Key_Minus, 1, {160, 120}}, {Qt::Key_Minus, -2, {80, 60}}, {Qt::Key_Minus, -3, {53, 40}},
        {Qt::Key_Minus, -4, {40, 30}}, {Qt::Key_Minus, -4, {40, 30}}, {Qt::Key_Plus, -3, {53, 40}},
        {Qt::Key_Plus, -2, {80, 60}}, {Qt::Key_Plus, 1, {160, 120}},
    };
    for (const Step& s : steps) {
        h.press(s.key, mods);
        EXPECT_EQ(w.project().ZoomMultiple, s.multiple);
        EXPECT_EQ(w.frameView()->size(), s.shown) << s.multiple;
        EXPECT_EQ(w.frameView()->overlay()->size(), s.shown);
        // The picture shrinks, but the window keeps its design width at every step.
        EXPECT_EQ(w.width(), 720); // never narrower than the design width
    }
    w.editor().project().ZoomMultiple = 4;
    // The chrome is measured at the current multiple, so the check below shows the window grows by
    // exactly the picture's new height.
    const int chrome = w.height() - w.frameView()->height();
    w.SetMultiple(4);
    // At multiple 4 the picture is 480 high, so the window is 480 plus the chrome.
    EXPECT_EQ(w.height(), 480 + chrome);
}

TEST(EditorWindow, CloseAndQuitQuestions)
{
    EditorHarness h;
    openCollected(h);
    TForm1& w = h.window();
    const std::string path = h.folder().file("film.mkv.vpj");
    const std::string before = gui_test::readFile(path);

    // Cancel on the save question leaves the project open.
    h.prompt().answerCancel();
    w.button(w.actions().open)->click(); // reads "Close"
    EXPECT_TRUE(w.project().FFileOpen);
    // No closes the project without saving.
    h.prompt().answerNo();
    w.button(w.actions().open)->click();
    EXPECT_FALSE(w.project().FFileOpen);
    EXPECT_EQ(w.windowTitle(), "VELTO - Version 8-134");
    EXPECT_EQ(w.button(w.actions().open)->text(), "Open");
    EXPECT_FALSE(w.trackBar()->isEnabled());
    EXPECT_FALSE(w.button(w.actions().save)->isEnabled());
    // With no project, the popup menu holds a single action.
    EXPECT_EQ(w.popupMenu()->actions().size(), 1);
    EXPECT_EQ(gui_test::readFile(path), before); // No saves nothing

    // Reopen: the question comes again, as nothing was saved.
    h.prompt().answerNo();
    h.open(path);
    ASSERT_TRUE(w.project().FFileOpen);
    h.prompt().answerCancel();
    // Cancel on the quit question makes close() refuse, and the window stays shown.
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.isVisible());
    // Yes saves first. close() then succeeds and the project is closed.
    h.prompt().answerYes();
    EXPECT_TRUE(w.close());
    EXPECT_FALSE(w.project().FFileOpen);
    const std::string saved = gui_test::readFile(path);
    // The flags are written with CRLF line ends, so the search includes "\r\n".
    EXPECT_NE(saved.find("HASIMPORTEDDEFAULTSETTINGS=1\r\n"), std::string::npos);
    EXPECT_NE(saved.find("HASLOOKEDFORAUDIO=1\r\n"), std::string::npos);
    // The full prompt log of this test in order: the first open, both close answers, the reopen,
    // then both quit answers.
    const std::vector<std::string> expected = {
        DefaultSettingsQuestion,
        "Do you want to save before closing the project?",
        "Do you want to save before closing the project?",
        DefaultSettingsQuestion,
        "Do you want to save before quitting?",
        "Do you want to save before quitting?",
    };
    ASSERT_EQ(h.prompt().records().size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) EXPECT_EQ(h.prompt().records()[i].text, expected[i]);
    // Every queued answer was taken, so no question was skipped.
    EXPECT_TRUE(h.prompt().allAnswersUsed());

    // Saved flags: no questions on the next open.
    w.show();
    h.open(path);
    EXPECT_TRUE(w.project().FFileOpen);
    // The saved flags mean no new question is recorded on this open.
    EXPECT_EQ(h.prompt().records().size(), expected.size());
}

TEST(EditorWindow, AudioFilesAreOfferedWithTheirDelays)
{
    EditorHarness h;
    const std::string path = gui_test::copyCollectedProject(h.folder());
    // Only files named after the video and with an audio extension are offered. The .txt and
    // other.wav add no question, which the count of three records shows.
    gui_test::writeFile(h.folder().file("film delay -120ms.ac3"), "a");
    gui_test::writeFile(h.folder().file("film.wav"), "a");
    gui_test::writeFile(h.folder().file("film.txt"), "a");
    gui_test::writeFile(h.folder().file("other.wav"), "a");
    // Answers are taken in the order the questions come: default settings, then the .ac3, then the
    // .wav.
    h.prompt().answerNo();  // default settings
    h.prompt().answerNo();  // the .ac3
    h.prompt().answerYes(); // the .wav
    h.open(path);
    ASSERT_TRUE(h.window().project().FFileOpen);
    const auto& records = h.prompt().records();
    ASSERT_EQ(records.size(), 3u);
    // The delay is read from the name: "delay -120ms" gives -120 ms. A name without a delay gives
    // 0.
    EXPECT_EQ(records[1].text,
              "Do you want to set \"film delay -120ms.ac3\" with -120 ms delay as the project audio file?");
    EXPECT_EQ(records[2].text, "Do you want to set \"film.wav\" with 0 ms delay as the project audio file?");
    // The audio file is stored by its name alone, not a full path.
    EXPECT_EQ(h.window().project().FAudioFile, "film.wav");
    EXPECT_EQ(h.window().project().FAudioDelay, 0);
}

TEST(EditorWindow, BadInputLeavesNoProjectAndLosesNothing)
{
    EditorHarness h;
    TForm1& w = h.window();
    const std::string path = gui_test::copyCollectedProject(h.folder());
    const std::string good = gui_test::readFile(path);

    // A truncated project: a message, no project.
    gui_test::writeFile(h.folder().file("cut.mkv.vpj"), good.substr(0, good.size() / 2));
    // The matching video is present, so the single error comes from the project text.
    fs::copy_file(h.folder().file("film.mkv"), h.folder().file("cut.mkv"));
    h.open(h.folder().file("cut.mkv.vpj"));
    EXPECT_FALSE(w.project().FFileOpen);
    ASSERT_EQ(h.prompt().errors().size(), 1u);

    // A video that cannot be decoded.
    gui_test::writeFile(h.folder().file("broken.mkv"), "not a video at all");
    h.open(h.folder().file("broken.mkv"));
    EXPECT_FALSE(w.project().FFileOpen);
    EXPECT_EQ(h.prompt().errors().size(), 2u);
    // The title shows no project, so nothing from the failed opens was kept.
    EXPECT_EQ(w.windowTitle(), "VELTO - Version 8-134");

    // A project whose video is missing: asked for; cancelling opens nothing, silently.
    fs::create_directories(h.folder().file("elsewhere"));
    // The relative video name does not resolve inside "elsewhere", so open() asks for the video.
    fs::copy_file(path, h.folder().file("elsewhere/film.mkv.vpj"));
    // No text cancels the file dialog; the open stops without an error message.
    h.prompt().answerText(std::nullopt);
    h.open(h.folder().file("elsewhere/film.mkv.vpj"));
    EXPECT_FALSE(w.project().FFileOpen);
    EXPECT_EQ(h.prompt().errors().size(), 2u);
    // The last record is the file dialog, and the one before it is the message that led to it.
    EXPECT_EQ(h.prompt().records().back().kind, vshared::ScriptedPrompt::Kind::OpenFile);
    EXPECT_EQ(h.prompt().records()[h.prompt().records().size() - 2].text,
              "Video source not found. Select a matching file.");
    // ... choosing the video opens it.
    h.prompt().answerText(h.folder().file("film.mkv"));
    // The second answer is for the default-settings question that follows a successful open.
    h.prompt().answerNo();
    h.open(h.folder().file("elsewhere/film.mkv.vpj"));
    EXPECT_TRUE(w.project().FFileOpen);
    EXPECT_EQ(w.project().SourceFile, h.folder().file("film.mkv"));

    // A save that fails (as on a full disk) keeps the project open and the file as it was.
    FileSizeLimit full(100);
    // Read under the limit; only writes are limited.
    const std::string onDisk = gui_test::readFile(h.folder().file("elsewhere/film.mkv.vpj"));
    h.press(Qt::Key_Right);
    h.press(Qt::Key_S, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(h.prompt().errors().size(), 3u);
    EXPECT_TRUE(w.project().FFileOpen);
    // The failed save left the file exactly as it was, with no partial text written.
    EXPECT_EQ(gui_test::readFile(h.folder().file("elsewhere/film.mkv.vpj")), onDisk);
    // ... and a quit whose save fails does not quit.
    h.prompt().answerYes();
    // The save before quitting fails, so close() refuses and the project stays open.
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.project().FFileOpen);
    EXPECT_EQ(h.prompt().errors().size(), 4u);
}

// Saving says so in the status bar.
TEST(EditorWindow, SavingLeavesANoteInTheStatusBar)
{
    EditorHarness h;
    openCollected(h);
    TForm1& w = h.window();
    EXPECT_EQ(w.statusBar()->currentMessage(), "");
    h.press(Qt::Key_S, Qt::ControlModifier | Qt::AltModifier);
    // The status bar names the file that was written.
    EXPECT_EQ(w.statusBar()->currentMessage().toStdString(), "Saved " + h.folder().file("film.mkv.vpj"));
}

// The open dialog lists the video types people have, and all files.
TEST(EditorWindow, TheOpenDialogListsTheCommonVideoTypes)
{
    EditorHarness h;
    // Cancels the file dialog; only the filter text it was given is checked.
    h.prompt().answerText(std::nullopt);
    QTest::mouseClick(h.window().button(h.window().actions().open), Qt::LeftButton);
    ASSERT_FALSE(h.prompt().records().empty());
    const auto& asked = h.prompt().records().back();
    ASSERT_EQ(asked.kind, vshared::ScriptedPrompt::Kind::OpenFile);
    // The filter text must name each pattern, and it ends with an "All Files" entry written as
    // "All Files|*".
    for (const char* type : {"*.mpg", "*.m2v", "*.vob", "*.ts", "*.m2ts", "*.mkv", "*.mp4", "*.avi", "*.d2v", "*.avs",
                             "*.vpj", "All Files|*"})
        EXPECT_NE(asked.text.find(type), std::string::npos) << type;
}

// A file that is not a project is told so before any video is asked for.
TEST(EditorWindow, AFileThatIsNoProjectIsToldBeforeAVideoIsAskedFor)
{
    EditorHarness h;
    TForm1& w = h.window();
    // An empty file, binary bytes, plain text that only mentions LASTVIDEOPATH, and a header with
    // an unknown TYPE value.
    const std::string contents[] = {"", "\x7f" "ELF\x01\x02 garbage\n\xff", "just some text\nLASTVIDEOPATH=x\n",
                                    "[VELTO V2]\r\nTYPE=7\r\n"};
    for (const std::string& text : contents) {
        const size_t before = h.prompt().records().size();
        gui_test::writeFile(h.folder().file("odd.vpj"), text);
        h.open(h.folder().file("odd.vpj"));
        EXPECT_FALSE(w.project().FFileOpen);
        // Exactly one new record per file: an error, with no video question before it.
        ASSERT_EQ(h.prompt().records().size(), before + 1) << h.prompt().records().back().text;
        EXPECT_EQ(h.prompt().records().back().kind, vshared::ScriptedPrompt::Kind::Error);
        EXPECT_NE(h.prompt().records().back().text.find("Unknown project type"), std::string::npos)
            << h.prompt().records().back().text;
    }
}

TEST(EditorWindow, ARelativeVideoPathIsFoundBesideTheProject)
{
    // The collected project names its video "film.mkv", relative to the folder it was collected in;
    // under another name the video is not found by the project's name, and the working folder is elsewhere.
    EditorHarness h;
    const std::string path = gui_test::copyCollectedProject(h.folder());
    ASSERT_NE(gui_test::readFile(path).find("LASTVIDEOPATH=film.mkv"), std::string::npos);
    // The working folder differs from the project's folder, so the video can only be found beside
    // the project.
    ASSERT_NE(fs::current_path(), h.folder().path());
    // Under the new name, the video cannot be found by stripping ".vpj" from the project's name.
    fs::copy_file(path, h.folder().file("renamed.vpj"));
    h.prompt().answerNo();
    h.open(h.folder().file("renamed.vpj"));
    EXPECT_TRUE(h.window().project().FFileOpen);
    // Compared as paths, so differences in how the string is spelled do not matter.
    EXPECT_EQ(fs::path(h.window().project().SourceFile), fs::path(h.folder().file("film.mkv")));
    for (const auto& record : h.prompt().records())
        EXPECT_NE(record.text, "Video source not found. Select a matching file.");
}

TEST(EditorWindow, BackupGoesBesideTheProjectOnly)
{
    EditorHarness h;
    openCollected(h);
    TForm1& w = h.window();
    const std::string path = h.folder().file("film.mkv.vpj");
    const std::string before = gui_test::readFile(path);
    // S switches a match, so the backup has a change to hold.
    h.press(Qt::Key_S); // a change
    // Backup writes "<project>.bak" with the current project text and leaves the project file
    // alone.
    ASSERT_TRUE(w.session()->Backup());
    EXPECT_EQ(gui_test::readFile(path), before);
    EXPECT_EQ(gui_test::readFile(path + ".bak"), BuildProjectText(w.project()));

    // A new project from the video has no file name: no backup, and "Save
    // Project As" suggests the video's name with ".vpj".
    h.prompt().answerNo(); // save before closing?
    // Opening the video itself makes a new, unnamed project of the freeze-and-sections type, with
    // Switch disabled.
    ASSERT_TRUE(w.openFile(QString::fromStdString(h.folder().file("film.mkv"))));
    EXPECT_EQ(w.windowTitle(), "VELTO - New Project[*]");
    EXPECT_EQ(w.project().OpenMode, ProjectTypeFreezeAndSections);
    EXPECT_FALSE(w.button(w.actions().switchMatch)->isEnabled());
    // A project with no file name gets no backup file at all, not even one named ".bak".
    ASSERT_TRUE(w.session()->Backup());
    EXPECT_FALSE(fs::exists(h.folder().file("film.mkv.bak")));
    EXPECT_FALSE(fs::exists(h.folder().file(".bak")));
    // The first Save As is cancelled, and the second is given a name; the title then shows the new
    // file.
    h.prompt().answerText(std::nullopt); // the save dialog, cancelled
    w.actions().saveProjectAs->trigger();
    h.prompt().answerText(h.folder().file("new.vpj"));
    w.actions().saveProjectAs->trigger();
    EXPECT_EQ(w.windowTitle().toStdString(), "VELTO - " + h.folder().file("new.vpj") + "[*]");
    EXPECT_TRUE(fs::exists(h.folder().file("new.vpj")));
}

TEST(EditorWindow, PlaybackStopsAtAHighVMetricUnlessTheIgnoreKeyIsHeld)
{
    // Settings text that sets the playback speed for this test.
    EditorHarness h("[MAIN]\r\nSpeed=200\r\n");
    openCollected(h);
    TForm1& w = h.window();
    Project& p = w.project();
    // Zeroes the metric for each frame's current match, then raises frame 6 above the threshold,
    // so playback has exactly one place to stop.
    for (TFrame& f : p.Frames) f.VMetric[f.Match] = 0;
    p.Frames[6].VMetric[p.Frames[6].Match] = p.VThreshold + 1;
    h.press(Qt::Key_Y); // "Play"
    EXPECT_TRUE(w.playing());
    // Playback stops on its own at the frame over the threshold.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.playing(); }, 5000));
    EXPECT_EQ(p.CurrentFrame, 6);

    // Num 0 held: on to the last frame.
    QTest::keyPress(w.windowHandle(), Qt::Key_0, Qt::KeypadModifier);
    w.Play();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !w.playing(); }, 10000));
    QTest::keyRelease(w.windowHandle(), Qt::Key_0, Qt::KeypadModifier);
    EXPECT_EQ(p.CurrentFrame, p.LastFrame());
}

TEST(EditorWindow, PatternDialogEditsThePatterns)
{
    EditorHarness h;
    openCollected(h);
    TForm1& w = h.window();
    w.project().MatchPattern = "ccnnc";
    // Answer the dialog once it is up (its exec() runs inside the key press).
    bool answered = false;
    // The dialog's exec() runs inside the key press, so a repeating timer is the only way to reach
    // it. `answered` stops the timer from filling in the dialog twice.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<PatternDialog*>(QApplication::activeModalWidget());
        if (!dialog || answered) return;
        answered = true;
        EXPECT_EQ(dialog->windowTitle(), "Pattern");
        EXPECT_EQ(dialog->matches()->text(), "ccnnc");
        dialog->matches()->setText("cccnn");
        // An empty decimation field keeps the drop pattern the project already had.
        dialog->decimation()->clear(); // empty: kept
        dialog->postprocessing()->setText("+oooo");
        // Unchecking the box leaves AskOnTryPattern false.
        dialog->dontAsk()->setChecked(false);
        dialog->accept();
    });
    poll.start(10);
    h.press(Qt::Key_T, Qt::ControlModifier); // "Open Try Pattern Dialog"
    EXPECT_TRUE(answered);
    EXPECT_EQ(w.project().MatchPattern, "cccnn");
    EXPECT_EQ(w.project().DropPattern, "kkkkd");
    EXPECT_EQ(w.project().PostPattern, "+oooo");
    EXPECT_FALSE(w.project().AskOnTryPattern);
}

TEST(EditorWindow, ToolbarToggleHidesThePanel)
{
    EditorHarness h;
    openCollected(h);
    TForm1& w = h.window();
    const int withPanel = w.height();
    // Alt+T hides the panel, and the window shrinks by its height.
    h.press(Qt::Key_T, Qt::AltModifier);
    EXPECT_FALSE(w.toolbarVisible());
    EXPECT_LT(w.height(), withPanel);
    // The second press goes to the active window, so the test waits until it is active again.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    h.press(Qt::Key_T, Qt::AltModifier);
    EXPECT_TRUE(w.toolbarVisible());
    // Showing the panel restores the exact height it had before.
    EXPECT_EQ(w.height(), withPanel);
}

TEST(EditorWindow, DroppingFilesOpensTheFirst)
{
    EditorHarness h;
    openCollected(h);
    TForm1& w = h.window();
    // Dropping files opens the first one (after the save question).
    h.prompt().answerNo();
    // Only the first URL, the video, is opened. The save question for the open project takes the
    // queued No.
    ASSERT_TRUE(w.dropFiles({QUrl::fromLocalFile(QString::fromStdString(h.folder().file("film.mkv"))),
                             QUrl::fromLocalFile(QString::fromStdString(h.folder().file("film.mkv.vpj")))}));
    // The open is waited for, not checked the moment dropFiles returns.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.windowTitle() == "VELTO - New Project[*]"; }, 5000))        << h.prompt().records().size() << " " << h.prompt().records().back().text;
}

TEST(EditorWindow, KeysAreLeftAloneWithoutAProjectOrInTextFields)
{
    EditorHarness h;
    TForm1& w = h.window();
    // With no project, Right changes nothing.
    h.press(Qt::Key_Right);
    EXPECT_FALSE(w.project().FFileOpen);
    openCollected(h);
    // A type-0 project does not take "S" for "Switch".
    w.project().OpenMode = ProjectTypeFreezeAndSections;
    const uint8_t match = w.project().Frames[3].Match;
    w.editor().GoToFrame(3);
    h.press(Qt::Key_S);
    EXPECT_EQ(w.project().Frames[3].Match, match);
    // dispatchKey returns false for a key the table does not handle in this project type.
    EXPECT_FALSE(w.dispatchKey('S', 0));
    // The code 0x27 is taken and steps from frame 3 to frame 4.
    EXPECT_TRUE(w.dispatchKey(0x27, 0));
    EXPECT_EQ(w.project().CurrentFrame, 4);
}

} // namespace

namespace {

TEST(EditorWindow, ButtonsAndMenuCommands)
{
    EditorHarness h;
    openCollected(h);
    TForm1& w = h.window();

    // "Goto": a frame number; with "d" an output frame number.
    h.prompt().answerText("30");
    w.button(w.actions().gotoFrame)->click();
    EXPECT_EQ(w.project().CurrentFrame, 30);
    // A trailing "d" treats the number as an output frame, which RevFrameMap turns into a source
    // frame.
    h.prompt().answerText("10d");
    w.button(w.actions().gotoFrame)->click();
    EXPECT_EQ(w.project().CurrentFrame, w.project().RevFrameMap[10]);
    ASSERT_TRUE(h.waitForPicture());

    // "Copy Frame to Clipboard": the picture without the overlay.
    w.actions().copyFrame->trigger();
    // The clipboard image is converted to RGB32 before the comparison. It equals the view's image,
    // which does not include the overlay.
    EXPECT_EQ(QGuiApplication::clipboard()->image().convertToFormat(QImage::Format_RGB32), w.frameView()->image());

    // "Playback Speed": integers above 0 are taken, anything else gives 30.
    const std::pair<const char*, int> speeds[] = {{"12", 12}, {"0", 30}, {"abc", 30}, {"-5", 30}, {"45", 45}};
    for (const auto& [text, speed] : speeds) {
        h.prompt().answerText(text);
        w.actions().playbackSpeed->trigger();
        EXPECT_EQ(w.settings().Speed, speed) << text;
    }
    // A cancelled dialog keeps the last speed, 45.
    h.prompt().answerText(std::nullopt);
    w.actions().playbackSpeed->trigger();
    EXPECT_EQ(w.settings().Speed, 45);

    // "Switching" sets the mode "Switch Current Match To p/n" reads.
    w.actions().switchCNOnly->trigger();
    EXPECT_EQ(w.editor().SwitchMethod, SwitchCNOnly);

    // "Decimation by Pattern" asks first.
    h.prompt().answerCancel();
    // The question is cancelled, so the whole-project operation does not run.
    w.actions().decimationByPattern->trigger();
    EXPECT_EQ(h.prompt().records().back().text, WholeProjectQuestion);

    // The buttons run the same operations as the keys.
    w.editor().GoToFrame(20);
    const uint8_t before = w.project().Frames[20].Match;
    // The button changes the match of frame 20, the current frame.
    w.button(w.actions().switchMatch)->click();
    EXPECT_NE(w.project().Frames[20].Match, before);
    w.button(w.actions().rangeStart)->click();
    EXPECT_TRUE(w.project().FRangeOn);
    // Every answer queued in this test was used, so each command asked as expected.
    EXPECT_TRUE(h.prompt().allAnswersUsed());
}

} // namespace

namespace {

// Counts how often the window asks it to open, so the tests can see which button reached which
// window.
class CountingWindow : public SideWindow {
public:
    int opened = 0;
    void Open() override { ++opened; }
};

TEST(EditorWindow, SideWindowsPlugIn)
{
    EditorHarness h;
    TForm1& w = h.window();
    CountingWindow tools, settings;
    // The settings button stays disabled until something is plugged in for it.
    EXPECT_FALSE(w.button(w.actions().settings)->isEnabled());
    w.plugIn(SideWindowKind::Settings, &settings);
    w.plugIn(SideWindowKind::Tools, &tools);
    EXPECT_TRUE(w.button(w.actions().settings)->isEnabled());
    // Tools stays disabled without an open project, even with a window plugged in.
    EXPECT_FALSE(w.button(w.actions().tools)->isEnabled()); // needs a project
    w.button(w.actions().settings)->click();
    EXPECT_EQ(settings.opened, 1);
    openCollected(h);
    EXPECT_TRUE(w.button(w.actions().tools)->isEnabled());
    w.button(w.actions().tools)->click();
    EXPECT_EQ(tools.opened, 1);
    // Plugging in nullptr removes the tools window, and its button is disabled again.
    w.plugIn(SideWindowKind::Tools, nullptr);
    EXPECT_FALSE(w.button(w.actions().tools)->isEnabled());
}

TEST(EditorWindow, KeysTypedIntoATextFieldStayThere)
{
    EditorHarness h;
    openCollected(h);
    TForm1& w = h.window();
    // Owned by the window through its parent, and deleted below before the last press.
    auto* edit = new QLineEdit(&w);
    edit->show();
    edit->setFocus();
    // Waits for real focus; the keys must go to the line edit.
    ASSERT_TRUE(QTest::qWaitFor([&] { return edit->hasFocus(); }, 2000));
    h.press(Qt::Key_Right);
    h.press(Qt::Key_S);
    EXPECT_EQ(w.project().CurrentFrame, 0);
    // Only "s" shows up, because Right moves the text cursor, and neither key reached the editor.
    EXPECT_EQ(edit->text(), "s");
    edit->clearFocus();
    delete edit;
    // With the line edit gone, keys reach the editor again.
    h.press(Qt::Key_Right);
    EXPECT_EQ(w.project().CurrentFrame, 1);
}

} // namespace

// The operations over the whole project ask first, and do not claim that
// they cannot be undone: each is one undo step.
TEST(EditorWindow, WholeProjectOperationsSayTheyCanBeUndone)
{
    EditorHarness h;
    openCollected(h);
    TForm1& w = h.window();
    for (QAction* action : {w.actions().patternGuidance, w.actions().decimationByPattern}) {
        // Clearing every Decimate mark gives each operation something to change, so each leaves an
        // undo step.
        for (TFrame& frame : w.project().Frames) frame.Decimate = false; // something for each to change
        h.prompt().answerYes();
        action->trigger();
        const std::string question = h.prompt().records().back().text;
        EXPECT_EQ(question.find("can't be undone"), std::string::npos) << question;
        EXPECT_NE(question.find("Undo"), std::string::npos) << question;
        // The undo text is "Undo " followed by the action's caption.
        EXPECT_EQ(w.editor().undoStack().UndoText(), "Undo " + w.caption(action).toStdString());
    }
}

TEST(EditorWindow, ExactTimingFromTheMatchingMenuShowsItsDropsAndRates)
{
    EditorHarness h;
    openCollected(h);
    TForm1& w = h.window();
    const std::string before = BuildProjectText(w.project());
    QAction* exact = w.actions().exactTiming;
    // Exact Timing is reached from the recalculate menu.
    ASSERT_TRUE(w.actions().recalculate->actions().contains(exact));
    EXPECT_EQ(w.caption(exact), "Exact Timing");
    exact->trigger();
    EXPECT_TRUE(w.project().ExactTiming);
    EXPECT_EQ(w.editor().undoStack().UndoText(), "Undo Exact Timing");

    // The overlay tells a dropped frame from a kept one and gives the kept one's rate.
    int32_t dropped = -1, kept = -1;
    // Ends with the last dropped frame and the last kept frame; both must exist for the checks
    // below.
    for (int32_t f = 0; f < w.project().FrameCount(); ++f)
        (w.project().Frames[size_t(f)].Decimate ? dropped : kept) = f;
    ASSERT_GE(dropped, 0);
    ASSERT_GE(kept, 0);
    w.editor().GoToFrame(dropped);
    EXPECT_TRUE(w.frameView()->overlay()->text().lines.contains("Exact Timing: repeat, dropped"));
    w.editor().GoToFrame(kept);
    const QStringList& lines = w.frameView()->overlay()->text().lines;
    EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [](const QString& l) {
        return l.startsWith("Exact Timing: ") && l.endsWith(" fps");
    })) << lines.join("|").toStdString();

    // One undo restores the whole project text from before Exact Timing.
    w.actions().undo->trigger();
    EXPECT_EQ(BuildProjectText(w.project()), before);
}

TEST(EditorWindow, UndoAndRedoFromTheMenuAndTheKeys)
{
    EditorHarness h;
    openCollected(h);
    TForm1& w = h.window();
    ASSERT_NE(w.actions().undo, nullptr);
    // Disabled while the undo stack is empty.
    EXPECT_FALSE(w.actions().undo->isEnabled());

    h.press(Qt::Key_Right, Qt::NoModifier);
    // Taken at frame 1, after the step, so the text compared after undo is taken at the same
    // frame.
    const std::string original = BuildProjectText(w.project()); // at frame 1
    h.press(Qt::Key_S, Qt::NoModifier); // "Switch"
    const std::string switched = BuildProjectText(w.project());
    ASSERT_NE(switched, original);
    QAction* undo = w.actions().undo;
    EXPECT_EQ(w.caption(undo).toStdString(), w.editor().undoStack().UndoText());
    // While a step is on the stack, the caption names that step rather than reading a plain
    // "Undo".
    EXPECT_NE(w.caption(undo), "Undo"); // names the step
    EXPECT_TRUE(undo->isEnabled());

    // Leaves frame 1, so the check after undo shows that undo returns to the frame of the change.
    h.press(Qt::Key_Left, Qt::NoModifier);
    undo->trigger();
    EXPECT_EQ(BuildProjectText(w.project()), original);
    EXPECT_EQ(w.project().CurrentFrame, 1); // back where the change was
    EXPECT_EQ(w.caption(undo), "Undo");
    // With the stack empty again, the caption goes back to plain "Undo" and the action is
    // disabled.
    EXPECT_FALSE(undo->isEnabled());

    // Ctrl+Shift+Z redoes the switch, and Ctrl+Z undoes it again.
    h.press(Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier); // "Redo"
    EXPECT_EQ(BuildProjectText(w.project()), switched);
    h.press(Qt::Key_Z, Qt::ControlModifier); // "Undo"
    EXPECT_EQ(BuildProjectText(w.project()), original);
}
