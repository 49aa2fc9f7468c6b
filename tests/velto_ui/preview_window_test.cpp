// The preview window (TForm4) over a collected project: the evaluated script,
// the jump to the main window's frame, the mouse mapping and preset errors.
#include "gui_fixture.h"
#include "velto/ui/preview/preview_window.h"

#include <QApplication>
#include <QClipboard>
#include <QPushButton>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

using namespace velto;
using gui_test::EditorHarness;

namespace {

TForm4* previewWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = dynamic_cast<TForm4*>(w)) return p;
    return nullptr;
}

struct PreviewHarness {
    EditorHarness h{"[MAIN]\r\nPluginDir=/p/\r\n"}; // no first-start plugin folder question
    TForm4* preview = nullptr;
    PreviewHarness()
    {
        CreateSideWindows(h.window());
        const std::string project = gui_test::copyCollectedProject(h.folder());
        h.prompt().answerNo();
        h.open(project);
        EXPECT_TRUE(h.window().project().FFileOpen);
        preview = previewWindow();
    }
    Project& project() { return h.window().project(); }
    void start() { QTest::mouseClick(h.window().button(h.window().actions().preview), Qt::LeftButton); }
};

TEST(PreviewWindow, ShowsTheScriptOutputAtTheMainWindowsFrame)
{
    PreviewHarness t;
    Project& p = t.project();
    ASSERT_TRUE(p.DecimationApplies());
    t.h.window().trackBar()->setValue(20);
    t.start();
    ASSERT_TRUE(t.preview->isVisible()) << (t.h.prompt().errors().empty() ? "" : t.h.prompt().errors().back());
    ASSERT_TRUE(t.preview->PreviewClip());
    const VideoInfo vi = t.preview->PreviewClip()->GetVideoInfo();
    EXPECT_EQ(vi.num_frames, PredictedOutputFrameCount(p));
    EXPECT_EQ(t.preview->trackBar()->maximum(), vi.num_frames - 1);
    EXPECT_EQ(t.preview->trackBar()->pageStep(), 50);
    // The jump: the output frame that shows source frame 37.
    const int output = p.FrameMap[20];
    EXPECT_LT(output, 20); // frames before it were decimated
    EXPECT_EQ(t.preview->trackBar()->value(), output);
    EXPECT_EQ(t.preview->windowTitle(), QString("Preview - Frame: %1").arg(output));
    EXPECT_EQ(t.preview->shownImage().size(), QSize(vi.width, vi.height));
    EXPECT_EQ(t.preview->size(), QSize(vi.width, vi.height + t.preview->trackBar()->sizeHint().height()));
    // The override files the script reads were written.
    EXPECT_TRUE(std::filesystem::exists(t.h.folder().file("film.mkv.fh.txt")));
    EXPECT_TRUE(std::filesystem::exists(t.h.folder().file("film.mkv.dec.txt")));

    // Right button: the main window goes to the source frame of the shown one.
    t.preview->trackBar()->setValue(output + 3);
    EXPECT_EQ(t.preview->windowTitle(), QString("Preview - Frame: %1").arg(output + 3));
    QTest::mouseClick(t.preview->picture(), Qt::RightButton);
    EXPECT_EQ(p.CurrentFrame, p.RevFrameMap[output + 3]);
    EXPECT_EQ(t.h.window().trackBar()->value(), p.RevFrameMap[output + 3]);
    // Left button: the preview goes back to the main window's frame.
    t.h.window().trackBar()->setValue(12);
    QTest::mouseClick(t.preview->picture(), Qt::LeftButton);
    EXPECT_EQ(t.preview->trackBar()->value(), p.FrameMap[12]);

    t.preview->copyFrameToClipboard();
    EXPECT_EQ(QApplication::clipboard()->image(), t.preview->shownImage());

    // Closing the project closes the preview and releases its clip.
    p.FreeProject();
    t.h.window().ProjectClosed();
    EXPECT_FALSE(t.preview->isVisible());
    EXPECT_FALSE(t.preview->PreviewClip());
}

TEST(PreviewWindow, FollowsTheMainWindowAcrossADecimationMark)
{
    // Distance 5 and a Decimate mark at source frame 3: source frame 7 is
    // output frame 6, and back. Every later cycle drops a frame after frame 7.
    PreviewHarness t;
    Project& p = t.project();
    ASSERT_EQ(p.Distance, 5);
    ASSERT_TRUE(p.DecimationApplies());
    p.NoDecimate.Clear();
    for (int f = 0; f < p.FrameCount(); ++f) p.Frames[size_t(f)].Decimate = f == 3 || (f >= 5 && f % 5 == 4);
    t.h.window().editor().UpdateFrameMap();
    t.h.window().trackBar()->setValue(7);
    t.start();
    ASSERT_TRUE(t.preview->isVisible()) << (t.h.prompt().errors().empty() ? "" : t.h.prompt().errors().back());
    EXPECT_EQ(t.preview->PreviewClip()->GetVideoInfo().num_frames, p.FrameCount() - (p.FrameCount() + 4) / 5);
    EXPECT_EQ(t.preview->trackBar()->value(), 6);
    EXPECT_EQ(t.preview->windowTitle(), "Preview - Frame: 6");

    t.h.window().trackBar()->setValue(0);
    QTest::mouseClick(t.preview->picture(), Qt::RightButton);
    EXPECT_EQ(p.CurrentFrame, 7);
    EXPECT_EQ(t.h.window().trackBar()->value(), 7);
    // Output frame 3 shows source frame 4; the dropped frame 3 shares its
    // number and, being the lower, is the one it maps back to.
    for (auto [output, source] : {std::pair{2, 2}, std::pair{3, 3}, std::pair{5, 6}}) {
        t.preview->trackBar()->setValue(output);
        QTest::mouseClick(t.preview->picture(), Qt::RightButton);
        EXPECT_EQ(p.CurrentFrame, source);
    }
}

TEST(PreviewWindow, ReportsPresetErrorsWithTheLineInsideTheBody)
{
    struct Case {
        const char* body;
        const char* expectedStart;
    };
    const Case cases[] = {
        {"NoSuchFilterAnywhere()", "Error in the preset \"Broken\"\r\nLine: 1\r\n\r\n"},
        {"x = 1\r\nNoSuchFilterAnywhere()", "Error in the preset \"Broken\"\r\nLine: 2\r\n\r\n"},
    };
    for (const Case& c : cases) {
        PreviewHarness t;
        Project& p = t.project();
        // "Broken" sorts first, so its function is the first of the script.
        p.AddPreset("Broken", 7, c.body);
        p.GetSection(0)->FPreset = 7;
        t.start();
        EXPECT_FALSE(t.preview->isVisible());
        ASSERT_FALSE(t.h.prompt().errors().empty());
        const std::string error = t.h.prompt().errors().back();
        EXPECT_EQ(error.rfind(c.expectedStart, 0), 0u) << error;
        // The editor keeps working.
        t.h.window().trackBar()->setValue(5);
        EXPECT_EQ(p.CurrentFrame, 5);
    }
}

TEST(PreviewWindow, ErrorsOutsidePresetsAndAnUnsavedProject)
{
    PreviewHarness t;
    Project& p = t.project();
    // A custom list placed after the resize names an unknown function.
    auto list = std::make_unique<TCustomList>("Bad");
    list->FProcessing = "NoSuchFilterAnywhere(%s)";
    list->FOutputMethod = OutputPostResize;
    list->Add(1, 2);
    p.AddCustomList(std::move(list));
    t.start();
    EXPECT_FALSE(t.preview->isVisible());
    ASSERT_FALSE(t.h.prompt().errors().empty());
    EXPECT_EQ(t.h.prompt().errors().back().find("Error in the preset"), std::string::npos);
    EXPECT_NE(t.h.prompt().errors().back().find("NoSuchFilterAnywhere"), std::string::npos);

    p.ProjectFileName.clear();
    t.start();
    EXPECT_EQ(t.h.prompt().errors().back(), "You have to save the project before previewing.");
}

} // namespace
