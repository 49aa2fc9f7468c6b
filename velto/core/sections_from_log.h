#pragma once
#include "velto/core/project.h"

#include <string>

// "S From File": sections from a first-pass encoder log.
namespace velto {

// The file dialog's filter.
inline constexpr const char* FirstPassLogFilter =
    "First pass log files (*.log;*.pass;*.ffstats;*.txt)|*.log;*.pass;*.ffstats;*.txt";

// Replaces the sections by those the log names, each with preset 0, and a
// section at frame 0. Three layouts: a "simple section list" (one frame number
// per line after that header), a frame-type log (a line per frame starting
// with "i " for intra frames) and a statistics log (a line per frame whose
// thirteenth token, "icount:N", counts the frame's intra blocks; a frame with
// more than 0.85 of the frameWidth x frameHeight picture's 16x16 blocks intra
// starts a section). The whole file is read before anything changes: a log
// with more lines than the clip's last frame + 10 shows the error box "Log file
// doesn't match the video." (false), an unreadable file or count throws; the
// sections are unchanged in both cases.
bool SectionsFromFile(Project& project, const std::string& fileName, int frameWidth, int frameHeight);

// Asks for the log file (cancel: nothing happens, false), then SectionsFromFile.
bool SectionsFromFileCommand(Project& project, int frameWidth, int frameHeight);

} // namespace velto
