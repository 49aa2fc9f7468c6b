/*
 * Builds the script settings box: radio groups for the post-processor, resizer and decimation. The
 * post-processor box also holds its threshold and the Sharp and TwoWay checks, and the resizing
 * box holds the bicubic b/c edits; Resize and Crop checks sit below them. Every control edits
 * through change(), which copies the project's ScriptSettings, alters one field, writes the
 * settings back inside the runner, then calls syncFromCore(false). syncFromCore sets checks,
 * labels and visibility from the stored settings. Its refillEdits flag decides whether edit texts
 * are overwritten regardless of what the user is typing.
 */
#include "velto/ui/tools/script_settings_box.h"

#include "velto/core/script_generator.h"
#include "velto/core/tools_edits.h"
#include "velto/ui/field_marks.h"
#include "velto/ui/main_window.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>

namespace velto {
namespace {

// These are button ids in the radio groups, which radioGroup makes equal to positions in the name
// arrays.
constexpr int Bicubic = 2;          // "Resizing" choice
constexpr int KernelDeint = 3;      // "PostProcessor" choices
constexpr int LeakKDeint = 4;
constexpr int TDeint = 5;
// Post-processor ids 0..5 show the threshold edit, and thresholdName gives its label.
constexpr int ThresholdChoices = 6; // the first six take the threshold

const char* thresholdName(int postProcessor)
{
    // Ids 0 and 1 share "DThresh", 3 and 4 share "Threshold", and 5 falls to "Type".
    switch (postProcessor) {
    case 0:
    case 1: return "DThresh";
    case 2: return "AA";
    case KernelDeint:
    case LeakKDeint: return "Threshold";
    default: return "Type";
    }
}

// A radio group in a titled box, one button per name, checked by id.
QButtonGroup* radioGroup(QGroupBox* box, const char* const* names, int count, const QString& objectPrefix, int columns)
{
    auto* group = new QButtonGroup(box);
    auto* layout = new QGridLayout(box);
    // Buttons fill column by column. For example, 10 names in 2 columns give 5 rows, so button 7
    // lands at row 2, column 1.
    const int rows = (count + columns - 1) / columns;
    for (int i = 0; i < count; ++i) {
        auto* button = new QRadioButton(QString::fromLatin1(names[i]), box);
        button->setObjectName(objectPrefix + QString::fromLatin1(names[i]));
        group->addButton(button, i);
        layout->addWidget(button, i % rows, i / rows);
    }
    return group;
}

QString threeDecimals(float value) { return QString::number(double(value), 'f', 3); }

} // namespace

ScriptSettingsBox::ScriptSettingsBox(TForm1& mainWindow, Runner run, QWidget* parent)
    : QWidget(parent), main_(mainWindow), run_(std::move(run))
{
    postGroup_ = new QGroupBox(QStringLiteral("PostProcessor"), this);
    postGroup_->setObjectName(QStringLiteral("PostProcessor"));
    postButtons_ = radioGroup(postGroup_, PostProcessorNames, 10, QStringLiteral("Post"), 2);
    // radioGroup installed a QGridLayout on the box, which makes the cast hold. The 10
    // post-processor buttons use rows 0..4, so the threshold and checks take rows 5 and 6.
    auto* postLayout = static_cast<QGridLayout*>(postGroup_->layout());
    thresholdLabel_ = new QLabel(postGroup_);
    threshold_ = new QLineEdit(postGroup_);
    threshold_->setObjectName(QStringLiteral("PostThreshold"));
    sharp_ = new QCheckBox(QStringLiteral("Sharp"), postGroup_);
    sharp_->setObjectName(QStringLiteral("Sharp"));
    twoWay_ = new QCheckBox(QStringLiteral("TwoWay"), postGroup_);
    twoWay_->setObjectName(QStringLiteral("TwoWay"));
    postLayout->addWidget(thresholdLabel_, 5, 0);
    postLayout->addWidget(threshold_, 5, 1);
    postLayout->addWidget(sharp_, 6, 0);
    postLayout->addWidget(twoWay_, 6, 1);

    auto* resizeGroup = new QGroupBox(QStringLiteral("Resizing"), this);
    resizerButtons_ = radioGroup(resizeGroup, ResizerNames, 7, QStringLiteral("Resizer"), 2);
    auto* resizeLayout = static_cast<QGridLayout*>(resizeGroup->layout());
    bicubicLabel_ = new QLabel(QStringLiteral("Bicubic b / c"), resizeGroup);
    bicubicB_ = new QLineEdit(resizeGroup);
    bicubicB_->setObjectName(QStringLiteral("BicubicB"));
    bicubicC_ = new QLineEdit(resizeGroup);
    bicubicC_->setObjectName(QStringLiteral("BicubicC"));
    auto* bicubic = new QHBoxLayout;
    bicubic->addWidget(bicubicLabel_);
    bicubic->addWidget(bicubicB_);
    bicubic->addWidget(bicubicC_);
    // The 7 resizer buttons in 2 columns use rows 0..3, leaving row 4 for the bicubic edits.
    resizeLayout->addLayout(bicubic, 4, 0, 1, 2);

    resize_ = new QCheckBox(QStringLiteral("Resize"), this);
    resize_->setObjectName(QStringLiteral("Resize"));
    crop_ = new QCheckBox(QStringLiteral("Crop"), this);
    crop_->setObjectName(QStringLiteral("Crop"));
    auto* decimationGroup = new QGroupBox(QStringLiteral("Decimation"), this);
    static const char* const decimationNames[] = {"Decimate", "TDecimate"};
    // Two names in two columns give one row with the buttons side by side.
    decimationButtons_ = radioGroup(decimationGroup, decimationNames, 2, QStringLiteral("Decimation"), 2);

    // idClicked passes the id radioGroup gave the button, which is stored directly as the setting.
    connect(postButtons_, &QButtonGroup::idClicked, this,
            [this](int id) { change([id](ScriptSettings& s) { s.postProcessor = id; }); });
    connect(resizerButtons_, &QButtonGroup::idClicked, this,
            [this](int id) { change([id](ScriptSettings& s) { s.resizer = id; }); });
    connect(decimationButtons_, &QButtonGroup::idClicked, this,
            [this](int id) { change([id](ScriptSettings& s) { s.decimateType = id; }); });
    connect(sharp_, &QCheckBox::clicked, this, [this](bool on) { change([on](ScriptSettings& s) { s.sharp = on; }); });
    connect(twoWay_, &QCheckBox::clicked, this, [this](bool on) { change([on](ScriptSettings& s) { s.twoWay = on; }); });
    connect(resize_, &QCheckBox::clicked, this, [this](bool on) { change([on](ScriptSettings& s) { s.resize = on; }); });
    connect(crop_, &QCheckBox::clicked, this, [this](bool on) { change([on](ScriptSettings& s) { s.crop = on; }); });
    connect(threshold_, &QLineEdit::textEdited, this, &ScriptSettingsBox::thresholdTyped);
    connect(bicubicB_, &QLineEdit::textEdited, this, [this](const QString& text) { bicubicTyped(bicubicB_, text); });
    connect(bicubicC_, &QLineEdit::textEdited, this, [this](const QString& text) { bicubicTyped(bicubicC_, text); });

    auto* checks = new QHBoxLayout;
    checks->addWidget(resize_);
    checks->addWidget(crop_);
    checks->addStretch();
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(postGroup_, 0, 0, 3, 1);
    layout->addWidget(resizeGroup, 0, 1);
    layout->addLayout(checks, 1, 1);
    layout->addWidget(decimationGroup, 2, 1);
    layout->setRowStretch(3, 1); // the groups keep their height
    // true fills every edit from the stored settings, whatever they hold.
    syncFromCore(true);
}

QAbstractButton* ScriptSettingsBox::postProcessor(int index) const { return postButtons_->button(index); }
QAbstractButton* ScriptSettingsBox::resizer(int index) const { return resizerButtons_->button(index); }
QAbstractButton* ScriptSettingsBox::decimation(int index) const { return decimationButtons_->button(index); }

void ScriptSettingsBox::change(const std::function<void(ScriptSettings&)>& edit)
{
    run_([&] {
        // The whole settings struct is read, changed in one field and written back, so each
        // SetScriptSettings call carries a single control's change.
        ScriptSettings settings = ScriptSettingsOf(main_.project());
        edit(settings);
        SetScriptSettings(main_.project(), settings);
    });
    // false keeps text the user is typing when it already means the stored value.
    syncFromCore(false);
}

void ScriptSettingsBox::thresholdTyped(const QString& text)
{
    const std::optional<int> value = fieldInteger(text);
    // Any integer, negative included, is accepted. Unparsable text is marked and leaves the stored
    // threshold unchanged.
    markField(threshold_, value.has_value());
    if (value) change([&](ScriptSettings& s) { s.postThreshold = *value; });
}

void ScriptSettingsBox::bicubicTyped(QLineEdit* edit, const QString& text)
{
    bool ok = false;
    // The C locale fixes '.' as the decimal point whatever the user's locale, so "0,5" is
    // rejected. NaN and infinity parse but are refused by the next line.
    const float value = QLocale::c().toFloat(text.trimmed(), &ok);
    ok = ok && std::isfinite(value);
    markField(edit, ok);
    if (!ok) return;
    // The edit pointer decides whether b or c receives the value.
    change([&](ScriptSettings& s) { (edit == bicubicB_ ? s.bicubicB : s.bicubicC) = value; });
}

void ScriptSettingsBox::syncFromCore(bool refillEdits)
{
    const Project& project = main_.project();
    const ScriptSettings s = ScriptSettingsOf(project);
    // The post-processor group is shown only in field-matching projects.
    const bool typeOne = project.OpenMode == ProjectTypeFieldMatching;
    for (QButtonGroup* group : {postButtons_, resizerButtons_, decimationButtons_}) {
        const int id = group == postButtons_ ? s.postProcessor : group == resizerButtons_ ? s.resizer : s.decimateType;
        // An id with no button leaves that group's checked button as it was.
        if (QAbstractButton* button = group->button(id)) button->setChecked(true);
    }
    postGroup_->setVisible(typeOne);
    const bool takesThreshold = s.postProcessor < ThresholdChoices;
    thresholdLabel_->setVisible(takesThreshold);
    threshold_->setVisible(takesThreshold);
    thresholdLabel_->setText(QString::fromLatin1(thresholdName(s.postProcessor)));
    const bool kernel = s.postProcessor == KernelDeint || s.postProcessor == LeakKDeint;
    // Sharp shows for KernelDeint, LeakKDeint and TDeint; TwoWay shows only for the first two.
    sharp_->setVisible(kernel || s.postProcessor == TDeint);
    twoWay_->setVisible(kernel);
    sharp_->setChecked(s.sharp);
    twoWay_->setChecked(s.twoWay);
    resize_->setChecked(s.resize);
    crop_->setChecked(s.crop);
    const bool bicubic = s.resizer == Bicubic;
    // The b/c edits show only while the resizer is Bicubic, id 2.
    for (QWidget* w : std::initializer_list<QWidget*>{bicubicLabel_, bicubicB_, bicubicC_}) w->setVisible(bicubic);
    if (refillEdits || !fieldMarked(threshold_)) {
        // Text is replaced only when its integer differs from the stored one. For example, with 7
        // stored, a typed "07" stays as typed.
        if (refillEdits || fieldInteger(threshold_->text()) != s.postThreshold)
            threshold_->setText(QString::number(s.postThreshold));
        markField(threshold_, true);
    }
    for (QLineEdit* edit : {bicubicB_, bicubicC_}) {
        const float value = edit == bicubicB_ ? s.bicubicB : s.bicubicC;
        // The field keeps what is being typed ("0.3" for 0.3) while it means the stored value.
        bool ok = false;
        const float shown = QLocale::c().toFloat(edit->text().trimmed(), &ok);
        // If the value is 0.333333 and the text differs from it, the text becomes "0.333" through
        // threeDecimals.
        if (refillEdits || (!fieldMarked(edit) && (!ok || shown != value))) {
            edit->setText(threeDecimals(value));
            markField(edit, true);
        }
    }
}

} // namespace velto
