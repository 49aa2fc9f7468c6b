#pragma once
#include <string>
#include <vector>

namespace asif {

// What a DGIndex project file (.d2v) says about its stream.
struct D2vProject {
    enum class FieldOperation { HonourPulldown, ForceFilm, Ignore };

    std::vector<std::string> files;   // resolved paths of the listed streams, in order
    FieldOperation fieldOperation = FieldOperation::HonourPulldown;
};

// The most files a project may list: each is opened with its own decoder (a
// DVD title has at most nine).
constexpr int maxD2vFiles = 64;

// Reads a project file. Listed paths are tried as written (with "\" read as "/"),
// relative to the project's folder, and finally by file name in that folder.
// Throws AsifError, naming `function` and the file, when the project is not
// readable, not a DGIndex project, or lists a file that does not exist or
// more than maxD2vFiles files.
D2vProject readD2vProject(const std::string& function, const std::string& path);

} // namespace asif
