// The metric timeline: seeking by click and drag, wheel zoom, the toggle and
// its place in the settings file, and the picture it draws.
#include "gui_fixture.h"
#include "velto/core/editor_settings.h"
#include "velto/ui/timeline/metric_timeline.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QSlider>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

using namespace velto;
using gui_test::EditorHarness;

namespace {

// Builds a wheel event at the widget's centre whose vertical angle delta is 120 per notch, the
// usual size of one notch in Qt. Positive notches turn away from the user. sendEvent delivers it
// synchronously, so the zoom is done when this returns.
void turnWheel(QWidget* widget, int notches)
{
    const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
    QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

// A project held in memory only: `frames` c-matched frames, "open".
struct ModelProject {
    // Frame data with no file behind it; the constructor marks it open in field-matching mode.
    Project project;
    explicit ModelProject(int32_t frames)
    {
        project.InitFrames(frames);
        project.OpenMode = ProjectTypeFieldMatching;
        project.FFileOpen = true;
    }
    // The flag is cleared in the destructor body, which runs before the Project member is
    // destroyed.
    ~ModelProject() { project.FFileOpen = false; }
};

// Only y is used: five pixels below MTop, inside the area where presses seek.
const QPoint Middle(0, MetricTimeline::MTop + 5);

} // namespace

TEST(MetricTimeline, ClickAndDragSeekThroughTheEditorAsTheTrackBarDoes)
{
    EditorHarness h;
    h.prompt().answerNo(); // no default settings
    h.open(gui_test::copyCollectedProject(h.folder()));
    ASSERT_TRUE(h.window().project().FFileOpen);
    TForm1& w = h.window();
    // 40 frames across 720 columns gives 18 columns a frame, so a click at x lands on frame x /
    // 18.
    ASSERT_EQ(w.project().FrameCount(), 40);
    w.actions().showTimeline->trigger();
    MetricTimeline* timeline = w.timeline();
    ASSERT_TRUE(timeline->isVisible());
    ASSERT_EQ(timeline->width(), 720);
    const int y = Middle.y();

    // The whole 40-frame clip is in view, 18 columns a frame.
    struct Case {
        int x;
        int frame;
    };
    // Traced: 360/18 = 20, 17/18 = 0, 18/18 = 1, and 719/18 = 39.9 rounds down to 39.
    for (const Case& c : {Case{360, 20}, Case{0, 0}, Case{719, 39}, Case{17, 0}, Case{18, 1}, Case{180, 10}}) {
        QTest::mouseClick(timeline, Qt::LeftButton, {}, QPoint(c.x, y));
        EXPECT_EQ(w.project().CurrentFrame, c.frame) << "click at " << c.x;
        // The track bar and the status label follow as well, so the click seeks through the editor
        // and not only the project field.
        EXPECT_EQ(w.trackBar()->value(), c.frame);
        EXPECT_TRUE(w.statusLabel()->text().startsWith(QStringLiteral("Frame: %1;").arg(c.frame)))
            << w.statusLabel()->text().toStdString();
    }

    QTest::mousePress(timeline, Qt::LeftButton, {}, QPoint(0, y));
    EXPECT_EQ(w.project().CurrentFrame, 0);
    // 90/18 = 5. Positions past either edge clamp: x = 900 gives 39, the last frame, and x = -40
    // gives 0.
    for (const Case& c : {Case{90, 5}, Case{360, 20}, Case{719, 39}, Case{900, 39}, Case{-40, 0}}) {
        // The event carries LeftButton among the held buttons, which is what makes the timeline
        // treat the move as a drag.
        QMouseEvent move(QEvent::MouseMove, QPointF(c.x, y), timeline->mapToGlobal(QPointF(c.x, y)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(timeline, &move);
        EXPECT_EQ(w.project().CurrentFrame, c.frame) << "drag to " << c.x;
    }
    QTest::mouseRelease(timeline, Qt::LeftButton, {}, QPoint(0, y));
    // Releasing at x = 0 leaves frame 0, and after the picture arrives the track bar agrees.
    EXPECT_TRUE(h.waitForPicture());
    EXPECT_EQ(w.trackBar()->value(), 0);
}

TEST(MetricTimeline, DragKeepsTheWindowStillUntilRelease)
{
    ModelProject model(10000);
    model.project.CurrentFrame = 5000;
    MetricTimeline timeline(model.project);
    // The lambda plays the editor's part: CurrentFrame moves only through the frameChosen signal.
    QObject::connect(&timeline, &MetricTimeline::frameChosen, [&](int32_t f) { model.project.CurrentFrame = f; });
    timeline.resize(400, MetricTimeline::TimelineHeight);
    // With 400 frames in view, centred on frame 5000, the window is 4800..5199 at one frame per
    // column, so a press at x = 100 gives 4900.
    timeline.setFrames(400);
    timeline.show();

    // 4800..5199 at one frame per column.
    QTest::mousePress(&timeline, Qt::LeftButton, {}, QPoint(100, Middle.y()));
    EXPECT_EQ(model.project.CurrentFrame, 4900);
    QMouseEvent move(QEvent::MouseMove, QPointF(10, Middle.y()), timeline.mapToGlobal(QPointF(10, Middle.y())),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    // While dragging, the window stays at 4800..5199, so x = 10 gives 4800 + 10 = 4810.
    QApplication::sendEvent(&timeline, &move);
    EXPECT_EQ(model.project.CurrentFrame, 4810) << "the window did not follow the cursor while dragging";
    QTest::mouseRelease(&timeline, Qt::LeftButton, {}, QPoint(10, Middle.y()));
    // On release it centres again on 4810, and 4810 - 400/2 = 4610 becomes the first frame.
    EXPECT_EQ(timeline.shownWindow().first, 4610) << "centred again on release";
}

TEST(MetricTimeline, WheelZoomsFromFiftyFramesToTheWholeClip)
{
    struct Case {
        int32_t clip;
        int32_t start;
        int notches; // positive: away from the user, zoom in
        int32_t frames;
        int32_t first; // of the window around frame clip / 2
    };
    // first is the current frame minus half the span with integer halving. For example 5000 -
    // 625/2 = 5000 - 312 = 4688, and 5000 - 50/2 = 4975.
    const Case cases[] = {
        {10000, 500, 1, 400, 4800},     // one notch shows a fifth fewer frames
        {10000, 500, -1, 625, 4688},    // and back out a quarter more
        {10000, 500, 40, 50, 4975},     // never fewer than 50
        {10000, 500, -40, 10000, 0},    // never more than the clip
        {10000, 10000, 1, 8000, 1000},  // from the whole clip
        {30, 500, 3, 30, 0},            // a clip shorter than 50 frames is always whole
        {30, 500, -3, 30, 0},
    };
    for (const Case& c : cases) {
        ModelProject model(c.clip);
        model.project.CurrentFrame = c.clip / 2;
        MetricTimeline timeline(model.project);
        timeline.resize(500, MetricTimeline::TimelineHeight);
        // The span is set before the wheel turns. Turning 40 notches either way goes past both
        // limits, which shows the clamping at 50 frames and at the clip length.
        timeline.setFrames(c.start);
        turnWheel(&timeline, c.notches);
        EXPECT_EQ(timeline.frames(), c.frames) << c.clip << " " << c.start << " " << c.notches;
        EXPECT_EQ(timeline.shownWindow().frames, c.frames);
        EXPECT_EQ(timeline.shownWindow().first, c.first);
    }
}

TEST(MetricTimeline, ToggleByMenuAndKeyIsKeptInTheSettingsFile)
{
    // "Toggle Metric Timeline" is unbound by default: F9 (virtual key 120) here.
    EditorHarness h("[KEYS]\r\nToggle Metric Timeline=120\r\n");
    TForm1& w = h.window();
    EXPECT_FALSE(w.timelineShown()) << "hidden by default";
    // Showing the timeline grows the window by exactly TimelineHeight, and hiding it restores the
    // old height.
    const int height = w.height();
    w.actions().showTimeline->trigger();
    EXPECT_TRUE(w.timelineShown());
    EXPECT_EQ(w.height(), height + MetricTimeline::TimelineHeight) << "the window makes room for it";
    w.actions().showTimeline->trigger();
    EXPECT_FALSE(w.timelineShown());
    EXPECT_EQ(w.height(), height);

    h.prompt().answerNo();
    h.open(gui_test::copyCollectedProject(h.folder()));
    ASSERT_TRUE(w.project().FFileOpen);
    // F9 reaches the action through the virtual key 120 bound in the harness's [KEYS] line.
    h.press(Qt::Key_F9);
    EXPECT_TRUE(w.timelineShown());
    // The menu action's checked state follows the key, so the menu and the shortcut stay in step.
    EXPECT_TRUE(w.actions().showTimeline->isChecked());
    h.press(Qt::Key_F9);
    EXPECT_FALSE(w.timelineShown());

    // Shown and zoom written at the end, read at the next start.
    gui_test::TempFolder folder;
    const std::string ini = folder.file("velto.ini");
    // Each run's window is destroyed at the end of its iteration, which writes the file the second
    // run starts from. Run 0 turns one notch out to reach 625, and run 1 must see both the shown
    // state and that span again.
    for (int run = 0; run < 2; ++run) {
        vshared::ScriptedPrompt prompt;
        TForm1::Options options;
        options.settingsPath = ini;
        options.prompt = &prompt;
        options.filterListPath = folder.file("filterlist.txt");
        TForm1 window(options);
        if (run == 0) {
            window.actions().showTimeline->trigger();
            turnWheel(window.timeline(), -1);
            EXPECT_EQ(window.timeline()->frames(), 625);
        } else {
            EXPECT_TRUE(window.timelineShown());
            EXPECT_TRUE(window.actions().showTimeline->isChecked());
            EXPECT_EQ(window.timeline()->frames(), 625);
        }
    }
    const std::string text = gui_test::readFile(ini);
    // The leading "\r\n" anchors the match at a line start, so a longer key ending in the same
    // text cannot satisfy it.
    EXPECT_NE(text.find("\r\nShowMetricTimeline=1\r\n"), std::string::npos) << text;
    EXPECT_NE(text.find("\r\nMetricTimelineFrames=625\r\n"), std::string::npos);
}

TEST(MetricTimeline, DrawsCursorCombingMarksAndRangesAtTheirFrames)
{
    ModelProject model(1000);
    Project& p = model.project;
    // Every c metric is 20, below the threshold of 25, so only the frames set below count as
    // combed.
    p.VThreshold = 25;
    for (TFrame& f : p.Frames) f.VMetric[MatchC] = 20;
    p.Frames[530].VMetric[MatchC] = 80; // combed
    p.Frames[540].Match = MatchN;
    p.Frames[540].VMetric[MatchN] = 90; // combed in its chosen match
    p.Frames[540].VMetric[MatchC] = 10;
    // Frame 550 keeps match c at 20, so only its unchosen n metric of 95 passes the threshold.
    p.Frames[550].VMetric[MatchN] = 95; // only the alternative is combed
    p.Frames[450].Decimate = true;
    p.Frames[470].PostProcess = true;
    p.Freeze.Append("", std::make_unique<TFreezeInfo>(410, 419, 410));
    p.NoDecimate.Append("", std::make_unique<TDecimateInfo>(580, 700));
    p.CustomLists.Append("l", std::make_unique<TCustomList>("l"));
    p.CustomLists[0].Add(560, -5); // count form: 560..564
    p.AddSection(0, 0, 0);
    p.AddSection(480, 0, 0);
    p.CurrentFrame = 500;

    MetricTimeline timeline(p);
    timeline.resize(400, MetricTimeline::TimelineHeight);
    // A column is x = (frame - 400) * 2. Traced: 500 gives 200 and 201, 530 gives 260, 550 gives
    // 301, and 470 gives 141. The freeze 410..419 covers 20..39, and the list 560..564 ends at
    // column 329.
    timeline.setFrames(200); // 400..599, two columns a frame
    timeline.show();
    const QImage picture = timeline.grab().toImage().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(picture.size(), QSize(400, MetricTimeline::TimelineHeight));
    // The image is RGB32, so masking off the top byte compares colours without alpha.
    auto at = [&](int x, int y) { return picture.pixel(x, y) & 0xFFFFFF; };
    auto rgb = [](QRgb c) { return c & 0xFFFFFF; };

    struct Case {
        const char* what;
        int x, y;
        QRgb colour;
    };
    const int vLaneTop = MetricTimeline::VTop + 1;
    // Four pixels above the lane's bottom, this row reads the bar of the chosen match rather than
    // the alternative's line.
    const int vLaneBar = MetricTimeline::VTop + MetricTimeline::VHeight - 4; // above the alternative's line
    const Case cases[] = {
        {"cursor, frame 500", 200, MetricTimeline::MTop + 3, MetricTimeline::CursorColour},
        {"cursor, second column of frame 500", 201, vLaneTop, MetricTimeline::CursorColour},
        {"beside the cursor", 199, MetricTimeline::MTop + 3, MetricTimeline::Background},
        {"frame 530 combed: lane", 260, vLaneTop, MetricTimeline::CombedBackground},
        {"frame 530 combed: bar", 261, vLaneBar, MetricTimeline::CombedBar},
        {"frame 531 not combed", 262, vLaneTop, MetricTimeline::Background},
        {"frame 531 plain bar", 262, vLaneBar, MetricTimeline::VBar},
        {"frame 540 combed in match n", 280, vLaneTop, MetricTimeline::CombedBackground},
        {"frame 550 only its alternative combed", 301, vLaneTop + 2, MetricTimeline::Background},
        {"decimation mark, frame 450", 100, MetricTimeline::DecimateRow, MetricTimeline::DecimateColour},
        {"no decimation mark, frame 451", 102, MetricTimeline::DecimateRow, MetricTimeline::Background},
        {"postprocess mark, frame 470", 141, MetricTimeline::PostProcessRow, MetricTimeline::PostProcessColour},
        {"freeze 410..419", 39, MetricTimeline::FreezeRow, MetricTimeline::FreezeColour},
        {"after the freeze", 40, MetricTimeline::FreezeRow, MetricTimeline::Background},
        {"custom list 560 count 5", 329, MetricTimeline::CustomListRow, MetricTimeline::CustomListColour},
        {"after the custom list", 330, MetricTimeline::CustomListRow, MetricTimeline::Background},
        {"no-decimate from 580 to beyond the window", 398, MetricTimeline::NoDecimateRow,
         MetricTimeline::NoDecimateColour},
        {"section start 480", 160, MetricTimeline::MTop + 3, MetricTimeline::SectionColour},
        {"section start 480, tick", 160, MetricTimeline::SectionRow, MetricTimeline::SectionColour},
    };
    for (const Case& c : cases) EXPECT_EQ(at(c.x, c.y), rgb(c.colour)) << c.what;

    // The alternative's line of frame 550 reaches high in the lane.
    bool altLine = false;
    // The first eight rows of the lane are scanned at x = 301, and the check passes if any one of
    // them holds the alternative's colour.
    for (int y = MetricTimeline::VTop; y < MetricTimeline::VTop + 8; ++y)
        altLine |= at(301, y) == rgb(MetricTimeline::AlternativeLine);
    EXPECT_TRUE(altLine);
}

TEST(MetricTimeline, TimingExactRateShowsOnTheNoDecimateRow)
{
    ModelProject model(1000);
    Project& p = model.project;
    p.ExactTiming = true;
    // Cycles run in fives from 400. Column 3 is frame 401, column 13 is frame 406 and column 23 is
    // frame 411, one column inside each of the three cycles.
    p.Frames[407].Decimate = true;                                  // cycle 405..409 keeps 4: 23.976
    p.Frames[411].Decimate = p.Frames[413].Decimate = true;         // cycle 410..414 keeps 3
    p.CurrentFrame = 500;
    MetricTimeline timeline(p);
    timeline.resize(400, MetricTimeline::TimelineHeight);
    timeline.setFrames(200); // 400..599, two columns a frame
    timeline.show();
    QImage picture = timeline.grab().toImage().convertToFormat(QImage::Format_RGB32);
    auto at = [&](int x) { return picture.pixel(x, MetricTimeline::NoDecimateRow) & 0xFFFFFF; };
    // A cycle keeping all five frames shows NoDecimateColour, one keeping four shows background,
    // and one keeping three shows ExactSlowColour.
    EXPECT_EQ(at(3), MetricTimeline::NoDecimateColour & 0xFFFFFF) << "cycle 400 keeps all five: 29.97";
    EXPECT_EQ(at(13), MetricTimeline::Background & 0xFFFFFF) << "cycle 405 keeps four";
    EXPECT_EQ(at(23), MetricTimeline::ExactSlowColour & 0xFFFFFF) << "cycle 410 keeps three";

    // Outside the mode the marks say nothing about the rate.
    p.ExactTiming = false;
    timeline.update();
    // The `at` lambda captures picture by reference, so it reads this new grab.
    picture = timeline.grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(at(3), MetricTimeline::Background & 0xFFFFFF);
    EXPECT_EQ(at(23), MetricTimeline::Background & 0xFFFFFF);
}
