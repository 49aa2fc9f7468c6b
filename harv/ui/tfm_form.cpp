/*
 * Edits TTFMSettings in a video dialog with a live TFM preview, plus a d2v file chosen through the
 * prompt. The constructor maps the stored settings onto radio buttons, edits and check boxes, then
 * connects every control to RefreshVideo. ReadBack turns the controls back into settings over
 * FSettings, keeping a stored mode or micmatching value when its button still matches it.
 * RefreshVideo and PreviewScript express the same TFM call, one through the script environment and
 * one as text. FD2V holds the d2v path that the button, the label and ReadBack share.
 */
#include "harv/ui/tfm_form.h"
#include "harv/ui/dialog_parts.h"

#include "common/ini.h"

#include <QButtonGroup>
#include <QFileInfo>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace {

// An edit's integer, or its fallback (the edit turns yellow).
int editValue(QLineEdit* edit, int fallback)
{
    // Any integer is accepted, negatives included, with no range clamp; MarkValid runs on every
    // read, so each preview refresh updates the marks.
    const auto number = vshared::parseInteger(edit->text().trimmed().toStdString());
    MarkValid(edit, number.has_value());
    return number ? *number : fallback;
}

} // namespace

TTFMForm::TTFMForm(const TTFMSettings& settings, IAsifScriptEnvironment& env, IAsifClipPtr video,
                   vshared::UserPrompt& prompt, QWidget* parent)
    : TVideoDialog(env, std::move(video), prompt, parent), FSettings(settings), FD2V(QString::fromStdString(settings.D2V()))
{
    setObjectName(QStringLiteral("TFMForm"));
    setWindowTitle(QStringLiteral("TFM Configuration"));

    OrderGroup = RadioGroup(this, "OrderGroup", "Order", {"0", "1"}, 1, OrderButtons);
    // Mode and MicM show 0 and 2 as captions, but the code uses the button index 0 or 1 and
    // doubles it in ReadBack.
    ModeGroup = RadioGroup(this, "ModeGroup", "Mode", {"0", "2"}, 1, ModeButtons);
    PPGroup = RadioGroup(this, "PPGroup", "PP", {"0", "1", "2", "3", "4", "5", "6", "7"}, 2, PPButtons);
    // Auto, B and T stand for field -1, 0 and 1, because ReadBack subtracts 1 from the id.
    FieldGroup = RadioGroup(this, "FieldGroup", "Field", {"Auto", "B", "T"}, 1, FieldButtons);
    SlowGroup = RadioGroup(this, "SlowGroup", "Slow", {"0", "1", "2"}, 1, SlowButtons);
    MicMatchingGroup = RadioGroup(this, "MicMatchingGroup", "MicM", {"0", "2"}, 1, MicMatchingButtons);
    CThreshEdit = LabelledEdit(this, "CThreshEdit", "cthresh");
    MIEdit = LabelledEdit(this, "MIEdit", "MI");
    BlockXEdit = LabelledEdit(this, "BlockXEdit", "blockx");
    BlockYEdit = LabelledEdit(this, "BlockYEdit", "blocky");
    MThreshEdit = LabelledEdit(this, "MThreshEdit", "mthresh");
    ChromaCheckbox = CheckBox(this, "ChromaCheckbox", "chroma");
    MChromaCheckbox = CheckBox(this, "MChromaCheckbox", "mChroma");
    DisplayCheckbox = CheckBox(this, "DisplayCheckbox", "display");
    MakeDefault = CheckBox(this, "MakeDefault", "Default");
    SetD2VButton = new QPushButton(QStringLiteral("&Set d2v"), this);
    SetD2VButton->setObjectName(QStringLiteral("SetD2VButton"));
    // Not auto-default, so Enter in an edit triggers OK rather than the file question.
    SetD2VButton->setAutoDefault(false);
    D2VLabel = new QLabel(this);
    D2VLabel->setObjectName(QStringLiteral("D2VLabel"));
    D2VLabel->setMaximumWidth(200);
    OkButton = new QPushButton(QStringLiteral("&OK"), this);
    OkButton->setObjectName(QStringLiteral("OkButton"));
    OkButton->setDefault(true);
    connect(OkButton, &QPushButton::clicked, this, &QDialog::accept);

    OrderButtons->button(std::min<int>(settings.order, 1))->setChecked(true);
    // Any mode of 2 or more selects the second button, so mode 1 shows as 0 and mode 3 as 2.
    ModeButtons->button(settings.mode >= 2 ? 1 : 0)->setChecked(true);
    PPButtons->button(std::min<int>(settings.pp, 7))->setChecked(true);
    // field -1 checks Auto, 0 checks B and 1 checks T; other values are clamped to the ends.
    FieldButtons->button(std::clamp<int>(settings.field + 1, 0, 2))->setChecked(true);
    SlowButtons->button(std::min<int>(settings.slow, 2))->setChecked(true);
    // Mapped like mode: 2 or more checks the second button.
    MicMatchingButtons->button(settings.micmatching >= 2 ? 1 : 0)->setChecked(true);
    CThreshEdit->setText(QString::number(settings.cthresh));
    MIEdit->setText(QString::number(settings.mi));
    BlockXEdit->setText(QString::number(settings.blockx));
    BlockYEdit->setText(QString::number(settings.blocky));
    MThreshEdit->setText(QString::number(settings.mthresh));
    ChromaCheckbox->setChecked(settings.chroma != 0);
    MChromaCheckbox->setChecked(settings.mchroma != 0);
    DisplayCheckbox->setChecked(settings.display != 0);
    // The label shows only the file name, and the tooltip below gives the full path.
    D2VLabel->setText(FD2V.isEmpty() ? QStringLiteral("(no d2v)") : QFileInfo(FD2V).fileName());
    D2VLabel->setToolTip(FD2V);
    OrderGroup->setToolTip(OrderHint(FOriginalInfo));
    Image->setFixedSize(std::max(1, FOriginalInfo.width), std::max(1, FOriginalInfo.height));

    auto* controls = new QGridLayout;
    controls->addWidget(OrderGroup, 0, 0);
    controls->addWidget(ModeGroup, 0, 1);
    controls->addWidget(FieldGroup, 1, 0);
    controls->addWidget(SlowGroup, 1, 1);
    controls->addWidget(PPGroup, 2, 0);
    controls->addWidget(MicMatchingGroup, 2, 1, Qt::AlignTop);
    int row = 3;
    controls->addLayout(EditWithLabel(CThreshEdit), row, 0);
    controls->addLayout(EditWithLabel(MIEdit), row++, 1);
    controls->addLayout(EditWithLabel(BlockXEdit), row, 0);
    controls->addLayout(EditWithLabel(BlockYEdit), row++, 1);
    controls->addLayout(EditWithLabel(MThreshEdit), row++, 0);
    controls->addWidget(ChromaCheckbox, row, 0);
    controls->addWidget(MChromaCheckbox, row++, 1);
    controls->addWidget(DisplayCheckbox, row++, 0);
    controls->addWidget(SetD2VButton, row, 0);
    controls->addWidget(D2VLabel, row++, 1);
    controls->setRowStretch(row++, 1);
    controls->addWidget(MakeDefault, row++, 0);
    LayOutVideoDialog(this, controls, OkButton);

    for (QButtonGroup* group : {OrderButtons, ModeButtons, PPButtons, FieldButtons, SlowButtons, MicMatchingButtons})
        connect(group, &QButtonGroup::idClicked, this, [this] { RefreshVideo(); });
    for (QLineEdit* edit : {CThreshEdit, MIEdit, BlockXEdit, BlockYEdit, MThreshEdit})
        connect(edit, &QLineEdit::textChanged, this, [this] { RefreshVideo(); });
    for (QCheckBox* box : {ChromaCheckbox, MChromaCheckbox, DisplayCheckbox})
        connect(box, &QCheckBox::clicked, this, [this] { RefreshVideo(); });
    connect(SetD2VButton, &QPushButton::clicked, this, &TTFMForm::SetD2VButtonClick);
    // The first refresh shows the loaded settings and also runs editValue's validity marks once.
    RefreshVideo();
}

TTFMSettings TTFMForm::ReadBack(const TTFMSettings& old) const
{
    TTFMSettings s = old;
    s.order = uint8_t(std::max(0, OrderButtons->checkedId()));
    const int mode = ModeButtons->checkedId();
    // Keeps the stored mode while its button still matches, so a mode like 3 survives the dialog;
    // old 3 with button 1 stays 3, while switching to button 0 gives 0.
    s.mode = mode == (old.mode >= 2 ? 1 : 0) ? old.mode : uint8_t(mode * 2);
    s.pp = uint8_t(std::max(0, PPButtons->checkedId()));
    // Button ids 0, 1 and 2 become field -1, 0 and 1.
    s.field = int8_t(FieldButtons->checkedId() - 1);
    s.slow = uint8_t(std::max(0, SlowButtons->checkedId()));
    const int mic = MicMatchingButtons->checkedId();
    // Same rule as mode: an unchanged button keeps the stored micmatching, and a changed one gives
    // 0 or 2.
    s.micmatching = mic == (old.micmatching >= 2 ? 1 : 0) ? old.micmatching : uint8_t(mic * 2);
    // Fallbacks apply only to text that is not an integer; the edit is marked at the same time.
    s.cthresh = editValue(CThreshEdit, 10);
    s.mi = editValue(MIEdit, 100);
    s.blockx = editValue(BlockXEdit, 16);
    s.blocky = editValue(BlockYEdit, 16);
    s.mthresh = editValue(MThreshEdit, 5);
    s.chroma = ChromaCheckbox->isChecked();
    s.mchroma = MChromaCheckbox->isChecked();
    s.display = DisplayCheckbox->isChecked();
    // The path comes from FD2V, so a file chosen in this dialog reaches both the settings and the
    // preview.
    s.SetD2V(FD2V.toStdString());
    return s;
}

// Must match RefreshVideo argument for argument; the d2v path is placed between quotes exactly as
// stored.
std::string TTFMForm::PreviewScript(const std::string& source, const TTFMSettings& s)
{
    auto b = [](bool v) { return std::string(v ? "true" : "false"); };
    auto i = [](int v) { return std::to_string(v); };
    return source + ".TFM(order=" + i(s.order) + ", mode=" + i(s.mode) + ", pp=" + i(s.pp) + ", field=" + i(s.field) +
           ", cthresh=" + i(s.cthresh) + ", mi=" + i(s.mi) + ", blockx=" + i(s.blockx) + ", blocky=" + i(s.blocky) +
           ", mthresh=" + i(s.mthresh) + ", y0=0, y1=0, slow=" + i(s.slow) + ", micmatching=" + i(s.micmatching) +
           ", micout=0, metric=0, chroma=" + b(s.chroma) + ", mchroma=" + b(s.mchroma) + ", display=" + b(s.display) +
           ", debug=false, d2v=\"" + s.D2V() + "\").ConvertToRGB32()";
}

void TTFMForm::RefreshVideo()
{
    // Built over FSettings, like ReadBack's other callers, and copied into the builder so that it
    // reads no controls when it runs.
    const TTFMSettings s = ReadBack(FSettings);
    IAsifScriptEnvironment* env = &FEnv;
    IAsifClipPtr original = FOriginalVideo;
    TVideoDialog::RefreshVideo([env, original, s]() -> IAsifClipPtr {
        env->ClipArg(original);
        env->IntArg(s.order, "order");
        env->IntArg(s.mode, "mode");
        env->IntArg(s.pp, "pp");
        env->IntArg(s.field, "field");
        env->IntArg(s.cthresh, "cthresh");
        env->IntArg(s.mi, "mi");
        env->IntArg(s.blockx, "blockx");
        env->IntArg(s.blocky, "blocky");
        env->IntArg(s.mthresh, "mthresh");
        env->IntArg(0, "y0");
        env->IntArg(0, "y1");
        env->IntArg(s.slow, "slow");
        env->IntArg(s.micmatching, "micmatching");
        env->IntArg(0, "micout");
        env->IntArg(0, "metric");
        env->BoolArg(s.chroma != 0, "chroma");
        env->BoolArg(s.mchroma != 0, "mchroma");
        env->BoolArg(s.display != 0, "display");
        env->BoolArg(false, "debug");
        // An empty string when no d2v is set.
        env->CharArg(s.D2V(), "d2v");
        return ToCachedRGB32(*env, env->InvokeWithClipResult("TFM"));
    });
}

void TTFMForm::SetD2VButtonClick()
{
    // Opens at the current path; when no file is returned, FD2V becomes empty and the d2v is
    // removed.
    const auto file = FPrompt.askOpenFile("D2V Files (*.d2v)|*.d2v", FD2V.toStdString());
    FD2V = file ? QString::fromStdString(*file) : QString();
    D2VLabel->setText(FD2V.isEmpty() ? QStringLiteral("(no d2v)") : QFileInfo(FD2V).fileName());
    D2VLabel->setToolTip(FD2V);
    // Refreshes so the preview uses the new d2v at once.
    RefreshVideo();
}
