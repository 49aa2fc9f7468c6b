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

constexpr int BackupIntervalMs = 300000;
constexpr int DesignClientHeight = 615;
constexpr int ButtonWidth = 79;
constexpr int ButtonHeight = 19;

QString q(const std::string& s) { return QString::fromStdString(s); }

// Without the Project Settings Import window, importing the default
// settings takes everything the file offers.
class ImportEverything : public PresetImportDialog {
public:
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

    if (options_.settingsPath.empty())
        options_.settingsPath = EditorSettingsPath(QCoreApplication::applicationFilePath().toStdString());
    settingsFile_ = SettingsFile(options_.settingsPath);
    settings_.Load(settingsFile_.Ini());
    keys_.Load(settingsFile_.Ini());
    editor_.LoadSettings(settings_);
    showText_ = settings_.ShowText;
    showFrozen_ = settings_.ShowFrozen;

    buildControls();
    buildMenus();
    connect(&frames_, &FrameSource::frameReady, this, &TForm1::pictureArrived);
    playTimer_.setInterval(33);
    connect(&playTimer_, &QTimer::timeout, this, &TForm1::playTick);
    backupTimer_.setInterval(BackupIntervalMs);
    connect(&backupTimer_, &QTimer::timeout, this, &TForm1::backupTick);

    hook_ = new ShortcutHook([this](int key, TShortCut modifiers) { return dispatchKey(key, modifiers); }, this);
    qApp->installEventFilter(hook_);
    qApp->installEventFilter(new vshared::WindowFitter(this));
    setAcceptDrops(true);
    setControlsForType();
    SetMultiple(1);
}

TForm1::~TForm1()
{
    sides_.clear();
    adopted_.clear();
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
        env_ = options_.makeEnvironment ? options_.makeEnvironment() : defaultEnvironment();
    } catch (const EInitializationFailed& e) {
        prompt_->showError(e.what());
        return ExitEnvironmentFailed;
    } catch (const EAsifException& e) {
        prompt_->showError(e.what());
        return ExitEngineNotLoaded;
    }
    try {
        env_->CharArg("assert(false,string(versionnumber()))");
        env_->Invoke("Eval");
    } catch (const EInvokeFailed& e) {
        const std::string message = e.what();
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
        LoadFilterList(options_.filterListPath.empty() ? programFolder() + "/filterlist.txt" : options_.filterListPath);
    } catch (const EAsifException& e) {
        prompt_->showError(e.what());
    }
    session_ = std::make_unique<ProjectSession>(editor_, *env_, settings_, *this);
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
        if (project_.FFileOpen && frame != project_.CurrentFrame) editor_.GoToFrame(frame);
    });
    layout->addWidget(timeline_);

    trackBar_ = new QSlider(Qt::Horizontal, central);
    trackBar_->setObjectName(QStringLiteral("TrackBar1"));
    trackBar_->setTickPosition(QSlider::NoTicks);
    trackBar_->setPageStep(50);
    trackBar_->setFocusPolicy(Qt::NoFocus);
    connect(trackBar_, &QSlider::valueChanged, this, [this](int value) {
        if (project_.FFileOpen && value != project_.CurrentFrame) editor_.GoToFrame(value);
    });
    layout->addWidget(trackBar_);
    projectControls_.push_back(trackBar_);

    panel_ = new QWidget(central);
    panel_->setObjectName(QStringLiteral("Panel1"));
    auto* grid = new QGridLayout(panel_);
    grid->setContentsMargins(2, 1, 2, 1);
    grid->setHorizontalSpacing(0);
    grid->setVerticalSpacing(1);
    layout->addWidget(panel_);

    auto simple = [this](void (Editor::*op)()) { return [this, op] { run([this, op] { (editor_.*op)(); }); }; };
    auto command = [this](void (*op)(Editor&)) { return [this, op] { run([this, op] { op(editor_); }); }; };
    auto any = [this](QPushButton* b) { projectControls_.push_back(b); };
    auto typeOne = [this](QPushButton* b) { typeOneControls_.push_back(b); };

    addButton("Open", 0, 0, [this] {
        if (!session_) return;
        if (project_.FFileOpen) {
            run([this] { session_->CloseSource(); });
            return;
        }
        std::optional<std::string> file = prompt_->askOpenFile(OpenFilter, session_->OpenFileName());
        if (file) openFile(q(*file));
    });
    typeOne(addButton("Try Pattern", 0, 1, simple(&Editor::TryPattern)));
    typeOne(addButton("Reset", 0, 2, simple(&Editor::ResetButton)));
    any(addButton("Tools", 0, 3, [this] { openSide(SideWindowKind::Tools); }));
    any(addButton("Range Start", 0, 4, simple(&Editor::RangeStart)));
    typeOne(addButton("Decimate", 0, 5, simple(&Editor::Decimate)));
    typeOne(addButton("Postprocess", 0, 6, simple(&Editor::Postprocess)));
    any(addButton("Play", 0, 7, [this] { Play(); }));
    typeOne(addButton("Next V", 0, 8, [this] { run([this] { FindNextV(editor_); }); }));

    any(addButton("Save", 1, 0, [this] { Save(); }));
    typeOne(addButton("Switch", 1, 1, simple(&Editor::Switch)));
    any(addButton("Preview", 1, 2, [this] { Preview(); }));
    addButton("Settings", 1, 3, [this] { openSide(SideWindowKind::Settings); });
    any(addButton("New Section", 1, 4, command(&NewSection)));
    typeOne(addButton("No Decimate", 1, 5, simple(&Editor::NoDecimate)));
    any(addButton("FreezeFrame", 1, 6, command(&FreezeFrameButton)));
    QPushButton* gotoButton = addButton("Goto", 1, 7, command(&Goto));
    any(gotoButton);
    // The right mouse button asks for a time instead of a frame number.
    gotoButton->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(gotoButton, &QWidget::customContextMenuRequested, this, [this] {
        if (project_.FFileOpen) run([this] { GotoTime(editor_); });
    });
    any(addButton("Next Section", 1, 8, command(&NextSection)));
    panel_->adjustSize();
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

QPushButton* TForm1::addButton(const QString& caption, int row, int column, std::function<void()> action)
{
    auto* button = new QPushButton(caption, panel_);
    button->setObjectName(caption);
    button->setFocusPolicy(Qt::NoFocus);
    button->setMinimumSize(ButtonWidth, ButtonHeight);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(button, &QPushButton::clicked, this, [action = std::move(action)] { action(); });
    static_cast<QGridLayout*>(panel_->layout())->addWidget(button, row, column);
    buttons_[caption] = button;
    return button;
}

QPushButton* TForm1::button(const QString& caption) const
{
    auto it = buttons_.find(caption);
    return it == buttons_.end() ? nullptr : it->second;
}

QAction* TForm1::addAction(QMenu* menu, const QString& text, std::function<void()> action)
{
    QAction* a = menu->addAction(text);
    a->setObjectName(text);
    connect(a, &QAction::triggered, this, [action = std::move(action)] { action(); });
    return a;
}

QMenu* TForm1::popupMenu() const { return project_.FFileOpen ? popup_ : aboutOnly_; }

QAction* TForm1::menuAction(const QString& text) const
{
    for (QMenu* menu : {popup_, aboutOnly_}) {
        const QList<QAction*> actions = menu->findChildren<QAction*>();
        for (QAction* a : actions)
            if (a->text() == text) return a;
        for (QMenu* sub : menu->findChildren<QMenu*>())
            for (QAction* a : sub->actions())
                if (a->text() == text) return a;
    }
    return nullptr;
}

void TForm1::buildMenus()
{
    auto command = [this](void (*op)(Editor&)) { return [this, op] { run([this, op] { op(editor_); }); }; };
    auto projectCommand = [this](void (*op)(const Project&)) {
        return [this, op] { run([this, op] { op(project_); }); };
    };

    popup_ = new QMenu(this);
    popup_->setObjectName(QStringLiteral("PopupMenu1"));
    undoAction_ = addAction(popup_, "Undo", [this] { run([this] { editor_.Undo(); }); });
    redoAction_ = addAction(popup_, "Redo", [this] { run([this] { editor_.Redo(); }); });
    HistoryChanged();
    popup_->addSeparator();
    addAction(popup_, "Save Project As", [this] { run([this] { session_->SaveProjectAs(); }); });
    addAction(popup_, "Save Project", [this] { run([this] { session_->SaveProjectCommand(); }); });
    popup_->addSeparator();
    addAction(popup_, "Save All Overrides (Project Path)", [this] {
        run([this] {
            SaveAllOverrides(project_, plugins());
            ShowStatusMessage("Override files written beside " + project_.ProjectFileName);
        });
    });
    typeOneActions_.push_back(addAction(popup_, "Save Matches", projectCommand(&SaveMatchesCommand)));
    typeOneActions_.push_back(addAction(popup_, "Save Decimate", projectCommand(&SaveDecimateCommand)));
    typeOneActions_.push_back(addAction(popup_, "Save VFR", projectCommand(&SaveVfrCommand)));
    addAction(popup_, "Save Avs", [this] { run([this] { SaveAvsCommand(project_, plugins()); }); });
    addAction(popup_, "Save Audio Avs", [this] {
        run([this] {
            const VideoInfo vi = project_.FOriginalVideo->GetVideoInfo();
            SaveAudioAvsCommand(project_, plugins(), vi.fps_numerator, vi.fps_denominator);
        });
    });
    popup_->addSeparator();
    addAction(popup_, "Copy Frame to Clipboard", [this] {
        if (!image_->image().isNull()) QGuiApplication::clipboard()->setImage(image_->image());
    });
    showTextAction_ = addAction(popup_, "Show Text", [this] {
        showText_ = showTextAction_->isChecked();
        DrawFrame();
    });
    showTextAction_->setCheckable(true);
    showTextAction_->setChecked(showText_);
    showFrozenAction_ = addAction(popup_, "Show Frozen", [this] {
        showFrozen_ = showFrozenAction_->isChecked();
        DrawFrame();
    });
    showFrozenAction_->setCheckable(true);
    showFrozenAction_->setChecked(showFrozen_);
    showTimelineAction_ = addAction(popup_, "Show Metric Timeline", [this] {
        timeline_->setVisible(showTimelineAction_->isChecked());
        fitWindow();
    });
    showTimelineAction_->setCheckable(true);
    showTimelineAction_->setChecked(timelineShown());
    addAction(popup_, "Playback Speed", [this] {
        std::optional<std::string> text = prompt_->askText("Playback Speed", "FPS:", std::to_string(settings_.Speed));
        if (!text) return;
        int speed = -1;
        const auto [end, ec] = std::from_chars(text->data(), text->data() + text->size(), speed);
        if (ec != std::errc() || end != text->data() + text->size()) speed = -1;
        settings_.Speed = speed <= 0 ? 30 : speed;
    });
    typeOneActions_.push_back(addAction(popup_, "Set Pattern", [this] { run([this] { editor_.SetPattern(); }); }));

    QMenu* switching = popup_->addMenu("Switching");
    switching->setObjectName("Switching");
    typeOneActions_.push_back(switching->menuAction());
    switching_ = new QActionGroup(this);
    const char* const modes[] = {"P/C/N", "C/N Only", "P/C Only"};
    for (int mode = 0; mode < 3; ++mode) {
        QAction* a = addAction(switching, modes[mode], [this, mode] { editor_.SwitchMethod = mode; });
        a->setCheckable(true);
        a->setChecked(editor_.SwitchMethod == mode);
        switching_->addAction(a);
    }
    popup_->addSeparator();

    QMenu* guidance = popup_->addMenu("Pattern Guidance");
    guidance->setObjectName("PatternGuidanceMenu");
    typeOneActions_.push_back(guidance->menuAction());
    addAction(guidance, "Pattern Guidance", command(&PatternGuidanceCommand));
    addAction(guidance, "Set minimal length", command(&SetPatternGuidanceMinimalLength));
    addAction(guidance, "Set edge cutoff", command(&SetPatternGuidanceEdgeCutoff));
    addAction(guidance, "Set c penalty", command(&SetPatternGuidanceCPenalty));
    guidance->addSeparator();
    struct Family {
        const char* text;
        bool Editor::*flag;
    };
    for (const Family& family : {Family{"Use cccnn", &Editor::PGUseCCCNN}, Family{"Use ccnnn", &Editor::PGUseCCNNN},
                                 Family{"Use c", &Editor::PGUseC}}) {
        QAction* a = guidance->addAction(family.text);
        a->setObjectName(family.text);
        a->setCheckable(true);
        a->setChecked(editor_.*family.flag);
        connect(a, &QAction::toggled, this, [this, flag = family.flag](bool on) { editor_.*flag = on; });
    }
    QAction* experimental = guidance->addAction("Use Experimental Algorithm");
    experimental->setCheckable(true);
    experimental->setEnabled(false);

    QMenu* recalculate = popup_->addMenu("Recalculate Matches");
    recalculate->setObjectName("RecalculateMatches");
    typeOneActions_.push_back(recalculate->menuAction());
    addAction(recalculate, "Same As Log (Matches only)", command(&SameAsLog));
    addAction(recalculate, "Guide=0, Post=0", command(&GuideZeroPostZero));
    addAction(recalculate, "Match by VMetric", command(&MatchByVMetricCommand));
    addAction(recalculate, "Only C/N With VThresh Interlacing Considered", command(&OnlyCNWithVThresh));
    addAction(recalculate, "Combined V and M metric", command(&CombinedVAndMMetric));
    addAction(recalculate, "Decimation by Pattern", [this] { run([this] { editor_.DecimationByPattern(); }); });
    addAction(recalculate, "Exact Timing", command(&ExactTimingCommand));
    addAction(recalculate, "Clear Decimated", command(&ClearDecimated));
    addAction(recalculate, "Recalculate Postprocessed", command(&RecalculatePostprocessed));
    addAction(recalculate, "Clear Postprocessed", command(&ClearPostprocessed));
    addAction(recalculate, "C Matches to VFR", command(&CMatchesToVFR));
    addAction(recalculate, "Select Lowest Vmetric at Section bounds", command(&SelectLowestVMetricAtSectionBounds));

    QMenu* additional = popup_->addMenu("Additional");
    additional->setObjectName("Additional");
    noDecimateToSectionsAction_ = addAction(additional, "NoDecimate to Sections", [this] {
        project_.NoDecimateToSections = noDecimateToSectionsAction_->isChecked();
    });
    noDecimateToSectionsAction_->setCheckable(true);
    noDecimateToSectionsAction_->setChecked(project_.NoDecimateToSections);
    addAction(additional, "Cropping and Resizing", [this] { openSide(SideWindowKind::CropResize); });
    addAction(additional, "Show Log Window", [this] { openSide(SideWindowKind::Log); });
    addAction(additional, "Save Postprocessing Override", projectCommand(&SavePostprocessingOverrideCommand));
    addAction(additional, "Scene Change Freezeframe", command(&SceneChangeFreezeframe));
    addAction(additional, "Scene Change Freezeframe (without thresholds)", command(&SceneChangeFreezeframeWithoutThresholds));
    popup_->addSeparator();
    auto about = [this] { AboutWindow(this).exec(); };
    addAction(popup_, "About", about);

    aboutOnly_ = new QMenu(this);
    aboutOnly_->setObjectName(QStringLiteral("AboutMenu"));
    addAction(aboutOnly_, "About", about);
}

void TForm1::showPopup(const QPoint& globalPos)
{
    if (!project_.FFileOpen) {
        aboutOnly_->popup(globalPos);
        return;
    }
    if (QAction* a = menuAction("Cropping and Resizing")) a->setEnabled(sides_.count(SideWindowKind::CropResize));
    if (QAction* a = menuAction("Show Log Window")) a->setEnabled(sides_.count(SideWindowKind::Log));
    popup_->popup(globalPos);
}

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
    if (!dir.empty() && dir.back() != '/') dir += '/';
    return PluginContext{dir, &FilterList(), env_.get()};
}

void TForm1::plugIn(SideWindowKind kind, SideWindow* window)
{
    if (window) sides_[kind] = window;
    else sides_.erase(kind);
    setControlsForType();
}

void TForm1::openSide(SideWindowKind kind)
{
    auto it = sides_.find(kind);
    if (it != sides_.end()) run([&] { it->second->Open(); });
}

void TForm1::setControlsForType()
{
    const bool open = project_.FFileOpen;
    const bool typeOne = open && project_.OpenMode == ProjectTypeFieldMatching;
    for (QWidget* w : projectControls_) w->setEnabled(open);
    for (QWidget* w : typeOneControls_) w->setEnabled(typeOne);
    for (QAction* a : typeOneActions_) a->setEnabled(typeOne);
    // Controls of windows that are not part of this build stay disabled.
    button("Tools")->setEnabled(open && sides_.count(SideWindowKind::Tools));
    button("Preview")->setEnabled(open && sides_.count(SideWindowKind::Preview));
    button("Settings")->setEnabled(sides_.count(SideWindowKind::Settings));
    button("Open")->setEnabled(session_ != nullptr);
    button("Open")->setText(open ? "Close" : "Open");
    if (open) backupTimer_.start();
    else backupTimer_.stop();
}

// ---- session host ----

void TForm1::ProjectShown()
{
    const VideoInfo vi = project_.FFieldClip->GetVideoInfo();
    requestedPick_.reset();
    shownPick_.reset();
    image_->setImage(QImage());
    frames_.setClip(project_.FFieldClip);
    {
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
    setControlsForType();
    SetMultiple(project_.ZoomMultiple);
    emit projectClosed();
}

void TForm1::SetCaption(const std::string& caption) { setWindowTitle(q(caption)); }

void TForm1::ShowStatusMessage(const std::string& message) { statusBar_->showMessage(q(message), 5000); }

PresetImportDialog& TForm1::DefaultSettingsImport()
{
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
    // The items name the step they take back or redo, e.g. "Undo Pattern Guidance".
    if (!undoAction_) return;
    const UndoStack& history = editor_.undoStack();
    undoAction_->setText(QString::fromStdString(history.UndoText()));
    undoAction_->setEnabled(history.CanUndo());
    redoAction_->setText(QString::fromStdString(history.RedoText()));
    redoAction_->setEnabled(history.CanRedo());
}

void TForm1::RedrawFrame()
{
    if (!project_.FFileOpen) return;
    // The Tools window's lists follow the position: the section holding it
    // and its preset are selected.
    const TSectionInfo section = project_.SectionInfo(project_.CurrentFrame);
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
        if (pick != requestedPick_ || !shownPick_) {
            requestedPick_ = pick;
            if (pick != shownPick_) frames_.request(*pick);
        }
    }
    image_->overlay()->setText(BuildOverlay(editor_, overlayOptions(), editor_.TakeInfoText()));
    status_->setText(q(StatusText(editor_)));
    if (timelineShown()) timeline_->update();
    emit frameDrawn();
}

void TForm1::pictureArrived(const QImage& image, FieldPick pick, const QString& error)
{
    if (!project_.FFileOpen || pick != requestedPick_) return; // a newer picture is on its way
    if (!error.isEmpty()) {
        requestedPick_ = shownPick_;
        editor_.AddInfo("Frame could not be read: " + error.toStdString());
        DrawFrame();
        return;
    }
    shownPick_ = pick;
    image_->setImage(image);
    image_->repaint();
    emit picturePainted();
}

QSize TForm1::shownImageSize() const
{
    if (!project_.FFieldClip) return {};
    const VideoInfo vi = project_.FFieldClip->GetVideoInfo();
    const int m = project_.ZoomMultiple;
    return m > 0 ? QSize(vi.width * m, vi.height * m) : QSize(vi.width / -m, vi.height / -m);
}

bool TForm1::SetMultiple(int32_t multiple)
{
    if (multiple != 0) project_.ZoomMultiple = multiple;
    fitWindow();
    return true;
}

bool TForm1::fitWindow()
{
    const int chrome = trackBar_->sizeHint().height() + statusBar_->sizeHint().height() +
                       (panel_->isHidden() ? 0 : panelHeight_) + (timelineShown() ? MetricTimeline::TimelineHeight : 0);
    QSize shown = shownImageSize();
    if (shown.isEmpty())
        shown = QSize(originalWidth_, DesignClientHeight - panelHeight_ - trackBar_->sizeHint().height() -
                                          statusBar_->sizeHint().height());
    image_->setShownSize(shown);
    image_->overlay()->setScale(originalWidth_ / 720.0);
    const QSize wanted(std::max(shown.width(), originalWidth_), shown.height() + chrome);
    QSize client = wanted;
    // A window larger than its screen is cut to it; the scroll bars reach the rest.
    if (QScreen* screen = this->screen()) {
        const QRect available = screen->availableGeometry();
        const int frameWidth = isVisible() ? frameGeometry().width() - geometry().width() : 0;
        const int frameHeight = isVisible() ? frameGeometry().height() - geometry().height() : 0;
        client = client.boundedTo(QSize(available.width() - frameWidth, available.height() - frameHeight));
    }
    setFixedSize(client);
    return client == wanted;
}

bool TForm1::toolbarVisible() const { return !panel_->isHidden(); }

bool TForm1::timelineShown() const { return !timeline_->isHidden(); }

bool TForm1::ToggleTimeline()
{
    showTimelineAction_->trigger();
    return true;
}

bool TForm1::ToggleToolbar()
{
    if (toolbarVisible()) {
        toolbarRestorePos_ = pos();
        panel_->hide();
        setWindowFlag(Qt::FramelessWindowHint, true);
        if (QScreen* screen = this->screen()) move(screen->availableGeometry().topLeft());
    } else {
        panel_->show();
        setWindowFlag(Qt::FramelessWindowHint, false);
        move(toolbarRestorePos_);
    }
    // Changing the window flags hides the window: show it again, active.
    show();
    raise();
    activateWindow();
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
    editor_.GoToFrame(int64_t(project_.CurrentFrame) + 1);
    const int32_t pos = project_.CurrentFrame;
    const bool ignoreHigh = keys_.Held(
        keIgnoreHighVMetricWhilePlaying, [this](int vk) { return hook_->isKeyDown(vk); }, hook_->heldModifiers());
    if (pos >= project_.LastFrame() || (project_.GetVMetric(pos) > project_.VThreshold && !ignoreHigh))
        playTimer_.stop();
}

void TForm1::backupTick()
{
    if (!session_) return;
    std::string error;
    if (session_->Backup(&error)) {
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
    run([&] { handled = DispatchKey(editor_, keys_, virtualKey, modifiers); });
    return handled;
}

// ---- window events ----

void TForm1::closeEvent(QCloseEvent* event)
{
    if (session_ && !session_->QueryQuit()) {
        event->ignore();
        return;
    }
    playTimer_.stop();
    event->accept();
}

void TForm1::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasUrls()) event->acceptProposedAction();
}

void TForm1::dropEvent(QDropEvent* event)
{
    if (dropFiles(event->mimeData()->urls())) event->acceptProposedAction();
}

bool TForm1::dropFiles(const QList<QUrl>& urls)
{
    if (urls.isEmpty() || !urls.front().isLocalFile()) return false;
    const QString file = urls.front().toLocalFile();
    // Open after the drop has finished, so the questions are not asked inside it.
    QTimer::singleShot(0, this, [this, file] { openFile(file); });
    return true;
}

} // namespace velto
