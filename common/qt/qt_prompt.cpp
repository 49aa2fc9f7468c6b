/*
 * Implements UserPrompt with Qt's message boxes, input box and file dialogs, each parented to
 * parent_, with message boxes captioned by ProgramTitle. Strings pass between std::string and
 * QString through q. Pipe-separated file filters are rewritten by qtFileFilter before they reach a
 * file dialog. A cancelled dialog yields std::nullopt or false.
 */
#include "common/qt/qt_prompt.h"
#include "common/qt/program_names.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QStringList>

namespace vshared {
namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }
QString caption() { return ProgramTitle(); }

} // namespace

QString qtFileFilter(const std::string& filter)
{
    // Parts alternate between a name and its patterns and are taken in pairs, so
    // "Video|*.mkv;*.mp4" becomes "Video (*.mkv *.mp4)"; a trailing name without patterns is
    // dropped.
    const QStringList parts = q(filter).split(QLatin1Char('|'));
    QStringList filters;
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString patterns = parts[i + 1];
        patterns.replace(QLatin1Char(';'), QLatin1Char(' '));
        filters << parts[i] + QStringLiteral(" (") + patterns + QLatin1Char(')');
    }
    return filters.join(QStringLiteral(";;"));
}

bool QtPrompt::askYesNo(const std::string& question)
{
    return QMessageBox::question(parent_, caption(), q(question), QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::Yes)
           == QMessageBox::Yes;
}

PromptAnswer QtPrompt::askYesNoCancel(const std::string& question)
{
    // Any result other than Yes or No, including the Cancel button, is returned as Cancel.
    switch (QMessageBox::question(parent_, caption(), q(question),
                                  QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes)) {
    case QMessageBox::Yes: return PromptAnswer::Yes;
    case QMessageBox::No: return PromptAnswer::No;
    default: return PromptAnswer::Cancel;
    }
}

bool QtPrompt::askOkCancel(const std::string& text)
{
    return QMessageBox::warning(parent_, caption(), q(text), QMessageBox::Ok | QMessageBox::Cancel, QMessageBox::Ok)
           == QMessageBox::Ok;
}

void QtPrompt::showError(const std::string& message)
{
    QMessageBox::critical(parent_, caption(), q(message));
}

void QtPrompt::showInformation(const std::string& message)
{
    QMessageBox::information(parent_, caption(), q(message));
}

std::optional<std::string> QtPrompt::askText(const std::string& title, const std::string& prompt,
                                             const std::string& initial)
{
    bool ok = false;
    const QString text = QInputDialog::getText(parent_, q(title), q(prompt), QLineEdit::Normal, q(initial), &ok);
    // ok is false only when the dialog was cancelled; an accepted empty entry returns an empty
    // string, not nullopt.
    if (!ok)
        return std::nullopt;
    return text.toStdString();
}

std::optional<std::string> QtPrompt::askOpenFile(const std::string& filter, const std::string& initial)
{
    const QString file = QFileDialog::getOpenFileName(parent_, QString(), q(initial), qtFileFilter(filter));
    if (file.isEmpty())
        return std::nullopt;
    return file.toStdString();
}

std::optional<std::string> QtPrompt::askSaveFile(const std::string& filter, const std::string& defaultExtension,
                                                 const std::string& initial)
{
    // A dialog object is built instead of calling the static helper, so that the default suffix
    // can be set on it.
    QFileDialog dialog(parent_, QString(), q(initial), qtFileFilter(filter));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    if (!defaultExtension.empty())
        dialog.setDefaultSuffix(q(defaultExtension).remove(0, defaultExtension.front() == '.' ? 1 : 0));
    if (!initial.empty())
        dialog.selectFile(q(initial));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return std::nullopt;
    return dialog.selectedFiles().first().toStdString();
}

std::optional<std::string> QtPrompt::askDirectory(const std::string& title, const std::string& initial)
{
    const QString dir = QFileDialog::getExistingDirectory(parent_, q(title), q(initial));
    if (dir.isEmpty())
        return std::nullopt;
    std::string result = dir.toStdString();
    // Directories end in a slash so callers can append a file name: "/home/v" becomes "/home/v/".
    // dir is not empty here, so back() has a character to read.
    if (result.back() != '/')
        result += '/';
    return result;
}

} // namespace vshared
