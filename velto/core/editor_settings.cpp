/*
 * Moves the editor's settings between an in-memory INI file and the EditorSettings fields, keeps
 * the recent-projects list, and decides where the settings file lives. Load reads each key with
 * the field's default as fallback and replaces out-of-range values; Save writes every field back
 * and rebuilds the recent section from scratch. SettingsFile owns the path and the INI contents:
 * its constructor loads them, and Write creates any missing parent folders before saving.
 * EditorSettingsPath prefers the executable's own folder when it is writable, else a per-user
 * config folder.
 */
#include "velto/core/editor_settings.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace velto {

namespace {

// Creates every missing folder of `path`.
void makeFolders(const std::string& path)
{
    // Tries each prefix that ends just before a '/', then the whole path; starting at 1 skips the
    // empty prefix of an absolute path. For "a/b/c" it creates "a", then "a/b", then "a/b/c".
    for (size_t pos = 1; pos <= path.size(); ++pos) {
        if (pos != path.size() && path[pos] != '/') continue;
        std::string part = path.substr(0, pos);
        // A folder that already exists (EEXIST) is accepted; any other mkdir failure throws with
        // the prefix that failed.
        if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST)
            throw std::runtime_error("Cannot create folder \"" + part + "\"");
    }
}

} // namespace

void EditorSettings::Load(const vshared::IniFile& f)
{
    // A default-constructed instance supplies the fallback value for every key read below.
    const EditorSettings d;
    const char* s = Section;
    Speed = f.readInteger(s, "Speed", d.Speed);
    VThresh = f.readInteger(s, "VThresh", d.VThresh);
    SwitchMethod = f.readInteger(s, "SwitchMethod", d.SwitchMethod);
    // Values outside 0..2, including -1 written by hand, fall back to the default 0.
    if (SwitchMethod < 0 || SwitchMethod > 2) SwitchMethod = d.SwitchMethod;
    ShowText = f.readBool(s, "ShowText", d.ShowText);
    ShowFrozen = f.readBool(s, "ShowFrozen", d.ShowFrozen);
    NoDecimateToSections = f.readBool(s, "NoDecimateToSections", d.NoDecimateToSections);
    PGUseC = f.readBool(s, "PGUseC", d.PGUseC);
    PGUseCCCNN = f.readBool(s, "PGUseCCCNN", d.PGUseCCCNN);
    PGUseCCNNN = f.readBool(s, "PGUseCCNNN", d.PGUseCCNNN);
    PGCPenalty = f.readFloat(s, "PGCPenalty", d.PGCPenalty);
    PGEdgeCutoff = f.readInteger(s, "PGEdgeCutoff", d.PGEdgeCutoff);
    PGFrameLimit = f.readInteger(s, "PGFrameLimit", d.PGFrameLimit);
    PluginDir = f.readString(s, "PluginDir", d.PluginDir);
    AskPluginDir = f.readBool(s, "AskPluginDir", d.AskPluginDir);
    DefaultSettingsProject = f.readString(s, "DefaultSettingsProject", d.DefaultSettingsProject);
    FullSave = f.readBool(s, "FullSave", d.FullSave);
    ShowMetric = f.readBool(s, "ShowMetric", d.ShowMetric);
    ShowSection = f.readBool(s, "ShowSection", d.ShowSection);
    ShowPattern = f.readBool(s, "ShowPattern", d.ShowPattern);
    ShowFF = f.readBool(s, "ShowFF", d.ShowFF);
    NodecimateC = f.readBool(s, "NodecimateC", d.NodecimateC);
    Singleclicksectionjump = f.readBool(s, "Singleclicksectionjump", d.Singleclicksectionjump);
    ShowFrameNumber = f.readBool(s, "ShowFrameNumber", d.ShowFrameNumber);
    PreviewCurrentFrame = f.readBool(s, "PreviewCurrentFrame", d.PreviewCurrentFrame);
    SaveOVROnPreview = f.readBool(s, "SaveOVROnPreview", d.SaveOVROnPreview);
    PatterguidanceDecimation = f.readBool(s, "PatterguidanceDecimation", d.PatterguidanceDecimation);
    PatternGuidanceTooShortWarning = f.readBool(s, "PatternGuidanceTooShortWarning", d.PatternGuidanceTooShortWarning);
    WithDecimation = f.readBool(s, "WithDecimation", d.WithDecimation);
    SwapCustomList = f.readBool(s, "SwapCustomList", d.SwapCustomList);
    ShowCLInfo = f.readBool(s, "ShowCLInfo", d.ShowCLInfo);
    DefaultProjectType = f.readInteger(s, "DefaultProjectType", d.DefaultProjectType);
    // Only project types 0 and 1 are accepted; anything else gives the default.
    if (DefaultProjectType != 0 && DefaultProjectType != 1) DefaultProjectType = d.DefaultProjectType;
    ShowMetricTimeline = f.readBool(s, "ShowMetricTimeline", d.ShowMetricTimeline);
    MetricTimelineFrames = f.readInteger(s, "MetricTimelineFrames", d.MetricTimelineFrames);
    // A span below one frame falls back to the default 500.
    if (MetricTimelineFrames < 1) MetricTimelineFrames = d.MetricTimelineFrames;
    // The list is rebuilt from File1..File8 alone; a missing key does not end the loop, so gaps
    // are skipped.
    RecentProjects.clear();
    for (size_t i = 1; i <= MaxRecentProjects; ++i) {
        const std::string file = f.readString(RecentSection, "File" + std::to_string(i), "");
        // Empty entries and repeats are dropped, keeping the first position of each file.
        if (!file.empty() && std::find(RecentProjects.begin(), RecentProjects.end(), file) == RecentProjects.end())
            RecentProjects.push_back(file);
    }
}

void EditorSettings::AddRecentProject(const std::string& fileName)
{
    // Removing first makes re-adding an existing file move it to the front instead of listing it
    // twice.
    RemoveRecentProject(fileName);
    RecentProjects.insert(RecentProjects.begin(), fileName);
    // Only the newest eight survive: adding a ninth file drops the one at the end.
    if (RecentProjects.size() > MaxRecentProjects) RecentProjects.resize(MaxRecentProjects);
}

void EditorSettings::RemoveRecentProject(const std::string& fileName)
{
    // Erase-remove drops every copy of the name, not just the first.
    RecentProjects.erase(std::remove(RecentProjects.begin(), RecentProjects.end(), fileName), RecentProjects.end());
}

void EditorSettings::Save(vshared::IniFile& f) const
{
    const char* s = Section;
    f.writeInteger(s, "Speed", Speed);
    f.writeInteger(s, "VThresh", VThresh);
    // A SwitchMethod of -1 writes nothing, so whatever value the file already holds stays.
    if (SwitchMethod >= 0 && SwitchMethod <= 2) f.writeInteger(s, "SwitchMethod", SwitchMethod);
    f.writeBool(s, "ShowText", ShowText);
    f.writeBool(s, "ShowFrozen", ShowFrozen);
    f.writeBool(s, "NoDecimateToSections", NoDecimateToSections);
    f.writeBool(s, "PGUseC", PGUseC);
    f.writeBool(s, "PGUseCCCNN", PGUseCCCNN);
    f.writeBool(s, "PGUseCCNNN", PGUseCCNNN);
    f.writeFloat(s, "PGCPenalty", PGCPenalty);
    f.writeInteger(s, "PGEdgeCutoff", PGEdgeCutoff);
    f.writeInteger(s, "PGFrameLimit", PGFrameLimit);
    f.writeString(s, "PluginDir", PluginDir);
    f.writeBool(s, "AskPluginDir", AskPluginDir);
    f.writeString(s, "DefaultSettingsProject", DefaultSettingsProject);
    f.writeBool(s, "FullSave", FullSave);
    f.writeBool(s, "ShowMetric", ShowMetric);
    f.writeBool(s, "ShowSection", ShowSection);
    f.writeBool(s, "ShowPattern", ShowPattern);
    f.writeBool(s, "ShowFF", ShowFF);
    f.writeBool(s, "NodecimateC", NodecimateC);
    f.writeBool(s, "Singleclicksectionjump", Singleclicksectionjump);
    f.writeBool(s, "ShowFrameNumber", ShowFrameNumber);
    f.writeBool(s, "PreviewCurrentFrame", PreviewCurrentFrame);
    f.writeBool(s, "SaveOVROnPreview", SaveOVROnPreview);
    f.writeBool(s, "PatterguidanceDecimation", PatterguidanceDecimation);
    f.writeBool(s, "PatternGuidanceTooShortWarning", PatternGuidanceTooShortWarning);
    f.writeBool(s, "WithDecimation", WithDecimation);
    f.writeBool(s, "SwapCustomList", SwapCustomList);
    f.writeBool(s, "ShowCLInfo", ShowCLInfo);
    f.writeInteger(s, "DefaultProjectType", DefaultProjectType);
    f.writeBool(s, "ShowMetricTimeline", ShowMetricTimeline);
    f.writeInteger(s, "MetricTimelineFrames", MetricTimelineFrames);
    // Erasing the section first keeps stale FileN keys from an earlier, longer list from
    // reappearing on the next Load.
    f.eraseSection(RecentSection);
    for (size_t i = 0; i < RecentProjects.size() && i < MaxRecentProjects; ++i)
        f.writeString(RecentSection, "File" + std::to_string(i + 1), RecentProjects[i]);
}

SettingsFile::SettingsFile(std::string path) : path_(std::move(path))
{
    try {
        ini_ = vshared::IniFile::load(path_);
    } catch (const std::runtime_error&) {
        ini_ = vshared::IniFile();
    }
}

void SettingsFile::Write() const
{
    size_t slash = path_.find_last_of('/');
    // A path like "/file" has its slash at 0 and needs no folder created; a path without a slash
    // is written in the working folder.
    if (slash != std::string::npos && slash > 0) makeFolders(path_.substr(0, slash));
    ini_.save(path_);
}

std::string EditorSettingsPath(const std::string& executablePath)
{
    size_t slash = executablePath.find_last_of('/');
    // A slash at position 0 keeps "/" as the folder: "/velto" gives folder "/" and name "velto".
    std::string folder = slash == std::string::npos ? "." : executablePath.substr(0, slash == 0 ? 1 : slash);
    std::string name = slash == std::string::npos ? executablePath : executablePath.substr(slash + 1);
    size_t dot = name.find_last_of('.');
    // Only an extension after the first character is removed, so "velto.bin" becomes "velto.ini"
    // and ".velto" becomes ".velto.ini".
    if (dot != std::string::npos && dot > 0) name.erase(dot);
    name += ".ini";
    if (::access(folder.c_str(), W_OK) == 0) {
        // For the root folder the '/' appended next would otherwise give "//velto.ini".
        std::string path = folder == "/" ? std::string() : folder;
        path += '/';
        path += name;
        return path;
    }
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    const char* home = std::getenv("HOME");
    // An unset or empty XDG_CONFIG_HOME falls back to HOME plus "/.config", and with neither set
    // the config folder is relative to the working folder.
    std::string config(xdg && *xdg ? xdg : home && *home ? home : ".");
    if (!(xdg && *xdg) && home && *home) config.append("/.config");
    config.append("/velto/");
    config.append(name);
    return config;
}

} // namespace velto
