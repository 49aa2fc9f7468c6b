/*
 * Registers the program's name with Qt and keeps the message-box title as a dynamic property of
 * the application object, where ProgramTitle reads it back.
 */
#include "common/qt/program_names.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QVariant>

namespace vshared {

namespace {
constexpr const char* TitleProperty = "programTitle";
}

void NameProgram(const QString& name, const QString& title)
{
    QCoreApplication::setApplicationName(name);
    QGuiApplication::setDesktopFileName(name);
    // Without an application object the title is not kept.
    if (QCoreApplication* app = QCoreApplication::instance()) app->setProperty(TitleProperty, title);
}

QString ProgramTitle()
{
    const QCoreApplication* app = QCoreApplication::instance();
    const QString title = app ? app->property(TitleProperty).toString() : QString();
    return title.isEmpty() ? QCoreApplication::applicationName() : title;
}

} // namespace vshared
