// The Crop and Resize dialog: its figures, its edits and the script lines
// its values lead to.
#include "gui_fixture.h"
#include "velto/core/crop_figures.h"
#include "velto/core/project_file.h"
#include "velto/core/script_generator.h"
#include "velto/ui/crop/crop_window.h"
#include "velto/ui/field_marks.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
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
    if (const char* dir = std::getenv("VELTO_UI_SCREENSHOTS"))
        window->grab().save(QString::fromLocal8Bit(dir) + "/" + name + ".png");
}

TEST(CropFigures, AspectForEachPixelAspectChoice)
{
    struct Case {
        PixelAspect choice;
        bool mplayer;
        const char* error;   // resize 640 x 480
        const char* display; // anamorphic
    };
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
    h.prompt().answerNo();
    h.open(projectPath);
    Project& p = h.window().project();
    ASSERT_TRUE(p.FFileOpen);
    crop->Open();
    ASSERT_TRUE(crop->isVisible());
    EXPECT_EQ(crop->figures().frameWidth, 160);
    EXPECT_EQ(crop->windowTitle(), QString("Cropping and Resizing - Frame: %1").arg(p.CurrentFrame));

    const auto type = [&](TCropForm::Value value, const char* text) {
        crop->edit(value)->selectAll();
        crop->edit(value)->insert(text);
    };
    type(TCropForm::CropLeft, "3");
    EXPECT_EQ(crop->cropField()->text(), "Crop(3,0,0,0)");
    EXPECT_TRUE(fieldMarked(crop->cropField()));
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
    type(TCropForm::ResizeWidth, "700");
    EXPECT_TRUE(fieldMarked(crop->edit(TCropForm::ResizeWidth)));
    EXPECT_EQ(p.ResizeWidth, 700);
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
    crop->pixelAspect()->setCurrentIndex(1);
    EXPECT_EQ(crop->aspectLabel()->text(), "Aspect ratio error");
    EXPECT_EQ(crop->aspectField()->text(), "0.83%");
    crop->anamorphic()->click();
    EXPECT_EQ(crop->aspectLabel()->text(), "Display size");
    EXPECT_EQ(crop->aspectField()->text(), "144x132");
    EXPECT_FALSE(crop->edit(TCropForm::ResizeWidth)->isEnabled());
    EXPECT_FALSE(p.Resize);
    crop->anamorphic()->click();
    EXPECT_TRUE(p.Resize);
    crop->showResized()->click();
    EXPECT_EQ(crop->picture()->pixmap().size(), QSize(132, 120));
    crop->showResized()->click();
    EXPECT_EQ(crop->picture()->pixmap().size(), QSize(160, 120));
    screenshot(crop, "crop");
    EXPECT_EQ(crop->picture()->pixmap().toImage().pixelColor(2, 60), QColor(Qt::red)) << "cropped margin";

    const std::string script = FullScriptText(p, PluginContext{"/p/", &FilterList(), h.window().environment()});
    EXPECT_NE(script.find("Crop(8,0,-8,0)"), std::string::npos) << script;
    EXPECT_NE(script.find("Resize(132,120"), std::string::npos) << script;
    SaveProject(p, projectPath);
    const std::string saved = gui_test::readFile(projectPath);
    for (const char* line : {"X1=8\r\n", "X2=8\r\n", "XRES=132\r\n", "YRES=120\r\n"})
        EXPECT_NE(saved.find(line), std::string::npos) << line;
}

} // namespace
