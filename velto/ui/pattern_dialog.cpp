/*
 * Shows a fixed-size dialog whose four line edits start from the project's patterns and whose
 * checkbox starts from AskOnTryPattern. The constructor only reads the project. The OK button
 * reaches the accept override, which writes the edits and the checkbox back and then closes.
 * Cancel goes straight to reject, so the project is left as it was.
 */
#include "velto/ui/pattern_dialog.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace velto {

namespace {
// The edit is parented to the given widget, so Qt deletes it with the dialog. The object name lets
// it be found by name.
QLineEdit* patternEdit(const std::string& text, const char* name, QWidget* parent)
{
    auto* edit = new QLineEdit(QString::fromStdString(text), parent);
    edit->setObjectName(name);
    return edit;
}
} // namespace

// project_ is a reference, so the project must outlive the dialog.
PatternDialog::PatternDialog(Project& project, QWidget* parent) : QDialog(parent), project_(project)
{
    setObjectName(QStringLiteral("Form6"));
    setWindowTitle(QStringLiteral("Pattern"));
    matches_ = patternEdit(project.MatchPattern, "Matches", this);
    decimation_ = patternEdit(project.DropPattern, "Decimation", this);
    postprocessing_ = patternEdit(project.PostPattern, "Postprocessing", this);
    freezeFraming_ = patternEdit(project.FreezePattern, "FreezeFraming", this);
    dontAsk_ = new QCheckBox(QStringLiteral("Don't ask on \"Try Pattern\""), this);
    dontAsk_->setChecked(project.AskOnTryPattern);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Matches:"), matches_);
    form->addRow(QStringLiteral("Decimation:"), decimation_);
    form->addRow(QStringLiteral("Postprocessing:"), postprocessing_);
    form->addRow(QStringLiteral("FreezeFraming"), freezeFraming_);

    auto* cancel = new QPushButton(QStringLiteral("&Cancel"), this);
    auto* ok = new QPushButton(QStringLiteral("&OK"), this);
    ok->setDefault(true);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(cancel);
    buttons->addWidget(ok);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(dontAsk_);
    layout->addLayout(buttons);
    // SetFixedSize pins the dialog to its layout's size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void PatternDialog::accept()
{
    // An empty edit leaves its pattern unchanged, so clearing a field never blanks a pattern. For
    // example, an empty Decimation field keeps DropPattern as it was.
    auto take = [](QLineEdit* edit, std::string& pattern) {
        if (!edit->text().isEmpty()) pattern = edit->text().toStdString();
    };
    take(matches_, project_.MatchPattern);
    take(decimation_, project_.DropPattern);
    take(postprocessing_, project_.PostPattern);
    take(freezeFraming_, project_.FreezePattern);
    project_.AskOnTryPattern = dontAsk_->isChecked();
    // The base accept runs last, so the Accepted result is only reported after the project has
    // been updated.
    QDialog::accept();
}

} // namespace velto
