#pragma once
#include <QString>

namespace vshared {

// Names the running program: `name` for its files, desktop entry and window
// class, `title` for the caption of its message boxes. No application display
// name is set: the window system would add it to every window's caption, and
// the main windows' captions already name the program.
void NameProgram(const QString& name, const QString& title);

// The caption of the program's message boxes: the title given to NameProgram,
// else the application's name.
QString ProgramTitle();

} // namespace vshared
