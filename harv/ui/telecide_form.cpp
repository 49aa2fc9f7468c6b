/*
 * Edits TTelecideSettings in a video dialog that previews the job's clip through Telecide with the
 * current control values. The constructor loads the controls from the settings, lays them out
 * beside the picture and connects every control to RefreshVideo, so the preview follows each
 * change. ReadBack turns the controls back into settings on top of the stored FSettings.
 * RefreshVideo gives TVideoDialog a builder that replays those arguments on the script
 * environment. PreviewScript writes the same call as text, so its argument list must stay in step
 * with RefreshVideo.
 */
#include "harv/ui/telecide_form.h"
#include "harv/ui/dialog_parts.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// An edit's value for the preview and for storing: its fallback when it is
// not an integer of 0 or more, clamped to the field's range.
int editValue(QLineEdit* edit, int fallback, int maximum)
{
    // Example: "300" in a field with maximum 255 yields 255; a failed read yields the fallback
    // even if ReadCount changed value.
    int value = fallback;
    if (!ReadCount(edit, value)) value = fallback;
    return std::min(value, maximum);
}

} // namespace

TTelecideForm::TTelecideForm(const TTelecideSettings& settings, IAsifScriptEnvironment& env, IAsifClipPtr video,
                             vshared::UserPrompt& prompt, QWidget* parent)
    : TVideoDialog(env, std::move(video), prompt, parent), FSettings(settings)
{
    setObjectName(QStringLiteral("TelecideForm"));
    setWindowTitle(QStringLiteral("Telecide Configuration"));

    OrderGroup = RadioGroup(this, "OrderGroup", "&Order", {"0", "1"}, 1, OrderButtons);
    GuideGroup = RadioGroup(this, "GuideGroup", "&Guide", {"0", "1", "2", "3"}, 2, GuideButtons);
    BackGroup = RadioGroup(this, "BackGroup", "&Back", {"0", "1", "2"}, 1, BackButtons);
    NTEdit = LabelledEdit(this, "NTEdit", "nt");
    GThreshEdit = LabelledEdit(this, "GThreshEdit", "gthr");
    VThreshEdit = LabelledEdit(this, "VThreshEdit", "vthresh");
    DThreshEdit = LabelledEdit(this, "DThreshEdit", "dthresh");
    BThreshEdit = LabelledEdit(this, "BThreshEdit", "bthresh");
    PostCheckbox = CheckBox(this, "PostCheckbox", "&PostProcess");
    BlendCheckbox = CheckBox(this, "BlendCheckbox", "&Blend");
    ChromaCheckbox = CheckBox(this, "ChromaCheckbox", "&Chroma");
    ShowCheckbox = CheckBox(this, "ShowCheckbox", "S&how");
    MakeDefault = CheckBox(this, "MakeDefault", "Default");
    OkButton = new QPushButton(QStringLiteral("&OK"), this);
    OkButton->setObjectName(QStringLiteral("OkButton"));
    OkButton->setDefault(true);
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);

    // The controls from the settings.
    OrderButtons->button(std::min<int>(settings.order, 1))->setChecked(true);
    // std::min keeps an out-of-range stored value on the last button, e.g. guide 7 checks button
    // 3; ReadBack uses the checked id as the value, so ids and values are the same.
    GuideButtons->button(std::min<int>(settings.guide, 3))->setChecked(true);
    BackButtons->button(std::min<int>(settings.back, 2))->setChecked(true);
    NTEdit->setText(QString::number(settings.nt));
    GThreshEdit->setText(QString::number(settings.gthresh));
    VThreshEdit->setText(QString::number(settings.vthresh));
    DThreshEdit->setText(QString::number(settings.dthresh));
    BThreshEdit->setText(QString::number(settings.bthresh));
    PostCheckbox->setChecked(settings.post != 0);
    BlendCheckbox->setChecked(settings.blend != 0);
    ChromaCheckbox->setChecked(settings.chroma != 0);
    ShowCheckbox->setChecked(settings.show != 0);
    // The tooltip is derived from the clip information held by TVideoDialog.
    OrderGroup->setToolTip(OrderHint(FOriginalInfo));
    // The picture takes the clip's size, at least 1x1 so that an empty clip still gives a valid
    // size.
    Image->setFixedSize(std::max(1, FOriginalInfo.width), std::max(1, FOriginalInfo.height));
    // Called once here so the enabled states match the loaded settings, because the connections
    // below react only to later clicks.
    updateEnabling();

    auto* controls = new QGridLayout;
    controls->addWidget(OrderGroup, 0, 0);
    controls->addWidget(BackGroup, 0, 1);
    controls->addWidget(GuideGroup, 1, 0, 1, 2);
    int row = 2;
    for (QLineEdit* edit : {NTEdit, GThreshEdit, VThreshEdit, DThreshEdit, BThreshEdit})
        controls->addLayout(EditWithLabel(edit), row++, 0, 1, 2);
    for (QCheckBox* box : {PostCheckbox, BlendCheckbox, ChromaCheckbox, ShowCheckbox})
        controls->addWidget(box, row++, 0, 1, 2);
    controls->setRowStretch(row++, 1);
    controls->addWidget(MakeDefault, row++, 0, 1, 2);
    LayOutVideoDialog(this, controls, OkButton);

    // idClicked fires only on user clicks, not on the setChecked calls above, so loading the
    // controls triggers no refresh.
    for (QButtonGroup* group : {OrderButtons, GuideButtons, BackButtons})
        connect(group, &QButtonGroup::idClicked, this, [this] {
            updateEnabling();
            RefreshVideo();
        });
    for (QCheckBox* box : {PostCheckbox, BlendCheckbox, ChromaCheckbox, ShowCheckbox})
        connect(box, &QCheckBox::clicked, this, [this] {
            updateEnabling();
            RefreshVideo();
        });
    for (QLineEdit* edit : {NTEdit, GThreshEdit, VThreshEdit, DThreshEdit, BThreshEdit})
        connect(edit, &QLineEdit::textChanged, this, [this] { RefreshVideo(); });
    // A single refresh after all the wiring shows the preview for the loaded settings.
    RefreshVideo();
}

void TTelecideForm::updateEnabling()
{
    // gthresh can be edited only with guide 1 checked, bthresh only with back 1, and blend and
    // vthresh only while PostProcess is ticked.
    GThreshEdit->setEnabled(GuideButtons->checkedId() == 1);
    BThreshEdit->setEnabled(BackButtons->checkedId() == 1);
    BlendCheckbox->setEnabled(PostCheckbox->isChecked());
    VThreshEdit->setEnabled(PostCheckbox->isChecked());
}

TTelecideSettings TTelecideForm::ReadBack(const TTelecideSettings& old) const
{
    TTelecideSettings s = old;
    // std::max turns checkedId's -1, for a group with nothing checked, into 0.
    s.order = uint8_t(std::max(0, OrderButtons->checkedId()));
    s.guide = uint8_t(std::max(0, GuideButtons->checkedId()));
    s.back = uint8_t(std::max(0, BackButtons->checkedId()));
    // nt is capped only at INT32_MAX; the other thresholds are clamped to fit their uint8_t
    // fields, and gthresh stops at 100.
    s.nt = editValue(NTEdit, 10, INT32_MAX);
    s.gthresh = uint8_t(editValue(GThreshEdit, 10, 100));
    s.vthresh = uint8_t(editValue(VThreshEdit, 35, 255));
    s.dthresh = uint8_t(editValue(DThreshEdit, 7, 255));
    s.bthresh = uint8_t(editValue(BThreshEdit, 50, 255));
    s.post = PostCheckbox->isChecked();
    s.blend = BlendCheckbox->isChecked();
    s.chroma = ChromaCheckbox->isChecked();
    s.show = ShowCheckbox->isChecked();
    return s;
}

std::string TTelecideForm::PreviewScript(const std::string& source, const TTelecideSettings& s)
{
    // Must match RefreshVideo argument for argument: order 1 picks AssumeTFF, and post is written
    // as 2 or 0.
    auto b = [](bool v) { return std::string(v ? "true" : "false"); };
    auto i = [](int v) { return std::to_string(v); };
    return source + "." + (s.order ? "AssumeTFF()" : "AssumeBFF()") + ".Telecide(debug=false, blend=" + b(s.blend) +
           ", show=" + b(s.show) + ", guide=" + i(s.guide) + ", back=" + i(s.back) + ", nt=" + i(s.nt) +
           ", gthresh=" + i(s.gthresh) + ", vthresh=" + i(s.vthresh) + ", bthresh=" + i(s.bthresh) +
           ", post=" + (s.post ? "2" : "0") + ", dthresh=" + i(s.dthresh) + ", chroma=" + b(s.chroma) +
           ", y0=0, y1=0, ovr=\"\").ConvertToRGB32()";
}

void TTelecideForm::RefreshVideo()
{
    // Reads the controls over FSettings, so fields the dialog lacks always come from the settings
    // it opened with.
    const TTelecideSettings s = ReadBack(FSettings);
    // The builder captures the environment pointer, the clip and a copy of the settings, so it
    // reads no dialog state when it runs.
    IAsifScriptEnvironment* env = &FEnv;
    IAsifClipPtr original = FOriginalVideo;
    TVideoDialog::RefreshVideo([env, original, s]() -> IAsifClipPtr {
        // Arguments build up on env before each Invoke; the clip returned by AssumeTFF or
        // AssumeBFF becomes Telecide's clip argument.
        env->ClipArg(original);
        IAsifClipPtr ordered = env->InvokeWithClipResult(s.order ? "AssumeTFF" : "AssumeBFF");
        env->ClipArg(ordered);
        env->BoolArg(false, "debug");
        env->BoolArg(s.blend != 0, "blend");
        env->BoolArg(s.show != 0, "show");
        env->IntArg(s.guide, "guide");
        env->IntArg(s.back, "back");
        env->IntArg(s.nt, "nt");
        env->IntArg(s.gthresh, "gthresh");
        env->IntArg(s.vthresh, "vthresh");
        env->IntArg(s.bthresh, "bthresh");
        env->IntArg(s.post ? 2 : 0, "post");
        env->IntArg(s.dthresh, "dthresh");
        env->BoolArg(s.chroma != 0, "chroma");
        env->IntArg(0, "y0");
        env->IntArg(0, "y1");
        env->CharArg("", "ovr");
        // Converted to cached RGB32 for display, matching the ConvertToRGB32 that ends
        // PreviewScript.
        return ToCachedRGB32(*env, env->InvokeWithClipResult("Telecide"));
    });
}
