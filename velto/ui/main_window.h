#pragma once
#include "common/asif_binding.h"
#include "common/qt/qt_prompt.h"
#include "velto/core/editor.h"
#include "velto/core/editor_settings.h"
#include "velto/core/key_table.h"
#include "velto/core/script_generator.h"
#include "velto/ui/frame_composition.h"
#include "velto/ui/frame_overlay.h"
#include "velto/ui/frame_source.h"
#include "velto/ui/project_session.h"
#include "velto/ui/side_windows.h"

#include <QMainWindow>
#include <QTimer>
#include <QUrl>

#include <functional>
#include <map>
#include <memory>

class QAction;
class QActionGroup;
class QLabel;
class QMenu;
class QPushButton;
class QScrollArea;
class QSlider;
class QStatusBar;

namespace velto {

class FrameView;
class MetricTimeline;
class ShortcutHook;

// Exit codes of a failed engine start.
constexpr int ExitEngineNotLoaded = 7000;
constexpr int ExitEnvironmentFailed = 7001;
constexpr int ExitEngineTooOld = 7002;

// The main window's commands, each one action made from the window's command
// table. The button panel, the pop-up menu and the menu bar show the same
// actions, so they run the same handler and share one enabled state; menus
// show the key table's shortcut beside the caption.
struct MainActions {
    // The button panel.
    QAction *open, *tryPattern, *reset, *tools, *rangeStart, *decimate, *postprocess, *play, *nextV;
    QAction *save, *switchMatch, *preview, *settings, *newSection, *noDecimate, *freezeFrame, *gotoFrame, *nextSection;
    // The pop-up menu.
    QAction *undo, *redo, *saveProjectAs, *saveProject, *saveAllOverrides, *saveMatches, *saveDecimate, *saveVfr,
        *saveAvs, *saveAudioAvs, *copyFrame, *showText, *showFrozen, *showTimeline, *playbackSpeed, *setPattern;
    QAction *switchPCN, *switchCNOnly, *switchPCOnly;
    QAction *patternGuidance, *setMinimalLength, *setEdgeCutoff, *setCPenalty, *useCCCNN, *useCCNNN, *useC,
        *experimental;
    QAction *sameAsLog, *guideZeroPostZero, *matchByVMetric, *onlyCNWithVThresh, *combinedVAndMMetric,
        *decimationByPattern, *exactTiming, *clearDecimated, *recalculatePostprocessed, *clearPostprocessed,
        *cMatchesToVFR, *lowestVMetricAtSectionBounds;
    QAction *noDecimateToSections, *croppingAndResizing, *showLogWindow, *savePostprocessingOverride,
        *sceneChangeFreezeframe, *sceneChangeFreezeframeWithoutThresholds;
    QAction* about;
    // The menu bar's own.
    QAction *playFromSectionStart, *playOn, *zoomIn, *zoomOut, *quit;
    // Sub-menus (the recent projects only in the menu bar).
    QMenu *switching, *guidance, *recalculate, *additional, *recent;
};

// The editor's main window: the frame view, track bar, button panel and
// status bar over one project, the start-up and the project's life cycle.
class TForm1 : public QMainWindow, public EditorWindow, public ProjectObserver, public SessionHost {
    Q_OBJECT
public:
    struct Options {
        // The settings file; empty: beside the program (EditorSettingsPath).
        std::string settingsPath;
        // Where questions go; null: Qt message boxes.
        vshared::UserPrompt* prompt = nullptr;
        // Starts the engine and makes the script environment (throws
        // EAsifException when the engine cannot be loaded,
        // EInitializationFailed when the environment cannot be created).
        std::function<std::unique_ptr<IAsifScriptEnvironment>()> makeEnvironment;
        // The plugin list; empty: filterlist.txt beside the program.
        std::string filterListPath;
    };

    TForm1();
    explicit TForm1(Options options);
    ~TForm1() override;

    // The engine part of start-up: starts the engine, creates the script
    // environment, checks its version and loads the plugin list. 0, or the
    // exit code after the error box.
    int StartEngine();

    // ---- for the side windows ----
    Editor& editor() { return editor_; }
    Project& project() { return project_; }
    EditorSettings& settings() { return settings_; }
    SettingsFile& settingsFile() { return settingsFile_; }
    KeyTable& keys() { return keys_; }
    vshared::UserPrompt& prompt() { return *prompt_; }
    IAsifScriptEnvironment* environment() { return env_.get(); }
    FrameSource& frameSource() { return frames_; }
    ProjectSession* session() { return session_.get(); }
    PluginContext pluginContext() { return plugins(); }
    void plugIn(SideWindowKind kind, SideWindow* window);
    // Keeps a side window until the main window ends (they go first).
    void adoptWindow(QWidget* window) { adopted_.emplace_back(window); }
    void setPresetImportDialog(PresetImportDialog* dialog) { presetImport_ = dialog; }

    // ---- state shown, for tests and the benchmark ----
    FrameView* frameView() const { return image_; }
    QLabel* statusLabel() const { return status_; }
    QSlider* trackBar() const { return trackBar_; }
    const MainActions& actions() const { return actions_; }
    // The panel's button of an action (null when it has none).
    QPushButton* button(const QAction* action) const;
    QMenu* popupMenu() const;
    // The caption of an action, without the shortcut the menus show.
    QString caption(const QAction* action) const;
    // Playback goes on past frames of high vmetric.
    bool playingOn() const { return playOn_; }
    // The pick of the picture shown, and whether a newer one is on its way.
    std::optional<FieldPick> shownPick() const { return shownPick_; }
    bool pictureCurrent() const { return !requestedPick_ || requestedPick_ == shownPick_; }
    bool playing() const { return playTimer_.isActive(); }
    bool toolbarVisible() const;
    OverlayOptions overlayOptions() const;
    QSize shownImageSize() const;
    ShortcutHook* shortcutHook() const { return hook_; }
    MetricTimeline* timeline() const { return timeline_; }
    bool timelineShown() const;

    // Opens a file (OpenSource); also the command-line argument and drops.
    bool openFile(const QString& fileName);
    // Files dropped on the window: the first one is opened (soon after). False
    // when it is not a local file.
    bool dropFiles(const QList<QUrl>& urls);
    // Opens the single command-line argument when it names an existing file.
    void openCommandLine(const QStringList& arguments);
    // Handles one key of the key table's encoding (the shortcut hook's work).
    bool dispatchKey(int virtualKey, TShortCut modifiers);

    // ---- EditorWindow ----
    bool Play() override;
    bool SetMultiple(int32_t multiple) override;
    bool Preview() override;
    bool Save() override;
    bool ToggleToolbar() override;
    bool ToggleTimeline() override;
    bool TogglePlayOn() override;
    bool EditPatterns() override;

    // ---- ProjectObserver ----
    void LogMessageAdded() override;
    void SectionListChanged() override;
    void PresetListChanged() override;
    void ListsRestored(unsigned lists) override;
    void HistoryChanged() override;
    void RedrawFrame() override;
    void ProjectClosed() override;

    // ---- SessionHost ----
    void ProjectShown() override;
    void ProjectHidden() override;
    void SetCaption(const std::string& caption) override;
    void ProjectFileUsed(const std::string& fileName) override;
    void ShowStatusMessage(const std::string& message) override;
    PresetImportDialog& DefaultSettingsImport() override;
    void AudioChanged() override;

signals:
    void projectOpened();
    void projectClosed();
    void frameDrawn();
    void sectionListChanged();
    void presetListChanged();
    // An undo or redo put these lists back (EditList bits).
    void listsRestored(unsigned lists);
    void logMessageAdded();
    void audioChanged();
    // A picture reached the view (tests and the benchmark wait for it).
    void picturePainted();

public slots:
    void redrawFrame() { RedrawFrame(); }
    void DrawFrame();

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // When a command can run.
    enum class Need { Nothing, Session, Project, TypeOne, ToolsWindow, PreviewWindow, SettingsWindow, CropWindow,
                      LogWindow, Undo, Redo };
    struct Command {
        QAction* MainActions::*action;
        const char* caption;
        Need need;
        int key; // the key event whose shortcut the menus show; -1 none
        std::function<void()> run;
        bool checkable = false;
    };
    struct Shown {
        QAction* action;
        QString caption;
        Need need;
        int key;
    };
    std::vector<Command> commandTable();
    void buildControls();
    void buildCommands();
    void buildMenus();
    void buildButtons();
    bool holds(Need need) const;
    // Enabled states, captions and shortcut texts from the project, the history and the key table.
    void updateCommands();
    void setCaption(QAction* action, const QString& caption);
    void fillRecentMenu();
    void openRecent(const QString& fileName);
    void setPlayOn(bool on);
    // Runs a command; an exception's message goes to the error box.
    void run(const std::function<void()>& command);
    void setControlsForType();
    // Sizes the window for the picture at the zoom; false when the screen cut it.
    bool fitWindow();
    void openSide(SideWindowKind kind);
    void showPopup(const QPoint& globalPos);
    void pictureArrived(const QImage& image, FieldPick pick, const QString& error);
    void playTick();
    void backupTick();
    void writeSettings();
    PluginContext plugins();

    Options options_;
    vshared::QtPrompt qtPrompt_;
    vshared::UserPrompt* prompt_;
    SettingsFile settingsFile_;
    EditorSettings settings_;
    KeyTable keys_;
    Project project_;
    Editor editor_;
    std::unique_ptr<IAsifScriptEnvironment> env_;
    std::unique_ptr<ProjectSession> session_;
    FrameSource frames_;
    std::map<SideWindowKind, SideWindow*> sides_;
    std::vector<std::unique_ptr<QWidget>> adopted_;
    PresetImportDialog* presetImport_ = nullptr;

    // The start-up caption, also shown without a project.
    QString startCaption_;
    int originalWidth_ = 720; // FOriginalWidth: overlay positions scale by it / 720
    bool showText_ = true;
    bool showFrozen_ = true;
    std::optional<FieldPick> requestedPick_;
    std::optional<FieldPick> shownPick_;
    bool backupFailed_ = false;
    QPoint toolbarRestorePos_;
    int panelHeight_ = 0;

    QScrollArea* imageBox_ = nullptr;
    FrameView* image_ = nullptr;
    MetricTimeline* timeline_ = nullptr;
    QSlider* trackBar_ = nullptr;
    QWidget* panel_ = nullptr;
    QLabel* status_ = nullptr;
    QStatusBar* statusBar_ = nullptr;
    MainActions actions_{};
    std::vector<Shown> shown_;
    std::map<const QAction*, QPushButton*> buttons_;
    QMenu* popup_ = nullptr;
    QMenu* aboutOnly_ = nullptr;
    QActionGroup* switching_ = nullptr;
    bool playOn_ = false;
    QTimer playTimer_;
    QTimer backupTimer_;
    ShortcutHook* hook_ = nullptr;
};

} // namespace velto
