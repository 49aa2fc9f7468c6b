#pragma once
// Shared pieces of the window tests: small telecined clips, a folder per
// test, a main window on the test's own files, and waiting for the runs.
#include "common/prompt_scripted.h"
#include "harv/ui/main_form.h"

#include <memory>
#include <string>

namespace harv_ui_test {

// 30 frames of 3:2 telecined testsrc2 at 160x120, top field first (ffv1), made once.
std::string TelecinedClip();

class Folder {
public:
    Folder();
    ~Folder();
    std::string Path(const std::string& name) const { return FPath + "/" + name; }
    // A copy of the telecined clip under a name of its own.
    std::string Video(const std::string& name) const;
    void Write(const std::string& name, const std::string& text) const;

private:
    std::string FPath;
};

struct Collector {
    // Writes "[Harv8]" + settingsText as the settings file unless one exists
    // or settingsText is empty.
    explicit Collector(const Folder& folder, const std::string& settingsText = "Version=22\n");
    ~Collector();
    vshared::ScriptedPrompt Prompt;
    std::unique_ptr<TMainForm> Form;
    std::string SettingsFile, JobFile;
    QStringList NextFiles; // what the open dialog returns

};

// Handles the job list's events until no job runs (bounded).
bool RunUntilIdle(TMainForm& form, int timeoutMs = 60000);
// Lets queued calls run.
void Settle();

} // namespace harv_ui_test
