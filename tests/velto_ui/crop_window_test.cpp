// The Crop and Resize dialog: its figures, its edits and the script lines
// its values lead to.
#include "gui_fixture.h"
#include "velto/core/crop_figures.h"
#include "common/filter_list.h"
#include "velto/core/project_file.h"
#include "velto/core/save_all_overrides.h"
#include "velto/core/script_generator.h"
#include "velto/ui/crop/crop_window.h"
#include "velto/ui/field_marks.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace velto;
using gui_test::EditorHarness;

namespace {

// Saves a picture of the window when VELTO_UI_SCREENSHOTS names a folder
// (screenshots under a virtual X server).
void screenshot(QWidget* window, const char* name)
{
    // Without the variable nothing is saved, so normal runs leave no files.
    if (const char* dir = std::getenv("VELTO_UI_SCREENSHOTS"))
        window->grab().save(QString::fromLocal8Bit(dir) + "/" + name + ".png");
}

TEST(CropFigures, AspectForEachPixelAspectChoice)
{
    // Every case crops 8 pixels off each side of 720 x 480, leaving 704 x 480. It reads the text
    // twice: first as the error against the resize, then as the display size once anamorphic is
    // set.
    struct Case {
        PixelAspect choice;
        bool mplayer;
        const char* error;   // resize 640 x 480
        const char* display; // anamorphic
    };
    // Square gives 704/640 = 1.10, hence 10.00% and an unchanged 704x480. In every other case the
    // display size stretches either the height (480 to 528) or the width (704 to 853), never both.
    const Case cases[] = {
        {PixelAspect::Square, false, "10.00%", "704x480"},   {PixelAspect::Square, true, "10.00%", "704x480"},
        {PixelAspect::Ntsc4x3, false, "0.00%", "704x528"},   {PixelAspect::Ntsc4x3, true, "2.22%", "704x540"},
        {PixelAspect::Ntsc16x9, false, "33.33%", "853x480"}, {PixelAspect::Ntsc16x9, true, "30.37%", "834x480"},
        {PixelAspect::Pal4x3, false, "20.00%", "768x480"},   {PixelAspect::Pal4x3, true, "17.33%", "751x480"},
        {PixelAspect::Pal16x9, false, "60.00%", "1024x480"}, {PixelAspect::Pal16x9, true, "56.44%", "1001x480"},
    };
    for (const Case& c : cases) {
        CropFigures f;
        f.frameWidth = 720;
        f.frameHeight = 480;
        f.left = f.right = 8;
        f.par = PixelAspectRatio(c.choice, c.mplayer);
        EXPECT_EQ(f.AspectText(), c.error) << int(c.choice) << c.mplayer;
        f.anamorphic = true;
        EXPECT_EQ(f.AspectText(), c.display) << int(c.choice) << c.mplayer;
    }
}

TEST(CropWindow, EditsSetTheProjectAndReachTheScript)
{
    EditorHarness h("[MAIN]\r\nPluginDir=/p/\r\n");
    auto* crop = new TCropForm(h.window());
    h.window().plugIn(SideWindowKind::CropResize, crop);
    const std::string projectPath = gui_test::copyCollectedProject(h.folder());
    // Opening the project asks a yes/no question, and a No is queued for it.
    h.prompt().answerNo();
    h.open(projectPath);
    Project& p = h.window().project();
    ASSERT_TRUE(p.FFileOpen);
    crop->Open();
    ASSERT_TRUE(crop->isVisible());
    // The dialog takes its frame size from the opened collected video, which is 160 pixels wide.
    EXPECT_EQ(crop->figures().frameWidth, 160);
    EXPECT_EQ(crop->windowTitle(), QString("Cropping and Resizing - Frame: %1").arg(p.CurrentFrame));

    // Replaces the edit's whole text, as a user selecting and retyping would, so each edit reacts
    // to the final string.
    const auto type = [&](TCropForm::Value value, const char* text) {
        crop->edit(value)->selectAll();
        crop->edit(value)->insert(text);
    };
    // The crop line updates on each edit. With 3 it is marked, while 0, 2 and 4 later leave it
    // unmarked.
    type(TCropForm::CropLeft, "3");
    EXPECT_EQ(crop->cropField()->text(), "Crop(3,0,0,0)");
    EXPECT_TRUE(fieldMarked(crop->cropField()));
    // A negative crop is refused: the edit is marked and the project keeps 3, as it also does for
    // text that is not a number.
    type(TCropForm::CropLeft, "-5");
    EXPECT_TRUE(fieldMarked(crop->edit(TCropForm::CropLeft)));
    EXPECT_EQ(p.CropLeft, 3);
    type(TCropForm::CropLeft, "abc");
    EXPECT_EQ(p.CropLeft, 3);
    type(TCropForm::CropLeft, "0");
    type(TCropForm::CropRight, "2");
    type(TCropForm::CropBottom, "4");
    EXPECT_EQ(crop->cropField()->text(), "Crop(0,0,-2,-4)");
    EXPECT_FALSE(fieldMarked(crop->cropField()));
    // 700 is marked yet still stored, unlike the refused negative crop.
    type(TCropForm::ResizeWidth, "700");
    EXPECT_TRUE(fieldMarked(crop->edit(TCropForm::ResizeWidth)));
    EXPECT_EQ(p.ResizeWidth, 700);
    // Above the range the value is clamped to 4096 rather than refused, and a step up from the top
    // stays there.
    type(TCropForm::ResizeWidth, "99999");
    EXPECT_EQ(p.ResizeWidth, 4096) << "clamped to the range";
    crop->stepValue(TCropForm::ResizeWidth, 1);
    EXPECT_EQ(p.ResizeWidth, 4096);

    // 144 x 120 shown as 132 x 120 with 10/11 pixels: (1.2 / 1.21) is 0.83% off.
    type(TCropForm::CropRight, "0");
    type(TCropForm::CropBottom, "0");
    type(TCropForm::CropLeft, "8");
    type(TCropForm::CropRight, "8");
    type(TCropForm::ResizeWidth, "132");
    type(TCropForm::ResizeHeight, "120");
    // Index 1 is the 10/11 choice of the comment above. Cropping 8 + 8 off 160 leaves 144, and the
    // resize is 132 x 120.
    crop->pixelAspect()->setCurrentIndex(1);
    EXPECT_EQ(crop->aspectLabel()->text(), "Aspect ratio error");
    EXPECT_EQ(crop->aspectField()->text(), "0.83%");
    // Anamorphic shows 144 x (120 x 11/10) = 144x132, disables the width edit and clears the
    // project's Resize. The second click sets Resize again.
    crop->anamorphic()->click();
    EXPECT_EQ(crop->aspectLabel()->text(), "Display size");
    EXPECT_EQ(crop->aspectField()->text(), "144x132");
    EXPECT_FALSE(crop->edit(TCropForm::ResizeWidth)->isEnabled());
    EXPECT_FALSE(p.Resize);
    crop->anamorphic()->click();
    EXPECT_TRUE(p.Resize);
    // The first click shows the picture at the resize size, and the second shows it at the source
    // size again.
    crop->showResized()->click();
    EXPECT_EQ(crop->picture()->pixmap().size(), QSize(132, 120));
    crop->showResized()->click();
    EXPECT_EQ(crop->picture()->pixmap().size(), QSize(160, 120));
    screenshot(crop, "crop");
    // Pixel (2, 60) lies inside the 8-pixel left crop, which the picture paints red.
    EXPECT_EQ(crop->picture()->pixmap().toImage().pixelColor(2, 60), QColor(Qt::red)) << "cropped margin";

    // Right and bottom appear negated in Crop, as the crop field showed.
    const std::string script = FullScriptText(p, PluginContext{"/p/", &FilterList(), h.window().environment()});
    EXPECT_NE(script.find("Crop(8,0,-8,0)"), std::string::npos) << script;
    EXPECT_NE(script.find("Resize(132,120"), std::string::npos) << script;
    SaveProject(p, projectPath);
    const std::string saved = gui_test::readFile(projectPath);
    // The saved project stores the crop edges as X1 and X2 and the resize as XRES and YRES, each
    // line ending in CRLF.
    for (const char* line : {"X1=8\r\n", "X2=8\r\n", "XRES=132\r\n", "YRES=120\r\n"})
        EXPECT_NE(saved.find(line), std::string::npos) << line;
}

// The main window over the collected project with the dialog open.
struct CropHarness {
    EditorHarness h{"[MAIN]\r\nPluginDir=/p/\r\n"};
    TCropForm* crop = nullptr;
    std::string projectPath;
    // Sets up in the same order as the first dialog test: the dialog is plugged in before the
    // project opens, and Open is called only after it is open.
    CropHarness()
    {
        crop = new TCropForm(h.window());
        h.window().plugIn(SideWindowKind::CropResize, crop);
        projectPath = gui_test::copyCollectedProject(h.folder());
        h.prompt().answerNo();
        h.open(projectPath);
        EXPECT_TRUE(h.window().project().FFileOpen);
        crop->Open();
    }
    void type(TCropForm::Value value, const char* text)
    {
        crop->edit(value)->selectAll();
        crop->edit(value)->insert(text);
    }
};

TEST(CropWindow, PictureClicksAndTheSliderMoveTheDialogOrTheMainWindow)
{
    CropHarness c;
    TForm1& main = c.h.window();
    Project& p = main.project();
    struct Case {
        const char* what;
        int mainFrame;   // the main window's frame before
        int sliderFrame; // the dialog's frame before
        Qt::MouseButton button;
        int mainAfter;
        int sliderAfter;
    };
    // A left click pulls the dialog to the main window's frame. Right and middle clicks move the
    // main window, track bar included, to the dialog's frame, so both agree after every case.
    const Case cases[] = {
        {"left: the dialog to the main window's frame", 7, 30, Qt::LeftButton, 7, 7},
        {"right: the main window to the dialog's frame", 7, 30, Qt::RightButton, 30, 30},
        {"middle: also the main window", 12, 3, Qt::MiddleButton, 3, 3},
        {"left on the same frame changes nothing", 9, 9, Qt::LeftButton, 9, 9},
    };
    for (const Case& k : cases) {
        main.editor().GoToFrame(k.mainFrame);
        c.crop->frameSlider()->setValue(k.sliderFrame);
        // The title follows the slider alone, before any click.
        EXPECT_EQ(c.crop->windowTitle(), QString("Cropping and Resizing - Frame: %1").arg(k.sliderFrame)) << k.what;
        QTest::mouseClick(c.crop->picture(), k.button, {}, QPoint(20, 20));
        EXPECT_EQ(p.CurrentFrame, k.mainAfter) << k.what;
        EXPECT_EQ(main.trackBar()->value(), k.mainAfter) << k.what;
        EXPECT_EQ(c.crop->frameSlider()->value(), k.sliderAfter) << k.what;
        EXPECT_EQ(c.crop->windowTitle(), QString("Cropping and Resizing - Frame: %1").arg(k.sliderAfter)) << k.what;
    }
    EXPECT_EQ(c.crop->frameSlider()->maximum(), p.LastFrame());
}

TEST(CropWindow, ZoomShowsTheChosenCornerOfTheCropInThatCorner)
{
    CropHarness c;
    gui_test::EngineFrames engine(gui_test::collectedFixture().video);
    const int frame = 17;
    c.crop->frameSlider()->setValue(frame);
    c.type(TCropForm::CropLeft, "3");
    c.type(TCropForm::CropTop, "5");
    c.type(TCropForm::CropRight, "7");
    c.type(TCropForm::CropBottom, "9");
    // The expected pixels come from a separate engine reading the same video, so the zoom is
    // checked against source pixels rather than against itself.
    const int w = engine.width(), h = engine.height(); // 160 x 120
    struct Case {
        const char* corner;
        int x, y; // where frame pixel (0, 0) lands in the 40 x 40 zoom
    };
    // Each corner puts the crop's matching corner at that corner of the zoom. Upper Left shows
    // frame (3, 5) at zoom (0, 0). Upper Right gives x = -113 for w = 160, so zoom column 39 shows
    // frame column 152, the last column kept after cropping 7.
    const Case cases[] = {{"Upper Left", -3, -5},
                          {"Upper Right", 40 - w + 7, -5},
                          {"Lower Left", -3, 40 - h + 9},
                          {"Lower Right", 40 - w + 7, 40 - h + 9}};
    for (const Case& k : cases) {
        c.crop->zoomCorner()->setCurrentText(k.corner);
        ASSERT_EQ(c.crop->zoomCorner()->currentText(), k.corner);
        const QImage zoom = c.crop->zoom()->pixmap().toImage().convertToFormat(QImage::Format_RGB32);
        // Each zoom pixel is a 3 x 3 block, so 40 x 40 frame pixels fill 120 x 120.
        ASSERT_EQ(zoom.size(), QSize(120, 120)) << "40 x 40 at scale 3";
        int differing = 0;
        for (int zy = 0; zy < 40; ++zy) {
            const int fy = zy - k.y;
            // Rows above or below the frame, like columns beside it, must show black.
            const QByteArray line = fy >= 0 && fy < h ? engine.line(frame, fy) : QByteArray();
            for (int zx = 0; zx < 40; ++zx) {
                const int fx = zx - k.x;
                QRgb expected = qRgb(0, 0, 0);
                if (!line.isEmpty() && fx >= 0 && fx < w) {
                    // Engine lines hold 4 bytes per pixel in blue, green, red, alpha order, so
                    // bytes 2, 1 and 0 give the RGB.
                    const auto* bgra = reinterpret_cast<const uchar*>(line.constData()) + fx * 4;
                    expected = qRgb(bgra[2], bgra[1], bgra[0]);
                }
                // Only the RGB bits are compared, so alpha is ignored, and all nine copies of each
                // pixel must match.
                for (int sy = 0; sy < 3; ++sy)
                    for (int sx = 0; sx < 3; ++sx)
                        differing += (zoom.pixel(zx * 3 + sx, zy * 3 + sy) & 0xFFFFFF) != (expected & 0xFFFFFF);
            }
        }
        EXPECT_EQ(differing, 0) << k.corner;
    }
}

TEST(CropWindow, TheRenderedScriptHasTheCroppedAndResizedSize)
{
    CropHarness c;
    Project& p = c.h.window().project();
    struct Case {
        const char* left;
        const char* right;
        const char* width;
        const char* height;
        bool anamorphic;
        int renderedWidth, renderedHeight;
    };
    // The anamorphic case keeps the cropped 144 x 120 with no resize, while the other two take the
    // typed resize.
    const Case cases[] = {{"8", "8", "128", "96", false, 128, 96},
                          {"8", "8", "0", "0", true, 144, 120},
                          {"0", "0", "160", "112", false, 160, 112}};
    for (const Case& k : cases) {
        c.type(TCropForm::CropLeft, k.left);
        c.type(TCropForm::CropRight, k.right);
        // Clicking toggles, so it is clicked only when the project's flag differs from the case.
        if (p.Anamorphic != k.anamorphic) c.crop->anamorphic()->click();
        // The resize edits are typed into only without anamorphic, which disables the width edit.
        if (!k.anamorphic) {
            c.type(TCropForm::ResizeWidth, k.width);
            c.type(TCropForm::ResizeHeight, k.height);
        }
        // The script as written beside the project, evaluated by the engine.
        TForm1& main = c.h.window();
        const PluginContext plugins{"", &FilterList(), main.environment()};
        // SaveAllOverrides works from the project's file name, so it is set to the copied project
        // first.
        p.ProjectFileName = c.projectPath;
        ASSERT_TRUE(SaveAllOverrides(p, plugins));
        const std::string script = FullScriptText(p, plugins);
        IAsifClipPtr clip;
        try {
            // The frame source's clip lock is held for loading and evaluation and is released at
            // the end of the try block.
            auto lock = main.frameSource().ClipLock();
            LoadFilters(script, "", *main.environment());
            main.environment()->CharArg(script);
            clip = main.environment()->InvokeWithClipResult("Eval");
        } catch (const std::exception& e) {
            // FAIL returns from the test, so the clip below is read only after a successful Eval.
            FAIL() << e.what() << "\n" << script;
        }
        const VideoInfo vi = clip->GetVideoInfo();
        EXPECT_EQ(vi.width, k.renderedWidth) << script;
        EXPECT_EQ(vi.height, k.renderedHeight) << script;
        // A positive frame count shows the script evaluated to a real clip, not just a size.
        ASSERT_GT(vi.num_frames, 0);
    }
}

} // namespace
