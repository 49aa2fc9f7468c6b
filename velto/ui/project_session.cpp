/*
 * Runs a project's life cycle without widgets: opening a project file or a video, saving, backing
 * up and closing. It reports each step to a SessionHost and asks the user through the project's
 * Prompt. OpenSource first closes the current project through SaveAndFree, then picks a loader by
 * extension. Both loaders build the clips in SetOriginalVideo, then call editor ProjectOpened, set
 * FFileOpen and call ProjectShown. Free calls ProjectHidden before FreeProject, so the host stops
 * using the clips first. openFileName_ holds the last opened or saved name and seeds the file
 * dialogs.
 */
#include "velto/ui/project_session.h"

#include "common/filter_list.h"
#include "common/source_clip.h"
#include "velto/core/errors.h"
#include "velto/core/project_file.h"
#include "velto/core/save_all_overrides.h"
#include "velto/core/script_generator.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <filesystem>

namespace fs = std::filesystem;

namespace velto {

namespace {

std::string lower(std::string s)
{
    // Each char is cast to unsigned char, because tolower on a negative char is undefined.
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

bool isFile(const std::string& path)
{
    std::error_code ec;
    // The error_code overload makes a missing or unreadable path return false instead of throwing.
    return !path.empty() && fs::is_regular_file(path, ec);
}

} // namespace

ProjectSession::ProjectSession(Editor& editor, IAsifScriptEnvironment& env, EditorSettings& settings,
                               SessionHost& host)
    : editor_(editor), env_(env), settings_(settings), host_(host)
{
}

std::string ProjectSession::PluginDir() const
{
    std::string dir = settings_.PluginDir;
    // For example, "/opt/plugins" becomes "/opt/plugins/". An empty setting stays empty.
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return dir;
}

// ---- opening ----

bool ProjectSession::OpenSource(const std::string& fileName)
{
    // If the user cancels closing, nothing is opened and openFileName_ keeps its old value.
    if (!CloseSource()) return false;
    openFileName_ = fileName;
    try {
        // The extension test ignores case, so "A.VPJ" is treated as a project.
        if (lower(fs::path(fileName).extension().string()) == ".vpj") LoadProjectFile(fileName);
        else LoadVideo(fileName);
        return project().FFileOpen;
    } catch (const EAbort&) {
        Free();
    } catch (const std::exception& e) {
        Free();
        project().Prompt->showError(e.what());
    }
    return false;
}

void ProjectSession::SetOriginalVideo(const std::string& videoPath, const TCutRanges& cuts)
{
    std::vector<SourceCut> sourceCuts;
    for (const TCutRange& cut : cuts) sourceCuts.push_back({cut.CutStart, cut.CutEnd});
    int actualFrameCount = 0;
    // actualFrameCount is filled in by BuildEditorSourceClip.
    IAsifClipPtr clip = BuildEditorSourceClip(env_, PluginDir(), videoPath, sourceCuts, actualFrameCount);
    const VideoInfo vi = clip->GetVideoInfo();
    // This check runs before any project field changes, so a bad video leaves the project
    // untouched.
    if (vi.num_frames <= 0 || vi.width <= 0 || vi.height <= 0) throw Exception("The video has no frames: " + videoPath);

    // Each invoke consumes the arguments pushed before it. The source is converted to RGB32 as
    // interlaced and then cached for display.
    env_.ClipArg(clip);
    env_.BoolArg(true, "interlaced");
    IAsifClipPtr rgb = env_.InvokeWithClipResult("ConvertToRGB32");
    env_.ClipArg(rgb);
    IAsifClipPtr display = env_.InvokeWithClipResult("Cache");

    Project& p = project();
    p.FOriginalVideo = clip;
    p.FFieldClip = display;
    // A zero denominator falls back to 30. For example, 30000/1001 gives about 29.97.
    p.FFPS = vi.fps_denominator ? double(vi.fps_numerator) / vi.fps_denominator : 30;
    p.SourceFile = videoPath;
    p.FCuts = cuts;
    p.FActualFramecount = actualFrameCount;
    p.SetDefaults();
    env_.SetVar("veltovideosource", AsifClipValue(clip));
    p.InitFrames(vi.num_frames);
}

void ProjectSession::LoadProjectFile(const std::string& fileName)
{
    Project& p = project();
    p.ProjectFileName = fileName;
    ProjectFileReader reader(fileName);
    const ProjectStage1 stage1 = reader.ReadStage1();

    // A project movie.d2v.vpj belongs to the video movie.d2v.
    std::string video = fileName.size() > 4 ? fileName.substr(0, fileName.size() - 4) : std::string();
    // Next the video path stored in the project is tried.
    if (!isFile(video)) video = stage1.lastVideoPath;
    // A relative video path is taken from the project's folder when it is not found from here.
    if (!isFile(video) && fs::path(video).is_relative()) {
        const fs::path besideProject = fs::path(fileName).parent_path() / video;
        if (isFile(besideProject.string())) video = besideProject.string();
    }
    if (!isFile(video)) {
        p.Prompt->showInformation("Video source not found. Select a matching file.");
        std::optional<std::string> chosen = p.Prompt->askOpenFile(OpenFilter, openFileName_);
        // Cancelling the choice throws EAbort, which OpenSource catches.
        if (!chosen) throw EAbort();
        video = *chosen;
        openFileName_ = video;
    }
    SetOriginalVideo(video, stage1.cuts);
    // Stage 2 reads into the project only after SetOriginalVideo has set up its clips and frames.
    const ProjectStage2Result flags = reader.ReadStage2(p); // frees the project itself on failure

    editor_.ProjectOpened();
    p.FFileOpen = true;
    host_.ProjectShown();
    host_.SetCaption(CaptionPrefix + p.ProjectFileName);
    host_.ProjectFileUsed(p.ProjectFileName);
    // Both questions are asked only when the file's flags say they were never handled.
    if (!flags.hasImportedDefaultSettings) AskDefaultSettingsImport();
    if (!flags.hasLookedForAudio) LookForAudio();
    editor_.Redraw();
}

void ProjectSession::LoadVideo(const std::string& fileName)
{
    SetOriginalVideo(fileName, {});
    Project& p = project();
    // DefaultProjectType 1 gives field matching. Any other value gives freeze and sections.
    p.OpenMode = settings_.DefaultProjectType == 1 ? ProjectTypeFieldMatching : ProjectTypeFreezeAndSections;
    // The project is given one preset when it has none.
    if (p.GetPresetCount() == 0) p.AddPreset("Default", 0, "");
    p.AddSection(0, 0, 0);
    editor_.ProjectOpened();
    p.FFileOpen = true;
    host_.ProjectShown();
    host_.SetCaption(NewProjectCaption);
    editor_.Redraw();
}

void ProjectSession::AskDefaultSettingsImport()
{
    Project& p = project();
    // Answering No skips the import and the preset notification.
    if (!p.Prompt->askYesNo("No default settings have been imported for this project. Import settings now?")) return;
    try {
        ImportFromProject(p, settings_.DefaultSettingsProject, host_.DefaultSettingsImport());
    } catch (const std::exception&) {
        // The import is a convenience; the project is open either way.
    }
    // Observers are told whenever Yes was answered, whether or not the import threw.
    if (p.Observer) p.Observer->PresetListChanged();
}

std::vector<std::string> ProjectSession::FindAudioFiles(const std::string& videoPath)
{
    static const char* const extensions[] = {".ac3", ".aac", ".wav", ".w64", ".mp2"};
    const fs::path video(videoPath);
    const std::string stem = video.stem().string();
    std::vector<std::string> found;
    std::error_code ec;
    fs::path folder = video.parent_path();
    // A bare file name has no parent, so the current directory is listed.
    if (folder.empty()) folder = ".";
    // With an error code, an unreadable folder yields no entries instead of throwing.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
        const std::string name = entry.path().filename().string();
        // Matching is by prefix on the stem. For "movie.d2v" the stem is "movie", so both "movie
        // delay -120ms.ac3" and "movie2.wav" qualify.
        if (name.compare(0, stem.size(), stem) != 0 || !entry.is_regular_file(ec)) continue;
        const std::string ext = lower(entry.path().extension().string());
        if (std::find(std::begin(extensions), std::end(extensions), ext) != std::end(extensions))
            found.push_back(entry.path().string());
    }
    // Directory listings come in no particular order on Linux; sort for a stable one.
    std::sort(found.begin(), found.end());
    return found;
}

int32_t ProjectSession::AudioDelayOf(const std::string& fileName)
{
    const std::string name = lower(fs::path(fileName).filename().string());
    // Example: "movie delay -120ms.ac3" gives rest "-120ms.ac3", "ms" at index 4 and the number
    // "-120", so the result is -120.
    const size_t at = name.find(" delay ");
    if (at == std::string::npos) return 0;
    const std::string rest = name.substr(at + 7);
    const size_t ms = rest.find("ms");
    if (ms == std::string::npos) return 0;
    try {
        size_t used = 0;
        const std::string number = rest.substr(0, ms);
        const long value = std::stol(number, &used);
        // A partial parse such as "12x" gives 0. The range check matters where long is wider than
        // 32 bits.
        if (used != number.size() || value < INT32_MIN || value > INT32_MAX) return 0;
        return int32_t(value);
    } catch (const std::exception&) {
        return 0;
    }
}

void ProjectSession::LookForAudio()
{
    Project& p = project();
    // Files are offered in sorted order. Yes takes a file and stops, No moves to the next and
    // Cancel stops.
    for (const std::string& file : FindAudioFiles(p.SourceFile)) {
        const std::string name = fs::path(file).filename().string();
        const int32_t delay = AudioDelayOf(name);
        const vshared::PromptAnswer answer = p.Prompt->askYesNoCancel(
            "Do you want to set \"" + name + "\" with " + std::to_string(delay) + " ms delay as the project audio file?");
        if (answer == vshared::PromptAnswer::Cancel) return;
        if (answer == vshared::PromptAnswer::Yes) {
            EditRecorder edit(p, "Audio File");
            // Only the file name is stored, not its folder.
            p.FAudioFile = name;
            p.FAudioDelay = delay;
            host_.AudioChanged();
            return;
        }
    }
}

// ---- saving ----

bool ProjectSession::WriteProject(const std::string& fileName)
{
    try {
        SaveProject(project(), fileName);
        // The undo stack is marked clean only after a successful write.
        editor_.undoStack().MarkClean();
        return true;
    } catch (const std::exception& e) {
        project().Prompt->showError(e.what());
        return false;
    }
}

bool ProjectSession::SaveProjectCommand()
{
    Project& p = project();
    if (!p.FFileOpen) return false;
    // A project with no file name yet goes through Save As.
    if (p.ProjectFileName.empty()) return SaveProjectAs();
    if (!WriteProject(p.ProjectFileName)) return false;
    host_.SetCaption(CaptionPrefix + p.ProjectFileName);
    host_.ShowStatusMessage("Saved " + p.ProjectFileName);
    return true;
}

bool ProjectSession::SaveProjectAs()
{
    Project& p = project();
    if (!p.FFileOpen) return false;
    // A new project opened from "movie.d2v" suggests "movie.d2v.vpj", the same name
    // LoadProjectFile strips back to the video.
    const std::string suggestion = p.ProjectFileName.empty() ? openFileName_ + ".vpj" : p.ProjectFileName;
    std::optional<std::string> chosen = p.Prompt->askSaveFile(ProjectFilter, "vpj", suggestion);
    if (!chosen || chosen->empty()) return false;
    std::string fileName = *chosen;
    // ".vpj" is added only when there is no extension at all, so "a.txt" stays as typed.
    if (fs::path(fileName).extension().empty()) fileName += ".vpj";
    if (!WriteProject(fileName)) return false; // the project keeps its old name
    p.ProjectFileName = fileName;
    openFileName_ = fileName;
    host_.SetCaption(CaptionPrefix + fileName);
    host_.ProjectFileUsed(fileName);
    host_.ShowStatusMessage("Saved " + fileName);
    return true;
}

bool ProjectSession::SaveButton()
{
    // The result is true even when the override files fail. It is false only when the project
    // itself was not saved.
    if (!SaveProjectCommand()) return false;
    if (settings_.FullSave) {
        try {
            SaveAllOverrides(project(), PluginContext{PluginDir(), &FilterList(), &env_});
            host_.ShowStatusMessage("Saved " + project().ProjectFileName + " and its override files");
        } catch (const std::exception& e) {
            project().Prompt->showError(e.what());
        }
    }
    return true;
}

bool ProjectSession::Backup(std::string* error)
{
    Project& p = project();
    // Having nothing to back up counts as success.
    if (!p.FFileOpen || p.ProjectFileName.empty()) return true;
    try {
        // A backup does not mark the undo stack clean.
        SaveProject(p, p.ProjectFileName + ".bak");
        return true;
    } catch (const std::exception& e) {
        if (error) *error = e.what();
        return false;
    }
}

// ---- closing ----

void ProjectSession::Free()
{
    host_.ProjectHidden();
    project().FreeProject();
}

bool ProjectSession::CloseSource() { return SaveAndFree("Do you want to save before closing the project?"); }

bool ProjectSession::QueryQuit() { return SaveAndFree("Do you want to save before quitting?"); }

bool ProjectSession::SaveAndFree(const std::string& question)
{
    Project& p = project();
    if (!p.FFileOpen) return true;
    // On Yes, a cancelled Save As or a failed save keeps the project open and returns false.
    switch (p.Prompt->askYesNoCancel(question)) {
    case vshared::PromptAnswer::Cancel: return false;
    case vshared::PromptAnswer::Yes:
        if (!SaveProjectCommand()) return false;
        break;
    case vshared::PromptAnswer::No: break;
    }
    Free();
    return true;
}

} // namespace velto
