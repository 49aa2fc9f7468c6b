/*
 * Builds and runs the editor's main window: frame view, metric timeline, track bar, button panel,
 * menus and status bar, all driven by one command table. Each table row becomes a QAction carrying
 * a Need, which updateCommands checks to enable it, and an optional key table entry, whose text is
 * shown in the menus while ShortcutHook and dispatchKey run the key itself. The window is also the
 * core's observer and session host: ProjectShown, DrawFrame and ProjectClosed keep the controls in
 * step with the project. DrawFrame asks FrameSource for a picture, and pictureArrived accepts it
 * only if it matches the latest request. StartEngine must succeed before anything can be opened,
 * since openFile and several commands need the session it creates.
 */
#include "velto/ui/main_window.h"
#include "common/vshared.h"

#include "common/filter_list.h"
#include "common/qt/window_fit.h"
#include "velto/core/editor_commands.h"
#include "velto/core/errors.h"
#include "velto/core/exact_timing.h"
#include "velto/core/frame_search.h"
#include "velto/core/metric_operations.h"
#include "velto/core/override_files.h"
#include "velto/core/project_file.h"
#include "velto/core/save_all_overrides.h"
#include "velto/ui/about_window.h"
#include "velto/ui/frame_view.h"
#include "velto/ui/key_hook.h"
#include "velto/ui/pattern_dialog.h"
#include "velto/ui/timeline/metric_timeline.h"

#include <QActionGroup>
#include <QApplication>
#include <QClipboard>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSlider>
#include <QStatusBar>
#include <QVBoxLayout>
#include <QWindow>

#include <cfenv>
#include <charconv>
#include <cstdio>

namespace velto {

namespace {

// 300000 ms is five minutes between automatic backups.
constexpr int BackupIntervalMs = 300000;
// Client height used to size the window while no clip gives an image size.
constexpr int DesignClientHeight = 615;
constexpr int ButtonWidth = 79;
constexpr int ButtonHeight = 19;

QString q(const std::string& s) { return QString::fromStdString(s); }

// Without the Project Settings Import window, importing the default
// settings takes everything the file offers.
class ImportEverything : public PresetImportDialog {
public:
    // Every preset is marked as selected and the action is ImportAll, so nothing is asked.
    PresetImportChoice Choose(const std::vector<PresetLine>& presets) override
    {
        PresetImportChoice choice;
        choice.action = PresetImportChoice::Action::ImportAll;
        choice.selected.assign(presets.size(), true);
        return choice;
    }
};

std::unique_ptr<IAsifScriptEnvironment> defaultEnvironment()
{
    // Called only to make sure the engine library loads. The environment is created afterwards.
    AsifLibraryHandle(); // EAsifException when the engine cannot be loaded
    return std::make_unique<TAsifScriptEnvironment>();
}

std::string programFolder() { return QCoreApplication::applicationDirPath().toStdString(); }

} // namespace

TForm1::TForm1() : TForm1(Options{}) {}

TForm1::TForm1(Options options)
    : options_(std::move(options)), qtPrompt_(this), prompt_(options_.prompt ? options_.prompt : &qtPrompt_),
      editor_(project_)
{
    setObjectName(QStringLiteral("Form1"));
    std::feclearexcept(FE_ALL_EXCEPT);
    startCaption_ = QString::fromLatin1(SavedByText);
    setWindowTitle(startCaption_);

    project_.Prompt = prompt_;
    project_.Observer = this;
    editor_.Window = this;

    // An empty settings path falls back to one derived from the executable's path.
    if (options_.settingsPath.empty())
        options_.settingsPath = EditorSettingsPath(QCoreApplication::applicationFilePath().toStdString());
    settingsFile_ = SettingsFile(options_.settingsPath);
    // Settings and the key table are read from the same ini before the commands are built, because
    // buildCommands reads the editor's flags and updateCommands reads keys_.
    settings_.Load(settingsFile_.Ini());
    keys_.Load(settingsFile_.Ini());
    editor_.LoadSettings(settings_);
    showText_ = settings_.ShowText;
    showFrozen_ = settings_.ShowFrozen;

    // Commands come first: buildControls creates buttons from actions_, and buildMenus fills menus
    // with them. The timeline check is set only once the timeline exists.
    buildCommands();
    buildControls();
    actions_.showTimeline->setChecked(timelineShown());
    buildMenus();
    connect(&frames_, &FrameSource::frameReady, this, &TForm1::pictureArrived);
    playTimer_.setInterval(33);
    connect(&playTimer_, &QTimer::timeout, this, &TForm1::playTick);
    backupTimer_.setInterval(BackupIntervalMs);
    connect(&backupTimer_, &QTimer::timeout, this, &TForm1::backupTick);

    // The hook is an application event filter, so shortcuts reach dispatchKey before any focused
    // widget.
    hook_ = new ShortcutHook([this](int key, TShortCut modifiers) { return dispatchKey(key, modifiers); }, this);
    qApp->installEventFilter(hook_);
    qApp->installEventFilter(new vshared::WindowFitter(this));
    setAcceptDrops(true);
    setControlsForType();
    // Sizes the window for the empty view at zoom 1.
    SetMultiple(1);
}

TForm1::~TForm1()
{
    sides_.clear();
    adopted_.clear();
    // The hook, timers and frame source are detached, and the observer and window links are cut,
    // before FreeProject. No observer or window call can then reach this object while the project
    // is freed.
    qApp->removeEventFilter(hook_);
    playTimer_.stop();
    backupTimer_.stop();
    frames_.setClip(nullptr);
    project_.Observer = nullptr;
    editor_.Window = nullptr;
    project_.FreeProject();
    session_.reset();
    writeSettings();
    env_.reset();
}

void TForm1::writeSettings()
{
    editor_.StoreSettings(settings_);
    settings_.ShowText = showText_;
    settings_.ShowFrozen = showFrozen_;
    settings_.ShowMetricTimeline = timelineShown();
    settings_.MetricTimelineFrames = timeline_->frames();
    // Settings and key table are stored in the one ini held by settingsFile_ and written together.
    // A failed write is reported rather than thrown, since this also runs from the destructor.
    settings_.Save(settingsFile_.Ini());
    keys_.Save(settingsFile_.Ini());
    try {
        settingsFile_.Write();
    } catch (const std::exception& e) {
        prompt_->showError("The settings could not be saved: " + vshared::errorMessage(e));
    }
}

// ---- start-up ----

int TForm1::StartEngine()
{
    try {
        // A makeEnvironment in the options replaces the default environment.
        env_ = options_.makeEnvironment ? options_.makeEnvironment() : defaultEnvironment();
    } catch (const EInitializationFailed& e) {
        prompt_->showError(e.what());
        return ExitEnvironmentFailed;
    } catch (const EAsifException& e) {
        prompt_->showError(e.what());
        return ExitEngineNotLoaded;
    }
    try {
        // The script asserts false with the engine's version as the message, so Invoke is expected
        // to throw EInvokeFailed carrying that version text.
        env_->CharArg("assert(false,string(versionnumber()))");
        env_->Invoke("Eval");
    } catch (const EInvokeFailed& e) {
        const std::string message = e.what();
        // Only the text after the last line feed is parsed. It must be one whole number: "2.6"
        // passes, while "2.5" or "2.6x" is rejected as too old.
        const size_t lineFeed = message.rfind('\n');
        const std::string tail = lineFeed == std::string::npos ? message : message.substr(lineFeed + 1);
        double version = 0;
        const auto [end, ec] = std::from_chars(tail.data(), tail.data() + tail.size(), version);
        if (ec != std::errc() || end != tail.data() + tail.size() || version < 2.55) {
            prompt_->showError("Too old avisynth version installed.\r\n2.5.5 or later required.");
            env_.reset();
            return ExitEngineTooOld;
        }
    }
    try {
        // A filter list that fails to load is reported, and start-up goes on.
        LoadFilterList(options_.filterListPath.empty() ? programFolder() + "/filterlist.txt" : options_.filterListPath);
    } catch (const EAsifException& e) {
        prompt_->showError(e.what());
    }
    // The session takes the engine environment, so it can only be made once env_ exists.
    session_ = std::make_unique<ProjectSession>(editor_, *env_, settings_, *this);
    // Re-evaluates the Needs, so Session commands such as Open become enabled now that session_
    // exists.
    setControlsForType();
    return 0;
}

void TForm1::openCommandLine(const QStringList& arguments)
{
    if (arguments.size() != 1) return;
    if (QFileInfo(arguments.front()).isFile()) openFile(QFileInfo(arguments.front()).absoluteFilePath());
}

bool TForm1::openFile(const QString& fileName)
{
    if (!session_) return false;
    // Playback stops before a new file replaces the current one.
    playTimer_.stop();
    return session_->OpenSource(fileName.toStdString());
}

// ---- controls ----

void TForm1::buildControls()
{
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    imageBox_ = new QScrollArea(central);
    imageBox_->setObjectName(QStringLiteral("ImageBox"));
    imageBox_->setFrameShape(QFrame::NoFrame);
    // The scroll area keeps FrameView at the size given by setShownSize instead of stretching it,
    // so a larger image scrolls.
    imageBox_->setWidgetResizable(false);
    imageBox_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    imageBox_->setFocusPolicy(Qt::NoFocus);
    image_ = new FrameView;
    image_->setScrollArea(imageBox_);
    imageBox_->setWidget(image_);
    connect(image_, &FrameView::contextMenuWanted, this, &TForm1::showPopup);
    layout->addWidget(imageBox_, 1);

    // The metric timeline, docked under the frame view; it seeks as the track bar does.
    timeline_ = new MetricTimeline(project_, central);
    timeline_->setFrames(settings_.MetricTimelineFrames);
    timeline_->setVisible(settings_.ShowMetricTimeline);
    connect(timeline_, &MetricTimeline::frameChosen, this, [this](int32_t frame) {
        // Seeks only when the frame actually changes, so the timeline reporting the current frame
        // does nothing.
        if (project_.FFileOpen && frame != project_.CurrentFrame) editor_.GoToFrame(frame);
    });
    layout->addWidget(timeline_);

    trackBar_ = new QSlider(Qt::Horizontal, central);
    trackBar_->setObjectName(QStringLiteral("TrackBar1"));
    trackBar_->setTickPosition(QSlider::NoTicks);
    trackBar_->setPageStep(50);
    trackBar_->setFocusPolicy(Qt::NoFocus);
    connect(trackBar_, &QSlider::valueChanged, this, [this](int value) {
        // DrawFrame sets the slider with its signals blocked, so this reacts only to the user's
        // moves.
        if (project_.FFileOpen && value != project_.CurrentFrame) editor_.GoToFrame(value);
    });
    layout->addWidget(trackBar_);

    panel_ = new QWidget(central);
    panel_->setObjectName(QStringLiteral("Panel1"));
    auto* grid = new QGridLayout(panel_);
    grid->setContentsMargins(2, 1, 2, 1);
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(1);
    layout->addWidget(panel_);
    buildButtons();
    panel_->adjustSize();
    // Kept for fitWindow, which adds it to the chrome while the panel is shown and subtracts it
    // for the empty-view height.
    panelHeight_ = panel_->sizeHint().height();

    statusBar_ = new QStatusBar(this);
    statusBar_->setObjectName(QStringLiteral("StatusBar1"));
    statusBar_->setSizeGripEnabled(false);
    status_ = new QLabel(statusBar_);
    status_->setObjectName(QStringLiteral("StatusText"));
    statusBar_->addWidget(status_, 1);
    setStatusBar(statusBar_);
    setCentralWidget(central);
}

std::vector<TForm1::Command> TForm1::commandTable()
{
    // The helpers wrap each editor call in run(), so an exception from a command is shown as an
    // error instead of leaving the action's slot.
    auto simple = [this](void (Editor::*op)()) { return [this, op] { run([this, op] { (editor_.*op)(); }); }; };
    auto command = [this](void (*op)(Editor&)) { return [this, op] { run([this, op] { op(editor_); }); }; };
    auto projectCommand = [this](void (*op)(const Project&)) {
        return [this, op] { run([this, op] { op(project_); }); };
    };
    // Radio items of the Switching group only store their mode in editor_.SwitchMethod.
    auto switching = [this](int mode) { return [this, mode] { editor_.SwitchMethod = mode; }; };
    // Copies a checkable action's state into an Editor flag; both are named by member pointers.
    auto family = [this](bool Editor::*flag, QAction* MainActions::*action) {
        return [this, flag, action] { editor_.*flag = (actions_.*action)->isChecked(); };
    };
    using A = MainActions;
    using N = Need;
    // Each row gives the action slot, caption, enabling Need, key table entry (-1 for none) and
    // command, plus an optional true that makes the action checkable.
    return {
        // The button panel.
        {&A::open, "Open", N::Session, -1,
         [this] {
             // While a project is open, this command closes it; updateCommands shows it as
             // "Close".
             if (project_.FFileOpen) {
                 run([this] { session_->CloseSource(); });
                 return;
             }
             // Cancelling yields no file, and nothing is opened.
             std::optional<std::string> file = prompt_->askOpenFile(OpenFilter, session_->OpenFileName());
             if (file) openFile(q(*file));
         }},
        {&A::tryPattern, "Try Pattern", N::TypeOne, keTryPattern, simple(&Editor::TryPattern)},
        {&A::reset, "Reset", N::TypeOne, -1, simple(&Editor::ResetButton)},
        {&A::tools, "Tools", N::ToolsWindow, -1, [this] { openSide(SideWindowKind::Tools); }},
        {&A::rangeStart, "Range Start", N::Project, keRangeStart, simple(&Editor::RangeStart)},
        {&A::decimate, "Decimate", N::TypeOne, keDecimate, simple(&Editor::Decimate)},
        {&A::postprocess, "Postprocess", N::TypeOne, kePostprocess, simple(&Editor::Postprocess)},
        {&A::play, "Play", N::Project, kePlay, [this] { Play(); }},
        {&A::nextV, "Next V", N::TypeOne, keNextVMatch, [this] { run([this] { FindNextV(editor_); }); }},
        {&A::save, "Save", N::Project, keSave, [this] { Save(); }},
        {&A::switchMatch, "Switch", N::TypeOne, keSwitch, simple(&Editor::Switch)},
        {&A::preview, "Preview", N::PreviewWindow, kePreview, [this] { Preview(); }},
        {&A::settings, "Settings", N::SettingsWindow, -1, [this] { openSide(SideWindowKind::Settings); }},
        {&A::newSection, "New Section", N::Project, keSectionStart, command(&NewSection)},
        {&A::noDecimate, "No Decimate", N::TypeOne, keNoDecimate, simple(&Editor::NoDecimate)},
        {&A::freezeFrame, "FreezeFrame", N::Project, keFreezeframe, command(&FreezeFrameButton)},
        {&A::gotoFrame, "Goto", N::Project, keGotoFrame, command(&Goto)},
        {&A::nextSection, "Next Section", N::Project, keNextSection, command(&NextSection)},

        // The pop-up menu.
        {&A::undo, "Undo", N::Undo, keUndo, [this] { run([this] { editor_.Undo(); }); }},
        {&A::redo, "Redo", N::Redo, keRedo, [this] { run([this] { editor_.Redo(); }); }},
        {&A::saveProjectAs, "Save Project As", N::Project, -1, [this] { run([this] { session_->SaveProjectAs(); }); }},
        {&A::saveProject, "Save Project", N::Project, -1, [this] { run([this] { session_->SaveProjectCommand(); }); }},
        {&A::saveAllOverrides, "Save All Overrides (Project Path)", N::Project, -1,
         [this] {
             run([this] {
                 SaveAllOverrides(project_, plugins());
                 ShowStatusMessage("Override files written beside " + project_.ProjectFileName);
             });
         }},
        {&A::saveMatches, "Save Matches", N::TypeOne, -1, projectCommand(&SaveMatchesCommand)},
        {&A::saveDecimate, "Save Decimate", N::TypeOne, -1, projectCommand(&SaveDecimateCommand)},
        {&A::saveVfr, "Save VFR", N::TypeOne, -1, projectCommand(&SaveVfrCommand)},
        {&A::saveAvs, "Save Avs", N::Project, -1, [this] { run([this] { SaveAvsCommand(project_, plugins()); }); }},
        {&A::saveAudioAvs, "Save Audio Avs", N::Project, -1,
         [this] {
             run([this] {
                 // The audio script uses the frame rate of the original video.
                 const VideoInfo vi = project_.FOriginalVideo->GetVideoInfo();
                 SaveAudioAvsCommand(project_, plugins(), vi.fps_numerator, vi.fps_denominator);
             });
         }},
        {&A::copyFrame, "Copy Frame to Clipboard", N::Project, -1,
         [this] {
             // Copies the composed picture at clip size. The overlay text is a separate layer and
             // is not included.
             if (!image_->image().isNull()) QGuiApplication::clipboard()->setImage(image_->image());
         }},
        {&A::showText, "Show Text", N::Nothing, -1,
         [this] {
             showText_ = actions_.showText->isChecked();
             DrawFrame();
         },
         true},
        {&A::showFrozen, "Show Frozen", N::Nothing, -1,
         [this] {
             showFrozen_ = actions_.showFrozen->isChecked();
             DrawFrame();
         },
         true},
        {&A::showTimeline, "Show Metric Timeline", N::Nothing, keToggleTimeline,
         [this] {
             timeline_->setVisible(actions_.showTimeline->isChecked());
             fitWindow();
         },
         true},
        {&A::playbackSpeed, "Playback Speed", N::Nothing, -1,
         [this] {
             std::optional<std::string> text =
                 prompt_->askText("Playback Speed", "FPS:", std::to_string(settings_.Speed));
             if (!text) return;
             int speed = -1;
             const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), speed);
             // Text that is not entirely an integer gives -1, and any value of 0 or less becomes
             // 30 fps; "24" gives 24, "25x" gives 30.
             if (ec != std::errc() || end != text->data() + text->size()) speed = -1;
             settings_.Speed = speed <= 0 ? 30 : speed;
         }},
        {&A::setPattern, "Set Pattern", N::TypeOne, keOpenTryPatternDialog, simple(&Editor::SetPattern)},
        {&A::switchPCN, "P/C/N", N::Nothing, -1, switching(SwitchPCN), true},
        {&A::switchCNOnly, "C/N Only", N::Nothing, -1, switching(SwitchCNOnly), true},
        {&A::switchPCOnly, "P/C Only", N::Nothing, -1, switching(SwitchPCOnly), true},
        {&A::patternGuidance, "Pattern Guidance", N::TypeOne, -1, command(&PatternGuidanceCommand)},
        {&A::setMinimalLength, "Set minimal length", N::TypeOne, -1, command(&SetPatternGuidanceMinimalLength)},
        {&A::setEdgeCutoff, "Set edge cutoff", N::TypeOne, -1, command(&SetPatternGuidanceEdgeCutoff)},
        {&A::setCPenalty, "Set c penalty", N::TypeOne, -1, command(&SetPatternGuidanceCPenalty)},
        {&A::useCCCNN, "Use cccnn", N::TypeOne, -1, family(&Editor::PGUseCCCNN, &A::useCCCNN), true},
        {&A::useCCNNN, "Use ccnnn", N::TypeOne, -1, family(&Editor::PGUseCCNNN, &A::useCCNNN), true},
        {&A::useC, "Use c", N::TypeOne, -1, family(&Editor::PGUseC, &A::useC), true},
        // Not available: shown, never enabled.
        {&A::experimental, "Use Experimental Algorithm", N::Nothing, -1, [] {}, true},
        {&A::sameAsLog, "Same As Log (Matches only)", N::TypeOne, -1, command(&SameAsLog)},
        {&A::guideZeroPostZero, "Guide=0, Post=0", N::TypeOne, -1, command(&GuideZeroPostZero)},
        {&A::matchByVMetric, "Match by VMetric", N::TypeOne, -1, command(&MatchByVMetricCommand)},
        {&A::onlyCNWithVThresh, "Only C/N With VThresh Interlacing Considered", N::TypeOne, -1,
         command(&OnlyCNWithVThresh)},
        {&A::combinedVAndMMetric, "Combined V and M metric", N::TypeOne, -1, command(&CombinedVAndMMetric)},
        {&A::decimationByPattern, "Decimation by Pattern", N::TypeOne, -1, simple(&Editor::DecimationByPattern)},
        {&A::exactTiming, "Exact Timing", N::TypeOne, -1, command(&ExactTimingCommand)},
        {&A::clearDecimated, "Clear Decimated", N::TypeOne, -1, command(&ClearDecimated)},
        {&A::recalculatePostprocessed, "Recalculate Postprocessed", N::TypeOne, -1, command(&RecalculatePostprocessed)},
        {&A::clearPostprocessed, "Clear Postprocessed", N::TypeOne, -1, command(&ClearPostprocessed)},
        {&A::cMatchesToVFR, "C Matches to VFR", N::TypeOne, -1, command(&CMatchesToVFR)},
        {&A::lowestVMetricAtSectionBounds, "Select Lowest Vmetric at Section bounds", N::TypeOne, -1,
         command(&SelectLowestVMetricAtSectionBounds)},
        {&A::noDecimateToSections, "NoDecimate to Sections", N::Nothing, -1,
         [this] { project_.NoDecimateToSections = actions_.noDecimateToSections->isChecked(); }, true},
        {&A::croppingAndResizing, "Cropping and Resizing", N::CropWindow, -1,
         [this] { openSide(SideWindowKind::CropResize); }},
        {&A::showLogWindow, "Show Log Window", N::LogWindow, -1, [this] { openSide(SideWindowKind::Log); }},
        {&A::savePostprocessingOverride, "Save Postprocessing Override", N::Project, -1,
         projectCommand(&SavePostprocessingOverrideCommand)},
        {&A::sceneChangeFreezeframe, "Scene Change Freezeframe", N::Project, -1, command(&SceneChangeFreezeframe)},
        {&A::sceneChangeFreezeframeWithoutThresholds, "Scene Change Freezeframe (without thresholds)", N::Project,
         -1, command(&SceneChangeFreezeframeWithoutThresholds)},
        {&A::about, "About", N::Nothing, -1, [this] { AboutWindow(this).exec(); }},

        // The menu bar's own.
        {&A::playFromSectionStart, "Play From Section Start", N::Project, kePlayFromSectionStart,
         [this] { run([this] { RunKeyEvent(editor_, kePlayFromSectionStart); }); }},
        {&A::playOn, "Play On Past High VMetric", N::Nothing, keTogglePlayOn,
         [this] { setPlayOn(actions_.playOn->isChecked()); }, true},
        {&A::zoomIn, "Zoom In", N::Project, keZoomIn, [this] { run([this] { ZoomStep(editor_, true); }); }},
        {&A::zoomOut, "Zoom Out", N::Project, keZoomOut, [this] { run([this] { ZoomStep(editor_, false); }); }},
        {&A::quit, "Quit", N::Nothing, -1, [this] { close(); }},
    };
}

void TForm1::buildCommands()
{
    for (Command& c : commandTable()) {
        auto* action = new QAction(QString::fromLatin1(c.caption), this);
        action->setObjectName(QString::fromLatin1(c.caption));
        action->setCheckable(c.checkable);
        // The lambda owns the moved command and runs it on each trigger.
        connect(action, &QAction::triggered, this, [run = std::move(c.run)] { run(); });
        // Fills the MainActions slot named in the row, so every slot named in the table is set
        // before buildButtons and buildMenus read it.
        actions_.*c.action = action;
        // shown_ keeps the bare caption, the Need and the key per action; updateCommands rebuilds
        // the visible text from it.
        shown_.push_back({action, QString::fromLatin1(c.caption), c.need, c.key});
    }
    actions_.showText->setChecked(showText_);
    actions_.showFrozen->setChecked(showFrozen_);
    actions_.noDecimateToSections->setChecked(project_.NoDecimateToSections);
    actions_.useCCCNN->setChecked(editor_.PGUseCCCNN);
    actions_.useCCNNN->setChecked(editor_.PGUseCCNNN);
    actions_.useC->setChecked(editor_.PGUseC);
    switching_ = new QActionGroup(this);
    for (QAction* mode : {actions_.switchPCN, actions_.switchCNOnly, actions_.switchPCOnly}) switching_->addAction(mode);
    // The group's index is taken from SwitchMethod in the order the actions were added above, so a
    // SwitchMethod of 1 checks "C/N Only".
    switching_->actions().at(editor_.SwitchMethod)->setChecked(true);
}

void TForm1::buildButtons()
{
    const MainActions& a = actions_;
    // Two rows of nine buttons, in panel order.
    QAction* const rows[2][9] = {
        {a.open, a.tryPattern, a.reset, a.tools, a.rangeStart, a.decimate, a.postprocess, a.play, a.nextV},
        {a.save, a.switchMatch, a.preview, a.settings, a.newSection, a.noDecimate, a.freezeFrame, a.gotoFrame,
         a.nextSection},
    };
    auto* grid = static_cast<QGridLayout*>(panel_->layout());
    for (int row = 0; row < 2; ++row) {
        for (int column = 0; column < 9; ++column) {
            QAction* action = rows[row][column];
            auto* button = new QPushButton(caption(action), panel_);
            button->setObjectName(action->objectName());
            button->setFocusPolicy(Qt::NoFocus);
            button->setMinimumSize(ButtonWidth, ButtonHeight);
            button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            // The button triggers its action. The action's changed signal copies its enabled state
            // and caption back, so updateCommands steers buttons and menus alike.
            connect(button, &QPushButton::clicked, action, &QAction::trigger);
            connect(action, &QAction::changed, button, [this, button, action] {
                button->setEnabled(action->isEnabled());
                // Buttons show the bare caption, without the shortcut text that updateCommands
                // adds to the action's own text.
                button->setText(caption(action));
            });
            grid->addWidget(button, row, column);
            buttons_[action] = button;
        }
    }
    // The right mouse button on "Goto" asks for a time instead of a frame number.
    QPushButton* gotoButton = buttons_.at(a.gotoFrame);
    // Sends right clicks on Goto to a custom handler instead of a context menu.
    gotoButton->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(gotoButton, &QWidget::customContextMenuRequested, this, [this] {
        if (project_.FFileOpen) run([this] { GotoTime(editor_); });
    });
}

QPushButton* TForm1::button(const QAction* action) const
{
    auto it = buttons_.find(action);
    // Returns null for actions that have no panel button.
    return it == buttons_.end() ? nullptr : it->second;
}

QString TForm1::caption(const QAction* action) const
{
    // Actions not in shown_ fall back to their own text, and a null action gives an empty caption.
    for (const Shown& s : shown_)
        if (s.action == action) return s.caption;
    return action ? action->text() : QString();
}

void TForm1::setCaption(QAction* action, const QString& text)
{
    for (Shown& s : shown_)
        if (s.action == action) s.caption = text;
}

// The full pop-up needs an open project; otherwise only About is offered.
QMenu* TForm1::popupMenu() const { return project_.FFileOpen ? popup_ : aboutOnly_; }

void TForm1::buildMenus()
{
    const MainActions& a = actions_;
    // Every menu refreshes the commands on aboutToShow, so enabling, captions and shortcut text
    // are current whenever it opens.
    auto menu = [this](QMenu* parent, const QString& title, const char* name) {
        QMenu* m = parent ? parent->addMenu(title) : new QMenu(title, this);
        m->setObjectName(QString::fromLatin1(name));
        connect(m, &QMenu::aboutToShow, this, &TForm1::updateCommands);
        return m;
    };
    // A nullptr in the list stands for a separator.
    auto fill = [](QMenu* m, std::initializer_list<QAction*> items) {
        for (QAction* item : items) {
            if (item) m->addAction(item);
            else m->addSeparator();
        }
    };

    actions_.switching = menu(nullptr, "Switching", "Switching");
    fill(a.switching, {a.switchPCN, a.switchCNOnly, a.switchPCOnly});
    actions_.guidance = menu(nullptr, "Pattern Guidance", "PatternGuidanceMenu");
    fill(a.guidance, {a.patternGuidance, a.setMinimalLength, a.setEdgeCutoff, a.setCPenalty, nullptr, a.useCCCNN,
                      a.useCCNNN, a.useC, a.experimental});
    actions_.recalculate = menu(nullptr, "Recalculate Matches", "RecalculateMatches");
    fill(a.recalculate, {a.sameAsLog, a.guideZeroPostZero, a.matchByVMetric, a.onlyCNWithVThresh,
                         a.combinedVAndMMetric, a.decimationByPattern, a.exactTiming, a.clearDecimated,
                         a.recalculatePostprocessed, a.clearPostprocessed, a.cMatchesToVFR,
                         a.lowestVMetricAtSectionBounds});
    actions_.additional = menu(nullptr, "Additional", "Additional");
    fill(a.additional, {a.noDecimateToSections, a.croppingAndResizing, a.showLogWindow, a.savePostprocessingOverride,
                        a.sceneChangeFreezeframe, a.sceneChangeFreezeframeWithoutThresholds});
    actions_.recent = menu(nullptr, "Recent Projects", "RecentProjects");
    // The recent list is rebuilt each time its menu opens, so it always shows the current
    // settings.
    connect(a.recent, &QMenu::aboutToShow, this, &TForm1::fillRecentMenu);

    popup_ = menu(nullptr, QString(), "PopupMenu1");
    fill(popup_, {a.undo, a.redo, nullptr, a.saveProjectAs, a.saveProject, nullptr, a.saveAllOverrides,
                  a.saveMatches, a.saveDecimate, a.saveVfr, a.saveAvs, a.saveAudioAvs, nullptr, a.copyFrame,
                  a.showText, a.showFrozen, a.showTimeline, a.playbackSpeed, a.setPattern});
    // The same submenu objects are shared by the pop-up and the menu bar, so their entries and
    // states match.
    popup_->addMenu(a.switching);
    popup_->addSeparator();
    popup_->addMenu(a.guidance);
    popup_->addMenu(a.recalculate);
    popup_->addMenu(a.additional);
    popup_->addSeparator();
    popup_->addAction(a.about);

    aboutOnly_ = menu(nullptr, QString(), "AboutMenu");
    aboutOnly_->addAction(a.about);

    // The menu bar: the pop-up menu's commands and the panel's, by subject. No
    // mnemonics: Alt with a letter belongs to the key table.
    QMenuBar* bar = menuBar();
    QMenu* file = menu(nullptr, "File", "FileMenu");
    fill(file, {a.open});
    file->addMenu(a.recent);
    fill(file, {nullptr, a.save, a.saveProject, a.saveProjectAs, nullptr, a.saveAllOverrides, a.saveMatches,
                a.saveDecimate, a.saveVfr, a.saveAvs, a.saveAudioAvs, a.savePostprocessingOverride, nullptr, a.quit});
    QMenu* edit = menu(nullptr, "Edit", "EditMenu");
    fill(edit, {a.undo, a.redo, nullptr, a.rangeStart, a.newSection, a.freezeFrame, nullptr, a.switchMatch,
                a.reset, a.tryPattern, a.setPattern, a.decimate, a.noDecimate, a.postprocess});
    edit->addMenu(a.switching);
    QMenu* view = menu(nullptr, "View", "ViewMenu");
    fill(view, {a.gotoFrame, a.nextSection, a.nextV, nullptr, a.zoomIn, a.zoomOut, nullptr, a.showText,
                a.showFrozen, a.showTimeline, nullptr, a.copyFrame});
    QMenu* playback = menu(nullptr, "Playback", "PlaybackMenu");
    fill(playback, {a.play, a.playFromSectionStart, a.playOn, nullptr, a.playbackSpeed});
    QMenu* matching = menu(nullptr, "Matching", "MatchingMenu");
    matching->addMenu(a.guidance);
    matching->addMenu(a.recalculate);
    QMenu* tools = menu(nullptr, "Tools", "ToolsMenu");
    fill(tools, {a.tools, a.settings, a.preview, nullptr});
    tools->addMenu(a.additional);
    QMenu* help = menu(nullptr, "Help", "HelpMenu");
    fill(help, {a.about});
    for (QMenu* m : {file, edit, view, playback, matching, tools, help}) bar->addMenu(m);
}

bool TForm1::holds(Need need) const
{
    const bool open = project_.FFileOpen;
    switch (need) {
    case Need::Nothing: return true;
    case Need::Session: return session_ != nullptr;
    case Need::Project: return open;
    // TypeOne means an open project in field matching mode.
    case Need::TypeOne: return open && project_.OpenMode == ProjectTypeFieldMatching;
    case Need::ToolsWindow: return open && sides_.count(SideWindowKind::Tools);
    case Need::PreviewWindow: return open && sides_.count(SideWindowKind::Preview);
    // The Settings window needs only to be plugged in, not an open project.
    case Need::SettingsWindow: return sides_.count(SideWindowKind::Settings);
    case Need::CropWindow: return open && sides_.count(SideWindowKind::CropResize);
    case Need::LogWindow: return open && sides_.count(SideWindowKind::Log);
    case Need::Undo: return editor_.undoStack().CanUndo();
    case Need::Redo: return editor_.undoStack().CanRedo();
    }
    return false;
}

void TForm1::updateCommands()
{
    // Nothing to update until buildCommands has filled shown_.
    if (shown_.empty()) return;
    const bool open = project_.FFileOpen;
    const UndoStack& history = editor_.undoStack();
    // The undo items name the step they take back or redo, e.g. "Undo Pattern Guidance".
    setCaption(actions_.undo, q(history.UndoText()));
    setCaption(actions_.redo, q(history.RedoText()));
    // setCaption changes only shown_; the loop below writes the texts to the actions.
    setCaption(actions_.open, open ? "Close" : "Open");
    // While the editor is trying a pattern, Reset is shown as "Use Pattern".
    setCaption(actions_.reset, open && editor_.FTryPattern ? "Use Pattern" : "Reset");
    for (const Shown& s : shown_) {
        s.action->setEnabled(holds(s.need));
        // The key table's shortcut, shown in the menus' shortcut column; the
        // shortcut hook alone handles the key, so it runs once.
        const std::string shortcut = s.key >= 0 ? ShortCutToText(keys_.ShortCut(s.key)) : std::string();
        // The visible text is the caption, a tab, then the shortcut text. With no key entry, or an
        // empty shortcut, it is just the caption.
        s.action->setText(shortcut.empty() ? s.caption : s.caption + QStringLiteral("\t") + q(shortcut));
    }
    for (QMenu* sub : {actions_.switching, actions_.guidance, actions_.recalculate})
        sub->menuAction()->setEnabled(holds(Need::TypeOne));
    actions_.additional->menuAction()->setEnabled(open);
    // Recent Projects needs a session and at least one remembered file.
    actions_.recent->menuAction()->setEnabled(session_ && !settings_.RecentProjects.empty());
    trackBar_->setEnabled(open);
}

void TForm1::fillRecentMenu()
{
    QMenu* menu = actions_.recent;
    menu->clear();
    int number = 0;
    for (const std::string& file : settings_.RecentProjects) {
        const QString name = q(file);
        // Entries are numbered from 1 in list order, each number followed by the file name.
        QAction* entry = menu->addAction(QStringLiteral("%1 %2").arg(++number).arg(name));
        entry->setData(name);
        // The name is captured by value, since the menu and its actions are rebuilt on every
        // opening.
        connect(entry, &QAction::triggered, this, [this, name] { openRecent(name); });
    }
}

void TForm1::openRecent(const QString& fileName)
{
    if (!session_) return;
    // A missing file is removed from the list and reported instead of opened. updateCommands then
    // disables the menu if the list is now empty.
    if (!QFileInfo(fileName).isFile()) {
        settings_.RemoveRecentProject(fileName.toStdString());
        prompt_->showError("The project \"" + fileName.toStdString() +
                           "\" no longer exists. It is taken off the recent projects.");
        updateCommands();
        return;
    }
    openFile(fileName);
}

void TForm1::ProjectFileUsed(const std::string& fileName)
{
    // Stored as an absolute path, so the entry stays valid whatever the current folder is.
    settings_.AddRecentProject(QFileInfo(q(fileName)).absoluteFilePath().toStdString());
    updateCommands();
}

void TForm1::showPopup(const QPoint& globalPos)
{
    if (!project_.FFileOpen) {
        aboutOnly_->popup(globalPos);
        return;
    }
    popup_->popup(globalPos);
}

// EAbort ends a command silently. Any other std::exception shows its message and redraws the
// frame, so the view matches the state the command left.
void TForm1::run(const std::function<void()>& command)
{
    try {
        command();
    } catch (const EAbort&) {
    } catch (const std::exception& e) {
        prompt_->showError(e.what());
        DrawFrame();
    }
}

PluginContext TForm1::plugins()
{
    std::string dir = settings_.PluginDir;
    // Ensures a trailing slash so file names can be appended; an empty directory stays empty.
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return PluginContext{dir, &FilterList(), env_.get()};
}

void TForm1::plugIn(SideWindowKind kind, SideWindow* window)
{
    // A null window unplugs its kind, and the Needs that depend on side windows are re-evaluated
    // at once.
    if (window) sides_[kind] = window;
    else sides_.erase(kind);
    setControlsForType();
}

void TForm1::openSide(SideWindowKind kind)
{
    auto it = sides_.find(kind);
    // Opening runs inside run(), so an exception shows as an error box.
    if (it != sides_.end()) run([&] { it->second->Open(); });
}

void TForm1::setControlsForType()
{
    updateCommands();
    // Backups run only while a project is open.
    if (project_.FFileOpen) backupTimer_.start();
    else backupTimer_.stop();
}

// ---- session host ----

void TForm1::ProjectShown()
{
    const VideoInfo vi = project_.FFieldClip->GetVideoInfo();
    // Both picks are cleared, so the first DrawFrame for the new clip always requests a picture.
    requestedPick_.reset();
    shownPick_.reset();
    image_->setImage(QImage());
    frames_.setClip(project_.FFieldClip);
    {
        // Signals are blocked so setting range and value does not seek. A clip of 100 frames gives
        // the range 0..99; an empty clip gives 0..0.
        QSignalBlocker block(trackBar_);
        trackBar_->setRange(0, std::max(0, vi.num_frames - 1));
        trackBar_->setValue(project_.CurrentFrame);
    }
    setControlsForType();
    SetMultiple(1);
    emit projectOpened();
}

void TForm1::ProjectHidden()
{
    playTimer_.stop();
    frames_.setClip(nullptr);
    requestedPick_.reset();
    shownPick_.reset();
}

void TForm1::ProjectClosed()
{
    playTimer_.stop();
    image_->setImage(QImage());
    image_->overlay()->setText({});
    status_->clear();
    timeline_->update();
    {
        QSignalBlocker block(trackBar_);
        trackBar_->setRange(0, 0);
    }
    setWindowTitle(startCaption_);
    setWindowModified(false);
    setControlsForType();
    // Refits the window for the project's zoom; a multiple of 0 keeps the current zoom.
    SetMultiple(project_.ZoomMultiple);
    emit projectClosed();
}

void TForm1::SetCaption(const std::string& caption)
{
    // "[*]" is where Qt puts the modified mark when windowModified is set.
    setWindowTitle(q(caption) + QStringLiteral("[*]"));
    setWindowModified(editor_.undoStack().Modified());
}

void TForm1::ShowStatusMessage(const std::string& message) { statusBar_->showMessage(q(message), 5000); }

PresetImportDialog& TForm1::DefaultSettingsImport()
{
    // Without a supplied dialog, one shared ImportEverything answers for every import.
    static ImportEverything everything;
    return presetImport_ ? *presetImport_ : everything;
}

void TForm1::AudioChanged() { emit audioChanged(); }

// ---- observer ----

void TForm1::LogMessageAdded() { emit logMessageAdded(); }
void TForm1::SectionListChanged() { emit sectionListChanged(); }
void TForm1::PresetListChanged() { emit presetListChanged(); }
void TForm1::ListsRestored(unsigned lists) { emit listsRestored(lists); }

void TForm1::HistoryChanged()
{
    updateCommands();
    // The title's unsaved-changes mark follows the history's saved state.
    setWindowModified(project_.FFileOpen && editor_.undoStack().Modified());
}

void TForm1::RedrawFrame()
{
    if (!project_.FFileOpen) return;
    // The Tools window's lists follow the position: the section holding it
    // and its preset are selected.
    const TSectionInfo section = project_.SectionInfo(project_.CurrentFrame);
    // A negative index means the frame lies in no section, and the selections are left as they
    // are.
    if (section.Index >= 0) {
        project_.Sections.SelectOnly(section.Index);
        project_.Presets.SelectOnly(project_.PresetIndexOf(section.Preset));
    }
    DrawFrame();
}

// ---- frame view ----

OverlayOptions TForm1::overlayOptions() const
{
    OverlayOptions o;
    o.showText = showText_;
    o.showFrozen = showFrozen_;
    o.showMetric = settings_.ShowMetric;
    o.showSection = settings_.ShowSection;
    o.showPattern = settings_.ShowPattern;
    o.showFreezeframes = settings_.ShowFF;
    o.showFrameNumber = settings_.ShowFrameNumber;
    o.showCustomListInfo = settings_.ShowCLInfo;
    return o;
}

void TForm1::DrawFrame()
{
    if (!project_.FFileOpen) return;
    const int32_t pos = project_.CurrentFrame;
    {
        QSignalBlocker block(trackBar_);
        trackBar_->setValue(pos);
    }
    if (std::optional<FieldPick> pick = PickFields(editor_, pos, showFrozen_)) {
        // Requests a picture only when the pick differs from the last request, or when nothing is
        // shown yet. A pick already on screen is not requested again, so redrawing the same frame
        // costs no decode.
        if (pick != requestedPick_ || !shownPick_) {
            requestedPick_ = pick;
            if (pick != shownPick_) frames_.request(*pick);
        }
    }
    // The overlay text is rebuilt on every draw from the current options.
    image_->overlay()->setText(BuildOverlay(editor_, overlayOptions(), editor_.TakeInfoText()));
    status_->setText(q(StatusText(editor_)));
    updateCommands();
    if (timelineShown()) timeline_->update();
    emit frameDrawn();
}

void TForm1::pictureArrived(const QImage& image, FieldPick pick, const QString& error)
{
    // Pictures for older requests, or arriving after the project closed, are dropped.
    if (!project_.FFileOpen || pick != requestedPick_) return; // a newer picture is on its way
    if (!error.isEmpty()) {
        // Setting the request back to the shown pick makes the next DrawFrame see a difference and
        // ask again. The error message goes into the info text of that redraw.
        requestedPick_ = shownPick_;
        editor_.AddInfo("Frame could not be read: " + error.toStdString());
        DrawFrame();
        return;
    }
    shownPick_ = pick;
    image_->setImage(image);
    // Painted right away rather than queued, so picturePainted follows an actual paint.
    image_->repaint();
    emit picturePainted();
}

QSize TForm1::shownImageSize() const
{
    if (!project_.FFieldClip) return {};
    const VideoInfo vi = project_.FFieldClip->GetVideoInfo();
    const int m = project_.ZoomMultiple;
    // A 720x480 clip at multiple 2 is shown 1440x960; at -2 it is shown 360x240.
    return m > 0 ? QSize(vi.width * m, vi.height * m) : QSize(vi.width / -m, vi.height / -m);
}

bool TForm1::SetMultiple(int32_t multiple)
{
    // A multiple of 0 keeps the current zoom and only refits the window.
    if (multiple != 0) project_.ZoomMultiple = multiple;
    fitWindow();
    return true;
}

bool TForm1::fitWindow()
{
    // Chrome is everything around the image: track bar, status bar, and the menu bar, panel and
    // timeline while each is shown.
    const int chrome = trackBar_->sizeHint().height() + statusBar_->sizeHint().height() +
                       (menuBar()->isHidden() ? 0 : menuBar()->sizeHint().height()) +
                       (panel_->isHidden() ? 0 : panelHeight_) + (timelineShown() ? MetricTimeline::TimelineHeight : 0);
    QSize shown = shownImageSize();
    if (shown.isEmpty())
        shown = QSize(originalWidth_, DesignClientHeight - panelHeight_ - trackBar_->sizeHint().height() -
                                          statusBar_->sizeHint().height());
    image_->setShownSize(shown);
    // The overlay is laid out for a 720-pixel-wide design, so it is scaled by originalWidth_ /
    // 720.
    image_->overlay()->setScale(originalWidth_ / 720.0);
    // The window is never narrower than originalWidth_, even for a smaller image.
    const QSize wanted(std::max(shown.width(), originalWidth_), shown.height() + chrome);
    QSize client = wanted;
    // A window larger than its screen is cut to it; the scroll bars reach the rest.
    if (QScreen* screen = this->screen()) {
        const QRect available = screen->availableGeometry();
        // The window frame's size is known only once the window is visible; before that it counts
        // as 0.
        const int frameWidth = isVisible() ? frameGeometry().width() - geometry().width() : 0;
        const int frameHeight = isVisible() ? frameGeometry().height() - geometry().height() : 0;
        client = client.boundedTo(QSize(available.width() - frameWidth, available.height() - frameHeight));
    }
    setFixedSize(client);
    // Returns true when nothing had to be cut; ToggleToolbar falls back to zoom 1 when it gets
    // false.
    return client == wanted;
}

bool TForm1::toolbarVisible() const { return !panel_->isHidden(); }

bool TForm1::timelineShown() const { return !timeline_->isHidden(); }

bool TForm1::ToggleTimeline()
{
    actions_.showTimeline->trigger();
    return true;
}

bool TForm1::TogglePlayOn()
{
    setPlayOn(!playOn_);
    return true;
}

void TForm1::setPlayOn(bool on)
{
    playOn_ = on;
    actions_.playOn->setChecked(on);
    if (!project_.FFileOpen) return;
    editor_.AddInfo(on ? "Playback goes on past high vmetric" : "Playback stops at high vmetric");
    DrawFrame();
}

bool TForm1::ToggleToolbar()
{
    if (toolbarVisible()) {
        // The position is saved so the frame and menus come back where the window was.
        toolbarRestorePos_ = pos();
        panel_->hide();
        menuBar()->hide();
        setWindowFlag(Qt::FramelessWindowHint, true);
        if (QScreen* screen = this->screen()) move(screen->availableGeometry().topLeft());
    } else {
        panel_->show();
        menuBar()->show();
        setWindowFlag(Qt::FramelessWindowHint, false);
        move(toolbarRestorePos_);
    }
    // Changing the window flags hides the window: show it again, active.
    show();
    raise();
    activateWindow();
    // If the window no longer fits its screen at the current zoom, the zoom goes back to 1.
    if (!fitWindow()) SetMultiple(1);
    return true;
}

// ---- playback ----

bool TForm1::Play()
{
    if (!project_.FFileOpen) return false;
    if (playTimer_.isActive()) {
        playTimer_.stop();
        return true;
    }
    // An unset or non-positive speed counts as 30 fps. 30 fps gives 1000 / 30 = 33 ms; speeds
    // above 1000 give the 1 ms minimum.
    const int speed = settings_.Speed > 0 ? settings_.Speed : 30;
    playTimer_.setInterval(std::max(1, 1000 / speed));
    playTimer_.start();
    return true;
}

void TForm1::playTick()
{
    if (!project_.FFileOpen) {
        playTimer_.stop();
        return;
    }
    // The next frame is computed in 64 bits, so adding 1 cannot overflow an int32.
    editor_.GoToFrame(int64_t(project_.CurrentFrame) + 1);
    const int32_t pos = project_.CurrentFrame;
    // High vmetric is ignored while Play On is set, or while the key table's ignore key and its
    // modifiers are held, as tracked by the shortcut hook.
    const bool ignoreHigh = playOn_ || keys_.Held(
        keIgnoreHighVMetricWhilePlaying, [this](int vk) { return hook_->isKeyDown(vk); }, hook_->heldModifiers());
    // Playback stops at the last frame, or at a frame whose vmetric exceeds VThreshold unless that
    // is being ignored.
    if (pos >= project_.LastFrame() || (project_.GetVMetric(pos) > project_.VThreshold && !ignoreHigh))
        playTimer_.stop();
}

void TForm1::backupTick()
{
    if (!session_) return;
    std::string error;
    if (session_->Backup(&error)) {
        // Success clears the flag, so the next failure is reported again.
        backupFailed_ = false;
    } else if (!backupFailed_) {
        // One box per run of failures, not one every five minutes.
        backupFailed_ = true;
        prompt_->showError("The automatic backup could not be written: " + error);
    }
}

// ---- commands of the window ----

bool TForm1::Preview()
{
    if (!sides_.count(SideWindowKind::Preview)) return false;
    openSide(SideWindowKind::Preview);
    return true;
}

bool TForm1::Save()
{
    if (!session_ || !project_.FFileOpen) return false;
    run([this] { session_->SaveButton(); });
    return true;
}

bool TForm1::EditPatterns()
{
    PatternDialog dialog(project_, this);
    dialog.exec();
    return true;
}

bool TForm1::dispatchKey(int virtualKey, TShortCut modifiers)
{
    // The window system's word counts: a window shown again after its flags
    // changed is active before the application hears of it.
    const bool active = isActiveWindow() || (windowHandle() && windowHandle()->isActive());
    // A message box or dialog in front counts as active too; its keys are its own.
    if (!project_.FFileOpen || !active || QApplication::activeModalWidget()) return false;
    bool handled = false;
    // DispatchKey's result tells the hook whether to consume the key. An exception leaves handled
    // false, so the key goes on.
    run([&] { handled = DispatchKey(editor_, keys_, virtualKey, modifiers); });
    return handled;
}

// ---- window events ----

void TForm1::closeEvent(QCloseEvent* event)
{
    // A false answer from QueryQuit keeps the window open.
    if (session_ && !session_->QueryQuit()) {
        event->ignore();
        return;
    }
    playTimer_.stop();
    event->accept();
}

void TForm1::dragEnterEvent(QDragEnterEvent* event)
{
    // Only drags that carry URLs are accepted.
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event)
{
    if (dropFiles(event->mimeData()->urls())) event->acceptProposedAction();
}

bool TForm1::dropFiles(const QList<QUrl>& urls)
{
    // Only the first URL is used, and only when it is a local file.
    if (urls.isEmpty() || !urls.front().isLocalFile()) return false;
    const QString file = urls.front().toLocalFile();
    // Open after the drop has finished, so the questions are not asked inside it.
    QTimer::singleShot(0, this, [this, file] { openFile(file); });
    return true;
}

} // namespace velto
