/*
 * Builds the Tools window's Find page: a radio group for the value choice, a threshold edit with
 * Next and Previous buttons, and a VFR group with three search buttons and a label showing the
 * editor's VFR length and threshold. Choice clicks and button actions go through the runner. Each
 * button's click then calls syncFromCore, which re-reads the project and editor, so the page keeps
 * no values of its own. The threshold edit writes into the project on each valid keystroke, and
 * showEvent refills it from the project.
 */
#include "velto/ui/tools/find_page.h"

#include "velto/core/frame_search.h"
#include "velto/core/tools_edits.h"
#include "velto/ui/field_marks.h"
#include "velto/ui/main_window.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace velto {

FindPage::FindPage(TForm1& mainWindow, Runner run, QWidget* parent)
    : QWidget(parent), main_(mainWindow), run_(std::move(run))
{
    auto* valueGroup = new QGroupBox(QStringLiteral("Value to use"), this);
    auto* valueLayout = new QVBoxLayout(valueGroup);
    // Index i is the value passed to SetFindValueChoice and compared with VSetting in
    // syncFromCore, so ChoiceTexts must stay in FindValueChoice order.
    for (int i = 0; i < int(ChoiceTexts.size()); ++i) {
        auto* button = new QRadioButton(QString::fromLatin1(ChoiceTexts[size_t(i)]), valueGroup);
        button->setObjectName(QStringLiteral("FindChoice%1").arg(i));
        connect(button, &QRadioButton::clicked, this, [this, i] {
            run_([&] { SetFindValueChoice(main_.project(), i); });
        });
        choices_[size_t(i)] = button;
        valueLayout->addWidget(button);
    }

    auto* search = new QGroupBox(QStringLiteral("Search"), this);
    thresholdLabel_ = new QLabel(search);
    threshold_ = new QLineEdit(search);
    threshold_->setObjectName(QStringLiteral("FindThreshold"));
    connect(threshold_, &QLineEdit::textEdited, this, &FindPage::thresholdTyped);
    // Next is the default button, and Return in the threshold edit clicks it, so typing a value
    // and pressing Return searches at once.
    auto* next = addButton(QStringLiteral("&Next"), QStringLiteral("FindNext"), [this] { FindNextV(main_.editor()); });
    next->setDefault(true);
    connect(threshold_, &QLineEdit::returnPressed, next, &QPushButton::click);
    auto* searchLayout = new QGridLayout(search);
    searchLayout->addWidget(thresholdLabel_, 0, 0);
    searchLayout->addWidget(threshold_, 0, 1);
    searchLayout->addWidget(next, 1, 0);
    searchLayout->addWidget(
        addButton(QStringLiteral("&Previous"), QStringLiteral("FindPrevious"), [this] { FindPreviousV(main_.editor()); }),
        1, 1);

    auto* vfr = new QGroupBox(QStringLiteral("VFR"), this);
    auto* vfrLayout = new QVBoxLayout(vfr);
    vfrLayout->addWidget(
        addButton(QStringLiteral("Find Method 1"), QStringLiteral("FindMethod1"), [this] { FindVfrMethod1(main_.editor()); }));
    vfrLayout->addWidget(
        addButton(QStringLiteral("Find Method 2"), QStringLiteral("FindMethod2"), [this] { FindVfrMethod2(main_.editor()); }));
    vfrLayout->addWidget(addButton(QStringLiteral("Set Thresholds"), QStringLiteral("SetThresholds"),
                                   [this] { SetVfrThresholds(main_.editor()); }));
    vfrValues_ = new QLabel(vfr);
    vfrValues_->setObjectName(QStringLiteral("VfrValues"));
    vfrLayout->addWidget(vfrValues_);
    vfrLayout->addStretch();

    auto* layout = new QGridLayout(this);
    layout->addWidget(valueGroup, 0, 0);
    layout->addWidget(search, 0, 1);
    layout->addWidget(vfr, 0, 2);
    layout->setRowStretch(1, 1);
    layout->setColumnStretch(3, 1);
    syncFromCore();
}

QPushButton* FindPage::addButton(const QString& text, const QString& objectName, std::function<void()> action)
{
    auto* button = new QPushButton(text, this);
    button->setObjectName(objectName);
    connect(button, &QPushButton::clicked, this, [this, action = std::move(action)] {
        run_([&] {
            // Actions run only while a file is open. syncFromCore runs after the runner either
            // way, so the VFR label shows values that Set Thresholds may have changed.
            if (main_.project().FFileOpen) action();
        });
        syncFromCore();
    });
    return button;
}

void FindPage::syncFromCore()
{
    const Project& project = main_.project();
    const int32_t choice = project.VSetting;
    // A stored choice outside 0..4 leaves every button unchecked.
    for (int i = 0; i < int(choices_.size()); ++i) choices_[size_t(i)]->setChecked(i == choice);
    // Only the two percent choices label the threshold "Value (%)". For example,
    // FindPercentDifferenceBothSides gives "%", and "V Difference on both sides" gives "V".
    const bool percent = choice == FindPercentDifferencePrevious || choice == FindPercentDifferenceBothSides;
    thresholdLabel_->setText(percent ? QStringLiteral("Value (%)") : QStringLiteral("Value (V)"));
    const Editor& editor = main_.editor();
    vfrValues_->setText(QStringLiteral("Length: %1  Threshold: %2").arg(editor.VfrWindow).arg(editor.VfrThreshold));
}

void FindPage::showEvent(QShowEvent* event)
{
    // The edit shows the threshold afresh whenever the page is shown.
    threshold_->setText(QString::number(main_.project().VThreshold));
    // The text now equals the stored threshold, so any invalid mark left from earlier typing is
    // cleared.
    markField(threshold_, true);
    syncFromCore();
    QWidget::showEvent(event);
}

void FindPage::thresholdTyped(const QString& text)
{
    // Unparsable or negative text is marked invalid and leaves the project's threshold as it was.
    // For example, "-3" keeps the old value, while "12" is stored at once, directly rather than
    // through the runner.
    const std::optional<int> value = fieldInteger(text);
    const bool valid = value && *value >= 0;
    markField(threshold_, valid);
    if (valid) main_.project().VThreshold = *value;
}

} // namespace velto
