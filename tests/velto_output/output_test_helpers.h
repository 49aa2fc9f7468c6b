#pragma once
#include "common/prompt_scripted.h"
#include "common/text_file.h"
#include "velto/core/project.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace output_test {

// A project as the editor has it right after creating one from a video:
// "Default" preset with id 0, a section at frame 0, frame maps computed.
inline void newProject(velto::Project& project, int frames, uint8_t type, double fps = 30000.0 / 1001.0)
{
    project.SetDefaults();
    project.FFPS = fps;
    project.FActualFramecount = frames;
    project.InitFrames(frames);
    project.OpenMode = type;
    project.AddPreset("Default", 0, "");
    project.AddSection(0, 0, 0);
    project.UpdateFrameMap();
    project.FFileOpen = true;
}

// A fresh folder under the system's temporary folder, removed at the end.
class TempDir {
public:
    TempDir()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "velto-output-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::string& path() const { return path_; }
    std::string file(const std::string& name) const { return path_ + "/" + name; }

private:
    std::string path_;
};

inline std::string readBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void writeBytes(const std::string& path, const std::string& bytes)
{
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// Lines joined with CR LF, each ending with CR LF.
inline std::string crlfLines(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

} // namespace output_test
