#pragma once
#include "common/ini.h"

#include <string>
#include <vector>

// The editor's own settings file: loaded into memory at start-up, read and
// written by the windows in memory, written to disk once at exit.
namespace velto {

// Section "MAIN" of the settings file, with every default.
struct EditorSettings {
    static constexpr const char* Section = "MAIN";

    int32_t Speed = 30;
    int32_t VThresh = 25;
    int32_t SwitchMethod = 0; // 0 "P/C/N", 1 "C/N Only", 2 "P/C Only"; -1 none checked (not written)
    bool ShowText = true;
    bool ShowFrozen = true;
    bool NoDecimateToSections = false;
    bool PGUseC = true;
    bool PGUseCCCNN = true;
    bool PGUseCCNNN = true;
    double PGCPenalty = 1.2;
    int32_t PGEdgeCutoff = 1;
    int32_t PGFrameLimit = 20;
    std::string PluginDir;
    bool AskPluginDir = true; // false once the user declined to set PluginDir
    std::string DefaultSettingsProject;
    bool FullSave = false;
    bool ShowMetric = true;
    bool ShowSection = true;
    bool ShowPattern = true;
    bool ShowFF = true;
    bool NodecimateC = false;
    bool Singleclicksectionjump = false;
    bool ShowFrameNumber = false;
    bool PreviewCurrentFrame = true;
    bool SaveOVROnPreview = true;
    bool PatterguidanceDecimation = true;
    bool PatternGuidanceTooShortWarning = true;
    bool WithDecimation = true;
    bool SwapCustomList = true;
    bool ShowCLInfo = true;
    int32_t DefaultProjectType = 0; // 0 or 1
    // Keys of the editor's own beyond the described ones: the metric timeline
    // under the frame view, shown or not, and the frames it spans.
    bool ShowMetricTimeline = false;
    int32_t MetricTimelineFrames = 500; // >= 1
    // The project files last opened or saved, most recent first (section
    // "RECENT", keys File1 .. File8).
    std::vector<std::string> RecentProjects;
    static constexpr const char* RecentSection = "RECENT";
    static constexpr size_t MaxRecentProjects = 8;

    // `fileName` goes to the front of the recent projects (once; the oldest
    // beyond the cap are dropped).
    void AddRecentProject(const std::string& fileName);
    void RemoveRecentProject(const std::string& fileName);

    // Missing keys and ill-formed values give the defaults.
    void Load(const vshared::IniFile& file);
    // Writes every key (booleans as 1 or 0).
    void Save(vshared::IniFile& file) const;
};

// The settings file held in memory for the whole run.
class SettingsFile {
public:
    SettingsFile() = default;
    // Loads `path`; a missing file gives an empty in-memory file. An
    // unreadable one also starts empty (every default), so start-up goes on.
    explicit SettingsFile(std::string path);

    const std::string& Path() const { return path_; }
    vshared::IniFile& Ini() { return ini_; }
    const vshared::IniFile& Ini() const { return ini_; }

    // Writes the in-memory file to disk (creating its folder when needed);
    // throws std::runtime_error with a message on failure.
    void Write() const;

private:
    std::string path_;
    vshared::IniFile ini_;
};

// Path of the settings file: the executable's path with its extension
// replaced by ".ini" when that folder is writable, else the same file name in
// $XDG_CONFIG_HOME/velto/ (default ~/.config/velto/).
std::string EditorSettingsPath(const std::string& executablePath);

} // namespace velto
