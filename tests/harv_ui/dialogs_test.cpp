// The plugin dialogs: controls set from the settings, read back into them,
// "Default", and the live previews against the engine's own output.
#include "harv_ui_support.h"

#include "common/frame_transfer.h"
#include "common/source_clip.h"
#include "harv/core/decimation_plugins.h"
#include "harv/ui/job_list_model.h"
#include "harv/ui/crop_form.h"
#include "harv/ui/cutter_form.h"
#include "harv/ui/plugin_dialogs.h"
#include "harv/ui/resize_form.h"
#include "harv/ui/telecide_form.h"
#include "harv/ui/tfm_form.h"

#include <QAbstractItemModelTester>
#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace harv_ui_test;

namespace {

// Keeps the environment together with the clip made in it. With bff, the clip is passed through
// AssumeBFF.
struct Source {
    TAsifScriptEnvironment env;
    IAsifClipPtr clip;
    explicit Source(bool bff = false)
    {
        clip = InvokeSourceFunction(env, "", TelecinedClip());
        if (bff) {
            env.ClipArg(clip);
            clip = env.InvokeWithClipResult("AssumeBFF");
        }
    }
};

// Frame n of `chain` applied to the telecined clip by the engine, from script text.
QImage engineFrame(const std::string& chain, int n)
{
    // Uses a fresh environment in which the variable src holds the telecined clip, so a chain such
    // as "src.AssumeBFF()" refers to it. Eval then runs the chain text, and frame n is copied into
    // an RGB32 image of the result's size.
    TAsifScriptEnvironment env;
    env.SetVar("src", AsifClipValue(InvokeSourceFunction(env, "", TelecinedClip())));
    env.CharArg(chain);
    IAsifClipPtr clip = env.InvokeWithClipResult("Eval");
    const VideoInfo vi = clip->GetVideoInfo();
    QImage image(vi.width, vi.height, QImage::Format_RGB32);
    CopyFrameToImage(*clip, n, {image.bits(), int(image.bytesPerLine()), vi.width, vi.height});
    return image;
}

// A yellow base colour marks an edit whose text will not be used as typed.
bool isYellow(QLineEdit* edit) { return edit->palette().color(QPalette::Base) == QColor(Qt::yellow); }

// Runs `act` on the first modal dialog of type Form that opens, then closes it.
template <class Form>
void whenShown(std::function<void(Form&)> act)
{
    // The dialog's modal loop blocks the caller, so this timer polls every 5 ms from inside that
    // loop. It must be armed before the call that opens the dialog.
    auto* timer = new QTimer;
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        // qobject_cast gives null when no modal widget is shown or it is of another type, so
        // polling goes on.
        if (auto* form = qobject_cast<Form*>(QApplication::activeModalWidget())) {
            // The timer is stopped before act runs, so a nested event loop inside act cannot run
            // act a second time. deleteLater frees the timer once control returns to the loop.
            timer->stop();
            timer->deleteLater();
            act(*form);
            // Accepting closes the dialog with an accepted result, so the caller reads the
            // settings back.
            form->accept();
        }
    });
    timer->start(5);
}

} // namespace

TEST(TelecideForm, ShowsTheDefaultsAndReadsTheEditsBackWithTheirFallbacks)
{
    Source s;
    vshared::ScriptedPrompt prompt;
    TTelecideForm form(TTelecideSettings{}, s.env, s.clip, prompt);
    // Waits for the first preview before the controls are checked.
    form.WaitForPicture();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Telecide Configuration"));
    EXPECT_EQ(form.OrderButtons->checkedId(), 1);
    EXPECT_EQ(form.GuideButtons->checkedId(), 0);
    EXPECT_EQ(form.BackButtons->checkedId(), 0);
    EXPECT_EQ(form.NTEdit->text(), QStringLiteral("10"));
    EXPECT_EQ(form.GThreshEdit->text(), QStringLiteral("10"));
    // Guide 0 leaves the guide threshold disabled, and back 0 does the same for its threshold
    // below.
    EXPECT_FALSE(form.GThreshEdit->isEnabled());
    EXPECT_EQ(form.VThreshEdit->text(), QStringLiteral("50"));
    EXPECT_EQ(form.DThreshEdit->text(), QStringLiteral("7"));
    EXPECT_EQ(form.BThreshEdit->text(), QStringLiteral("50"));
    EXPECT_FALSE(form.BThreshEdit->isEnabled());
    for (QCheckBox* box : {form.PostCheckbox, form.BlendCheckbox, form.ChromaCheckbox, form.ShowCheckbox})
        EXPECT_TRUE(box->isChecked());
    EXPECT_FALSE(form.MakeDefault->isChecked());
    EXPECT_NE(form.OrderGroup->toolTip().indexOf(QStringLiteral("as 1 (tff) but")), -1);

    // Enabling follows guide, back and post.
    form.GuideButtons->button(1)->click();
    EXPECT_TRUE(form.GThreshEdit->isEnabled());
    form.BackButtons->button(1)->click();
    EXPECT_TRUE(form.BThreshEdit->isEnabled());
    // Unchecking post disables blend and vthresh; the second click checks it again so vthresh can
    // be edited below.
    form.PostCheckbox->click();
    EXPECT_FALSE(form.BlendCheckbox->isEnabled());
    EXPECT_FALSE(form.VThreshEdit->isEnabled());
    form.PostCheckbox->click();

    // A cleared edit turns yellow and gives its fallback; values beyond their field are clamped.
    form.VThreshEdit->clear();
    EXPECT_TRUE(isYellow(form.VThreshEdit));
    form.NTEdit->setText(QStringLiteral("-3"));
    EXPECT_TRUE(isYellow(form.NTEdit));
    form.GThreshEdit->setText(QStringLiteral("150"));
    form.DThreshEdit->setText(QStringLiteral("12"));
    EXPECT_FALSE(isYellow(form.DThreshEdit));
    TTelecideSettings old;
    old.y0 = 4;
    // Fields the form does not set come from old, so y0 stays 4.
    const TTelecideSettings s2 = form.ReadBack(old);
    EXPECT_EQ(s2.vthresh, 35);
    EXPECT_EQ(s2.nt, 10);
    EXPECT_EQ(s2.gthresh, 100);
    EXPECT_EQ(s2.dthresh, 12);
    EXPECT_EQ(s2.guide, 1);
    EXPECT_EQ(s2.back, 1);
    EXPECT_EQ(s2.y0, 4);
    // The preview also runs with the fallback values without failing.
    form.WaitForPicture(); // the fallback previews too
}

TEST(TelecideForm, ThePreviewIsTheEnginesTelecideOfTheClip)
{
    Source s;
    vshared::ScriptedPrompt prompt;
    TTelecideForm form(TTelecideSettings{}, s.env, s.clip, prompt);
    form.WaitForPicture();
    // The preview has the clip's size, 160x120.
    EXPECT_EQ(form.Image->size(), QSize(160, 120));
    form.GuideButtons->button(1)->click();
    form.PostCheckbox->click();
    form.NTEdit->setText(QStringLiteral("5"));
    form.ShowCheckbox->click();
    form.SetCurrentFrame(7);
    form.WaitForPicture();
    const TTelecideSettings settings = form.ReadBack(TTelecideSettings{});
    // The expected frame is built by PreviewScript from the same read-back settings, so the
    // preview must equal the engine's output pixel for pixel.
    const QImage expected = engineFrame(TTelecideForm::PreviewScript("src", settings), 7);
    EXPECT_EQ(form.Image->Image(), expected);
    // The slider moves through the preview.
    QTest::keyClick(form.TrackBar, Qt::Key_Right);
    form.WaitForPicture();
    EXPECT_EQ(form.Image->Image(), engineFrame(TTelecideForm::PreviewScript("src", settings), 8));
    // "Goto" asks for the frame.
    prompt.answerText(std::string("3"));
    form.GotoButton->click();
    form.WaitForPicture();
    EXPECT_EQ(form.CurrentFrame(), 3);
    EXPECT_EQ(form.Image->Image(), engineFrame(TTelecideForm::PreviewScript("src", settings), 3));
}

TEST(TFMForm, ReadsTheGroupsBackAsTheirSettingsAndPreviewsLikeTheEngine)
{
    // With a bottom-field-first clip, the order tooltip shows the bff wording.
    Source s(true);
    vshared::ScriptedPrompt prompt;
    TTFMSettings start;
    start.SetD2V("/somewhere/old.d2v");
    TTFMForm form(start, s.env, s.clip, prompt);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("TFM Configuration"));
    EXPECT_NE(form.OrderGroup->toolTip().indexOf(QStringLiteral("as 0 (bff) but")), -1);
    EXPECT_EQ(form.FieldButtons->checkedId(), 1);
    EXPECT_EQ(form.PPButtons->checkedId(), 6);
    EXPECT_EQ(form.CThreshEdit->text(), QStringLiteral("9"));
    // Cancelling "Set d2v" empties the d2v.
    prompt.answerText(std::nullopt);
    form.SetD2VButton->click();
    // Button ids are not the setting values: field button 0 reads back -1, mode 1 reads back 2 and
    // micmatching 1 reads back 2. The text "abc" in mi is marked and falls back to 100.
    form.FieldButtons->button(0)->click();
    form.ModeButtons->button(1)->click();
    form.MicMatchingButtons->button(1)->click();
    form.PPButtons->button(0)->click();
    form.DisplayCheckbox->click();
    form.MIEdit->setText(QStringLiteral("abc"));
    EXPECT_TRUE(isYellow(form.MIEdit));
    const TTFMSettings s2 = form.ReadBack(start);
    EXPECT_EQ(s2.field, -1);
    EXPECT_EQ(s2.mode, 2);
    EXPECT_EQ(s2.micmatching, 2);
    EXPECT_EQ(s2.pp, 0);
    EXPECT_EQ(s2.mi, 100);
    EXPECT_EQ(s2.display, 0);
    EXPECT_EQ(s2.D2V(), "");
    form.SetCurrentFrame(11);
    form.WaitForPicture();
    // The source expression "src.AssumeBFF()" matches the bff Source.
    EXPECT_EQ(form.Image->Image(), engineFrame(TTFMForm::PreviewScript("src.AssumeBFF()", s2), 11));
}

TEST(TFMForm, AFailingPreviewIsToldInTheDialogAndRecovers)
{
    Source s;
    vshared::ScriptedPrompt prompt;
    TTFMForm form(TTFMSettings{}, s.env, s.clip, prompt);
    form.WaitForPicture();
    // With blockx 7 the preview fails, and WaitForPicture rethrows that failure as
    // EHarvPluginException. The error label is shown and names blockx.
    form.BlockXEdit->setText(QStringLiteral("7"));
    EXPECT_THROW(form.WaitForPicture(), EHarvPluginException);
    EXPECT_TRUE(form.findChild<QLabel*>(QStringLiteral("PreviewError"))->isVisibleTo(&form));
    EXPECT_NE(form.PreviewError().indexOf(QStringLiteral("blockx")), -1);
    // A working value clears the error with the next picture.
    form.BlockXEdit->setText(QStringLiteral("8"));
    form.WaitForPicture();
    EXPECT_TRUE(form.PreviewError().isEmpty());
}

TEST(PluginDialogs, ConfigureFromTheMainWindowStoresTheSettingsAndTheDefault)
{
    Folder folder;
    Collector c(folder);
    c.Form->AddFiles({QString::fromStdString(folder.Video("a.mkv"))});
    THarvTask& task = c.Form->TaskList().GetItem(0);
    // Crop before TFM: the TFM dialog gets the cropped clip.
    task.GetItem(1).SetSelected(true);
    // Item 1 is cast to TCrop and item 3 to TTFM; the indices follow the task's filter order.
    static_cast<TCrop&>(task.GetItem(1)).Left = 8;
    task.GetItem(3).SetSelected(true);
    c.Form->UpdateSelectedJob();
    // Makes the TFM row current, so Configure applies to it.
    c.Form->MetricFilterList->setCurrentIndex(c.Form->FilterModel().index(3));
    ASSERT_TRUE(c.Form->ConfigureAction->isEnabled());
    QSize shown;
    // Armed before the key press, because the dialog opens modally inside that press.
    whenShown<TTFMForm>([&](TTFMForm& form) {
        shown = form.Image->Image().size();
        form.CThreshEdit->setText(QStringLiteral("12"));
        form.MakeDefault->setChecked(true);
    });
    // The C shortcut needs the main window active, which Collector waits for.
    QTest::keyClick(c.Form->JobList, Qt::Key_C);
    // The 8-pixel left crop applied first gives 160 - 8 = 152 by 120.
    EXPECT_EQ(shown, QSize(152, 120));
    const auto& tfm = static_cast<TTFM&>(task.GetItem(3));
    EXPECT_EQ(tfm.Settings.cthresh, 12);
    // Checking MakeDefault stores the dialog's settings text under DEFAULTS/TFM.
    EXPECT_EQ(c.Form->Ini().readString("DEFAULTS", "TFM", ""), tfm.GetSettings());
    // A new job takes the default.
    c.Form->AddFiles({QString::fromStdString(folder.Video("b.mkv"))});
    TTFM fresh(c.Form->Ini().readString("DEFAULTS", "TFM", ""), true);
    EXPECT_EQ(fresh.Settings.cthresh, 12);

    // Without "Default" nothing is stored as default; Resize needs no video.
    THarvTask& second = c.Form->TaskList().GetItem(1);
    second.GetItem(8).SetSelected(true);
    whenShown<TResizeForm>([](TResizeForm& form) {
        form.WidthEdit->setText(QStringLiteral("640"));
        form.ResizerButtons->button(5)->click();
    });
    // Configure is called on the task directly, without the main window's action.
    second.Configure(8);
    EXPECT_EQ(second.GetItem(8).GetSettings(), "640,480,Spline36");
    // MakeDefault was left unchecked, so no Resize default is written.
    EXPECT_EQ(c.Form->Ini().readString("DEFAULTS", "Resize", ""), "");
    EXPECT_TRUE(c.Prompt.errors().empty());
}

TEST(PluginDialogs, APreviewThatFailsFromTheStartLeavesTheSettingsAndIsTold)
{
    Folder folder;
    Collector c(folder);
    c.Form->AddFiles({QString::fromStdString(folder.Video("a.mkv"))});
    THarvTask& task = c.Form->TaskList().GetItem(0);
    auto& tfm = static_cast<TTFM&>(task.GetItem(3));
    tfm.SetSelected(true);
    // A blockx of 7 makes the dialog's very first preview fail.
    tfm.Settings.blockx = 7;
    const std::string before = tfm.GetSettings();
    c.Form->UpdateSelectedJob();
    c.Form->MetricFilterList->setCurrentIndex(c.Form->FilterModel().index(3));
    c.Form->ConfigureAction->trigger();
    // The failed dialog changes nothing, and its error reaches the main window's prompt once.
    EXPECT_EQ(tfm.GetSettings(), before);
    ASSERT_EQ(c.Prompt.errors().size(), 1u);
    EXPECT_NE(c.Prompt.errors()[0].find("blockx"), std::string::npos);
}

TEST(CropForm, ShowsTheMarginsAndReadsThemBack)
{
    Source s;
    vshared::ScriptedPrompt prompt;
    TCrop crop("8,6,0,0", true);
    // The settings are read in the order left, right, top, bottom, so Edit2 is left, Edit4 is
    // right and Edit3 is top.
    TCropForm form(crop, s.env, s.clip, prompt);
    form.WaitForPicture();
    EXPECT_EQ(form.Edit2->value(), 8);
    EXPECT_EQ(form.Edit4->value(), 6);
    EXPECT_EQ(form.Edit2->singleStep(), 2);
    EXPECT_EQ(form.Edit3->singleStep(), 4);
    form.Edit3->setValue(4);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Crop - Frame: 0"));
    // Red borders are painted over the picture, which stays as it was.
    const QImage drawn = form.Image->grab().toImage();
    EXPECT_EQ(QColor(drawn.pixel(3, 60)), QColor(Qt::red));
    EXPECT_EQ(QColor(drawn.pixel(80, 2)), QColor(Qt::red));
    EXPECT_NE(QColor(drawn.pixel(80, 60)), QColor(Qt::red));
    EXPECT_EQ(form.Image->Image(), engineFrame("src.ConvertToRGB32()", 0));
    // The zoom shows the upper left corner of the cropped frame.
    EXPECT_EQ(form.ZoomImage->Image().pixel(0, 0), form.Image->Image().pixel(8, 4));
    form.ZoomCorner->button(3)->click();
    // Corner 3 puts the zoom's last pixel at the last column before the right margin, 160 - 6 - 1
    // = 153, and on the last row, 119.
    EXPECT_EQ(form.ZoomImage->Image().pixel(39, 39), form.Image->Image().pixel(160 - 6 - 1, 119));
    form.ReadBack(crop);
    EXPECT_EQ(crop.GetSettings(), "8,6,4,0");
}

// On 4:2:0 video a margin must be even: an odd one is marked where it is
// typed and the dialog cannot be accepted with it; 4:2:2 needs even sides only.
TEST(CropForm, OddMarginsAreMarkedAtEntryWhereTheColourFormatRefusesThem)
{
    struct Case {
        const char* format;
        bool oddTopAllowed;
    };
    // The format "" keeps the 4:2:0 source. YUY2 allows an odd top but not an odd left. RGB32
    // allows both.
    for (const Case& c : {Case{"", false}, Case{"ConvertToYUY2", true}, Case{"ConvertToRGB32", true}}) {
        SCOPED_TRACE(c.format);
        Source s;
        IAsifClipPtr clip = s.clip;
        // An empty format name skips the conversion.
        if (*c.format) {
            s.env.ClipArg(clip);
            clip = s.env.InvokeWithClipResult(c.format);
        }
        const bool rgb = std::string(c.format) == "ConvertToRGB32";
        vshared::ScriptedPrompt prompt;
        TCrop crop("0,0,0,0", true);
        TCropForm form(crop, s.env, clip, prompt);
        form.WaitForPicture();
        EXPECT_TRUE(form.OKButton->isEnabled());
        form.Edit2->setValue(3);
        EXPECT_EQ(form.Edit2->property("invalid").toBool(), !rgb);
        EXPECT_EQ(form.OKButton->isEnabled(), rgb);
        form.Edit2->setValue(4);
        EXPECT_FALSE(form.Edit2->property("invalid").toBool());
        EXPECT_TRUE(form.OKButton->isEnabled());
        form.Edit3->setValue(5);
        EXPECT_EQ(form.Edit3->property("invalid").toBool(), !c.oddTopAllowed);
        EXPECT_EQ(form.OKButton->isEnabled(), c.oddTopAllowed);
        form.Edit3->setValue(6);
        // Nothing may be left of the picture.
        form.Edit4->setValue(156);
        EXPECT_TRUE(form.Edit4->property("invalid").toBool());
        EXPECT_FALSE(form.OKButton->isEnabled());
        form.Edit4->setValue(2);
        EXPECT_TRUE(form.OKButton->isEnabled());
    }
}

TEST(CutterForm, PreparesCutsOverTheSliderAndKeepsThemAscending)
{
    Source s;
    vshared::ScriptedPrompt prompt;
    TCutter cutter("10,12", true);
    TCutterForm form(cutter, s.env, s.clip, prompt);
    form.show();
    // The fatal tester aborts on any inconsistent model signal while cuts are added and removed.
    QAbstractItemModelTester tester(&form.CutModel(), QAbstractItemModelTester::FailureReportingMode::Fatal);
    form.WaitForPicture();
    auto select = [&](int start, int end) {
        form.SetCurrentFrame(start);
        form.CutStartButton->click();
        form.SetCurrentFrame(end);
        form.CutEndButton->click();
    };
    select(20, 25);
    EXPECT_EQ(form.CutStartEdit->text(), QStringLiteral("20"));
    form.AddCutButton->click();
    // The overlapping cut is not added: the result still holds only 10,12 in the middle. Cuts are
    // listed in ascending order whatever order they were added in.
    select(11, 14); // overlaps 10,12
    form.AddCutButton->click();
    select(3, 5);
    form.AddCutButton->click();
    EXPECT_EQ(cutter.GetSettings(), "3,5,10,12,20,25");
    EXPECT_EQ(form.CutListBox->model()->index(0, 0).data().toString(), QStringLiteral("3,5"));
    // The end moved before the start pulls the start with it.
    form.SetCurrentFrame(2);
    form.CutEndButton->click();
    EXPECT_EQ(form.SelectionStart(), 2);
    // No cut may start on frame 1.
    form.SetCurrentFrame(1);
    form.CutStartButton->click();
    ASSERT_EQ(prompt.errors().size(), 1u);
    EXPECT_EQ(prompt.errors()[0], "Cuts may not start on frame 1");
    // Deleting the selected cuts; a double click goes to a cut's start.
    form.CutListBox->selectionModel()->select(form.CutModel().index(0), QItemSelectionModel::Select);
    form.CutListBox->selectionModel()->select(form.CutModel().index(2), QItemSelectionModel::Select);
    form.DeleteCutButton->click();
    EXPECT_EQ(cutter.GetSettings(), "10,12");
    const QPoint cut = form.CutListBox->visualRect(form.CutModel().index(0)).center();
    // The single click selects the row before the double click acts on it.
    QTest::mouseClick(form.CutListBox->viewport(), Qt::LeftButton, {}, cut);
    QTest::mouseDClick(form.CutListBox->viewport(), Qt::LeftButton, {}, cut);
    EXPECT_EQ(form.CurrentFrame(), 10);
    // From 10, adding 50 would pass the last of the 30 frames, so the frame stops at 29.
    form.Plus50FramesButton->click();
    EXPECT_EQ(form.CurrentFrame(), 29);
}

TEST(ResizeForm, ChoosesTheResizerByNameAndKeepsBadNumbersOut)
{
    TResize resize("1280,720,", true);
    TResizeForm form(resize);
    // An empty resizer name selects Bicubic.
    EXPECT_EQ(form.ResizerButtons->checkedButton()->text(), QStringLiteral("Bicubic"));
    form.HeightEdit->setText(QStringLiteral("tall"));
    // The non-numeric height is ignored, and 720 is kept.
    form.ReadBack(resize);
    EXPECT_EQ(resize.GetSettings(), "1280,720,Bicubic");
    TResize other("720,480,spline16", true);
    TResizeForm second(other);
    // "spline16" selects the button labelled Spline16, despite the different case.
    EXPECT_EQ(second.ResizerButtons->checkedButton()->text(), QStringLiteral("Spline16"));
}

TEST(SCXvidForm, ADoubleClickChoosesTheLogCopyAndDefaultIsReturned)
{
    vshared::ScriptedPrompt prompt;
    // Registers the dialogs with this prompt, so the Configure call below opens TSCXvidForm and
    // its file request is answered here.
    RegisterPluginDialogs(prompt);
    TSCXvid scxvid("", true);
    TAsifScriptEnvironment env;
    std::string newDefault;
    prompt.answerText(std::string("/tmp/scenes.txt"));
    whenShown<TSCXvidForm>([](TSCXvidForm& form) {
        QTest::mouseDClick(form.LogEdit, Qt::LeftButton);
        form.MakeDefault->setChecked(true);
    });
    // Configure gets no clip, and newDefault receives the log path because MakeDefault was
    // checked.
    scxvid.Configure(env, nullptr, newDefault);
    EXPECT_EQ(scxvid.LogCopyPath(), "/tmp/scenes.txt");
    EXPECT_EQ(newDefault, "/tmp/scenes.txt");
    // The double click asked for a file with this filter string.
    EXPECT_EQ(prompt.records().at(0).text, "SCXvid log (*.txt)|*.txt");
}
