#pragma once
#include "common/prompt_scripted.h"
#include "velto/ui/main_window.h"

#include <QImage>
#include <QKeySequence>

#include <filesystem>
#include <memory>
#include <string>

namespace gui_test {

// A telecined clip (3:2 pulldown, top field first, 160x120) and the project
// the collector makes of it (Telecide and Decimate metrics), made once.
struct CollectedFixture {
    std::string video;   // film.mkv
    std::string project; // film.mkv.vpj beside it
    int frames = 0;
};
const CollectedFixture& collectedFixture();

// A folder of its own for one test, removed at its end.
class TempFolder {
public:
    TempFolder();
    ~TempFolder();
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// The collected project and its video copied into `folder` as film.mkv and
// film.mkv.vpj; returns the project path.
std::string copyCollectedProject(const TempFolder& folder);

std::string readFile(const std::string& path);
void writeFile(const std::string& path, const std::string& bytes);

// The real main window over a scripted prompt and a settings file of the
// test's own, started and shown.
class EditorHarness {
public:
    explicit EditorHarness(const std::string& settingsText = "");
    ~EditorHarness();

    velto::TForm1& window() { return *window_; }
    vshared::ScriptedPrompt& prompt() { return prompt_; }
    const TempFolder& folder() const { return folder_; }

    // Opens a file as the command line would.
    void open(const std::string& path);
    // Presses a key (with modifiers) through the application's event path.
    void press(int qtKey, Qt::KeyboardModifiers modifiers = Qt::NoModifier);
    // Waits until the picture of the current position is shown; false on timeout.
    bool waitForPicture();

private:
    TempFolder folder_;
    vshared::ScriptedPrompt prompt_;
    std::unique_ptr<velto::TForm1> window_;
};

// The engine's RGB32 frames of a video, as the editor converts them.
class EngineFrames {
public:
    explicit EngineFrames(const std::string& video);
    ~EngineFrames();
    // Image line y (top-down) of frame n, as bytes.
    QByteArray line(int n, int y);
    int width() const { return width_; }
    int height() const { return height_; }
    int frames() const { return frames_; }

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    int width_ = 0, height_ = 0, frames_ = 0;
};

} // namespace gui_test
