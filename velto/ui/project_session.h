#pragma once
#include "common/asif_binding.h"
#include "common/video_types.h"
#include "velto/core/editor.h"
#include "velto/core/editor_settings.h"
#include "velto/core/project_import.h"

#include <string>

// Opening, saving and closing projects: the editor's life cycle around a
// project, without widgets. The main window is its host.
namespace velto {

inline constexpr const char* ProjectFilter = "Velto Project V2 (*.vpj)|*.vpj";
inline const std::string OpenFilter = std::string("All Supported|") + vshared::VideoPatterns +
                                      ";*.vpj|Projects|*.vpj|Video|" + vshared::VideoPatterns + "|All Files|*";
inline constexpr const char* NewProjectCaption = "VELTO - New Project";
inline constexpr const char* CaptionPrefix = "VELTO - ";

// What the window does around the session's steps.
class SessionHost {
public:
    virtual ~SessionHost() = default;
    // The project is open and its frame maps computed: show it (track bar
    // range, display clip, controls for its type, zoom 1).
    virtual void ProjectShown() = 0;
    // The project is about to be freed: stop using its clips, stop playback
    // and show the no-project state.
    virtual void ProjectHidden() = 0;
    virtual void SetCaption(const std::string& caption) = 0;
    // A project file was opened or saved under this name (the recent projects).
    virtual void ProjectFileUsed(const std::string&) {}
    // A passing note for the status bar ("Saved …").
    virtual void ShowStatusMessage(const std::string&) {}
    // The dialog that chooses what to import from the default settings project.
    virtual PresetImportDialog& DefaultSettingsImport() = 0;
    // The audio file or delay changed (the Settings window shows them).
    virtual void AudioChanged() {}
};

class ProjectSession {
public:
    ProjectSession(Editor& editor, IAsifScriptEnvironment& env, EditorSettings& settings, SessionHost& host);

    Project& project() { return editor_.project(); }
    // The open dialog's file name: the last opened file.
    const std::string& OpenFileName() const { return openFileName_; }

    // OpenSource: closes the current project (asking), then opens a project
    // file (".vpj") or a video as a new project. False when nothing was
    // opened (cancelled, or failed with a message).
    bool OpenSource(const std::string& fileName);
    // CloseSource: asks about saving; false when the user cancelled (or the
    // save failed), and the project stays open.
    bool CloseSource();
    // Closing the main window: "Do you want to save before quitting?". True
    // when the program may end.
    bool QueryQuit();

    // "Save Project": to the project's file, or "Save Project As" without one.
    bool SaveProjectCommand();
    // "Save Project As": asks for the file name (suggesting the opened file's
    // name + ".vpj") and writes there.
    bool SaveProjectAs();
    // The main window's "Save" button: "Save Project", then all override
    // files when "Save all override files too" is set.
    bool SaveButton();
    // The automatic backup to the project file name + ".bak"; nothing for a
    // project without a file name. False when writing failed.
    bool Backup(std::string* error = nullptr);

    // Audio files that belong to the video: the video path without its
    // extension followed by anything, extension .ac3/.aac/.wav/.w64/.mp2.
    static std::vector<std::string> FindAudioFiles(const std::string& videoPath);
    // The delay in a name such as "movie delay -120ms.ac3" (0 when none).
    static int32_t AudioDelayOf(const std::string& fileName);

private:
    // Asks `question` about saving, saves on Yes, then frees the project; false on Cancel or a failed save.
    bool SaveAndFree(const std::string& question);
    void LoadProjectFile(const std::string& fileName);
    void LoadVideo(const std::string& fileName);
    // Builds the source and display clips and hands the source to the engine.
    void SetOriginalVideo(const std::string& videoPath, const TCutRanges& cuts);
    void AskDefaultSettingsImport();
    void LookForAudio();
    bool WriteProject(const std::string& fileName);
    void Free();
    std::string PluginDir() const;

    Editor& editor_;
    IAsifScriptEnvironment& env_;
    EditorSettings& settings_;
    SessionHost& host_;
    std::string openFileName_;
};

} // namespace velto
