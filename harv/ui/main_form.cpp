/*
 * Implements the collector's main window. It owns the job list, the progress window and the two
 * list models, and it serves as the job list's host: it receives row changes, progress reports,
 * ended jobs and errors from the list. The constructor starts up in a fixed order: plugin list,
 * settings, plugin kinds, the job list and its settings, the script engine, then the saved jobs.
 * The destructor writes the settings and the job file back. Actions carry the letter-key shortcuts
 * and the enabled state, while buttons only trigger their actions. Job events arrive through
 * EventsPosted, which queues a single processTaskEvents call. Errors from running jobs wait in
 * FPendingMessages until the window is shown again, and each line is told only once per run.
 */
#include "harv/ui/main_form.h"
#include "harv/ui/job_list_model.h"
#include "harv/ui/plugin_dialogs.h"

#include "common/filter_list.h"
#include "common/qt/qt_prompt.h"
#include "common/qt/window_fit.h"
#include "common/video_types.h"
#include "harv/core/collector_paths.h"
#include "harv/core/debug_log.h"
#include "harv/core/internal_plugins.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QListView>
#include <QMenu>
#include <QMimeData>
#include <QMimeDatabase>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <filesystem>

namespace {

QString q(const std::string& s) { return QString::fromStdString(s); }

bool fileExists(const std::string& path)
{
    // The error_code overload makes a path that cannot be examined count as absent instead of
    // throwing.
    std::error_code ec;
    return std::filesystem::exists(path, ec);
}

// Files that surely hold no video: text other than scripts and index files,
// pictures, sound. Anything else is left to the source filter to judge.
bool clearlyNotVideo(const std::string& path)
{
    static const QStringList textSources{"avs", "d2v", "dgi", "dga", "vpy"};
    // QMimeDatabase judges the file by both its name and its content.
    const QMimeType type = QMimeDatabase().mimeTypeForFile(q(path));
    const QString suffix = QFileInfo(q(path)).suffix().toLower();
    // Scripts and index files are plain text yet valid sources, so text files with these suffixes
    // pass. "notes.txt" is rejected, while "clip.avs" goes on to the source filter.
    if (type.inherits(QStringLiteral("text/plain"))) return !textSources.contains(suffix);
    const QString name = type.name();
    return name.startsWith(QLatin1String("image/")) || name.startsWith(QLatin1String("audio/"))
           || name == QLatin1String("application/pdf") || name == QLatin1String("application/zip")
           || name == QLatin1String("application/x-executable") || name == QLatin1String("application/x-sharedlib");
}

// Pairs the menu captions with the stored priority numbers, from 4 (highest) down to 0 (idle);
// readSettings clamps to the same range.
const struct {
    const char* caption;
    int priority;
} priorityItems[] = {{"Higher", 4}, {"Normal", 3}, {"Lower", 2}, {"Lowest", 1}, {"Idle", 0}};

} // namespace

TMainForm::TMainForm(TMainFormOptions options, QWidget* parent) : QMainWindow(parent), FOptions(std::move(options))
{
    // The fitter is installed on the whole application, so it sees the events of every window,
    // dialogs included.
    qApp->installEventFilter(new vshared::WindowFitter(this));
    // A prompt given in the options is used as is and not owned; otherwise the form makes a
    // QtPrompt and owns it.
    if (FOptions.Prompt) {
        FPrompt = FOptions.Prompt;
    } else {
        FOwnPrompt = std::make_unique<vshared::QtPrompt>(this);
        FPrompt = FOwnPrompt.get();
    }
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(QString::fromLatin1(CollectorCaption));
    setMinimumSize(489, 330);
    FProgressForm = std::make_unique<TProgressForm>(*this);
    FProgressForm->SetCentreOn(this);
    // The controls must exist before buildActions, which sets the button texts and connects the
    // buttons.
    buildControls();
    buildActions();

    // 1. Numbers use "." whatever the locale (the core formats them itself).
    // 2. The plugin list; an error in it is told and start-up goes on.
    try {
        LoadFilterList(FOptions.FilterListFile);
    } catch (const std::exception& e) {
        FPrompt->showError(e.what());
    }
    // 3. The settings; the job file is its own and is not touched here.
    loadSettings();
    // 4. Plugin kinds, then the job list with the settings.
    RegisterInternalPlugins();
    // The dialogs get the same prompt that the form uses.
    RegisterPluginDialogs(*FPrompt);
    // The plugin folder comes from the settings just loaded; the list gets FIni and this form as
    // its host.
    FTaskList = std::make_unique<THarvTaskList>(FIni.readString("Harv8", "PluginDir", ""), &FIni, this);
    FTaskList->SetSavedBy(CollectorCaption);
    // readSettings needs both the job list and the priority items made by buildActions.
    readSettings();
    // The job model is attached only now, once the list exists.
    FJobModel->SetTaskList(FTaskList.get());
    checkDefaults();
    // 5. Only a plugin list that names plugin files needs their folder.
    if (FTaskList->PluginPath().empty() && !FilterList().empty()
        && FPrompt->askOkCancel("Avisynth plugin path has to be set. If you want to change it later delete or edit "
                                "the ini file."))
        SetPluginDirectoryClick();
    // 7. The script engine.
    try {
        // If the engine fails, start-up stops here: no drops and no saved jobs. FEngineFailed
        // tells main to exit and tells the destructor not to write the settings.
        AsifLibraryHandle();
    } catch (const std::exception& e) {
        FPrompt->showError(e.what());
        FEngineFailed = true;
        return;
    }
    DebugLog::Install();
    // 8. Files dropped onto the window become jobs.
    setAcceptDrops(true);
    // 9. The jobs of the last session.
    loadJobFile();
    // Brings the actions' enabled state in line with the empty selection.
    UpdateSelectedJob();
}

TMainForm::~TMainForm()
{
    // Once set, FShuttingDown makes DestroyProgress ignore the jobs that end during teardown.
    FShuttingDown = true;
    // After an engine failure neither the settings nor the job file is written, so files that were
    // never fully used are left alone.
    if (!FEngineFailed) writeSettings();
    // The jobs wait for their workers; their reports are no longer handled.
    FFilterModel->SetTask(nullptr);
    FJobModel->SetTaskList(nullptr);
    FTaskList.reset();
    FProgressForm.reset();
}

void TMainForm::buildControls()
{
    auto* central = new QWidget(this);
    setCentralWidget(central);
    auto* layout = new QHBoxLayout(central);

    auto* jobBox = new QGroupBox(QStringLiteral("Job List"), central);
    auto* jobLayout = new QGridLayout(jobBox);
    JobList = new QListView(jobBox);
    JobList->setObjectName(QStringLiteral("JobList"));
    // The list allows a single selection; SelectedJob also requires the current row to be
    // selected.
    JobList->setSelectionMode(QAbstractItemView::SingleSelection);
    JobList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    JobList->setUniformItemSizes(true);
    // The context menu is the JobPopupMenu, opened from customContextMenuRequested in
    // buildActions.
    JobList->setContextMenuPolicy(Qt::CustomContextMenu);
    FJobModel = new TJobListModel(this);
    JobList->setModel(FJobModel);
    MoveJobUpButton = new QToolButton(jobBox);
    MoveJobUpButton->setObjectName(QStringLiteral("MoveJobUpButton"));
    MoveJobDownButton = new QToolButton(jobBox);
    MoveJobDownButton->setObjectName(QStringLiteral("MoveJobDownButton"));
    AddButton = new QPushButton(jobBox);
    AddButton->setObjectName(QStringLiteral("AddButton"));
    RemoveButton = new QPushButton(jobBox);
    RemoveButton->setObjectName(QStringLiteral("RemoveButton"));
    SetOutputButton = new QPushButton(jobBox);
    SetOutputButton->setObjectName(QStringLiteral("SetOutputButton"));
    auto* jobButtons = new QHBoxLayout;
    jobButtons->addWidget(AddButton);
    jobButtons->addWidget(RemoveButton);
    jobButtons->addWidget(SetOutputButton);
    jobButtons->addStretch();
    auto* jobMoves = new QVBoxLayout;
    jobMoves->addStretch();
    jobMoves->addWidget(MoveJobUpButton);
    jobMoves->addWidget(MoveJobDownButton);
    jobMoves->addStretch();
    jobLayout->addWidget(JobList, 0, 0);
    jobLayout->addLayout(jobMoves, 0, 1);
    jobLayout->addLayout(jobButtons, 1, 0, 1, 2);
    layout->addWidget(jobBox, 1);

    auto* right = new QVBoxLayout;
    auto* settingsBox = new QGroupBox(QStringLiteral("Settings"), central);
    auto* settingsLayout = new QVBoxLayout(settingsBox);
    CloseWhenDoneBox = new QCheckBox(QStringLiteral("Close when done"), settingsBox);
    CloseWhenDoneBox->setObjectName(QStringLiteral("CloseWhenDone"));
    LaunchWhenDoneBox = new QCheckBox(QStringLiteral("Launch VELTO"), settingsBox);
    LaunchWhenDoneBox->setObjectName(QStringLiteral("LaunchWhenDone"));
    settingsLayout->addWidget(CloseWhenDoneBox);
    settingsLayout->addWidget(LaunchWhenDoneBox);
    right->addWidget(settingsBox);

    auto* metricBox = new QGroupBox(QStringLiteral("Metric Collection"), central);
    auto* metricLayout = new QGridLayout(metricBox);
    MetricFilterList = new QListView(metricBox);
    MetricFilterList->setObjectName(QStringLiteral("MetricFilterList"));
    MetricFilterList->setSelectionMode(QAbstractItemView::SingleSelection);
    MetricFilterList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    FFilterModel = new TFilterListModel(this);
    MetricFilterList->setModel(FFilterModel);
    MoveFilterUpButton = new QToolButton(metricBox);
    MoveFilterUpButton->setObjectName(QStringLiteral("MoveFilterUpButton"));
    MoveFilterDownButton = new QToolButton(metricBox);
    MoveFilterDownButton->setObjectName(QStringLiteral("MoveFilterDownButton"));
    ConfigureButton = new QPushButton(metricBox);
    ConfigureButton->setObjectName(QStringLiteral("ConfigureButton"));
    StartButton = new QPushButton(metricBox);
    StartButton->setObjectName(QStringLiteral("StartButton"));
    auto* filterMoves = new QVBoxLayout;
    filterMoves->addStretch();
    filterMoves->addWidget(MoveFilterUpButton);
    filterMoves->addWidget(MoveFilterDownButton);
    filterMoves->addStretch();
    auto* metricButtons = new QHBoxLayout;
    metricButtons->addWidget(ConfigureButton);
    metricButtons->addStretch();
    metricButtons->addWidget(StartButton);
    metricLayout->addWidget(MetricFilterList, 0, 0);
    metricLayout->addLayout(filterMoves, 0, 1);
    metricLayout->addLayout(metricButtons, 1, 0, 1, 2);
    right->addWidget(metricBox, 1);
    layout->addLayout(right);

    // A mouse click makes the row current before it selects it: both changes count.
    connect(JobList->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { UpdateSelectedJob(); });
    connect(JobList->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { UpdateSelectedJob(); });
    // A double-click sets the output only when that action is enabled, that is, when a job is
    // selected.
    connect(JobList, &QListView::doubleClicked, this, [this] {
        if (SetOutputAction->isEnabled()) SetOutputActionExecute();
    });
    connect(MetricFilterList->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { updateActions(); });
    connect(MetricFilterList, &QListView::doubleClicked, this, &TMainForm::MetricFilterListDblClick);
    // Toggling a check box also makes its row current, so Configure and the move arrows follow
    // that plugin.
    connect(FFilterModel, &TFilterListModel::SelectionToggled, this, [this](int row) {
        MetricFilterList->setCurrentIndex(FFilterModel->index(row));
        updateActions();
    });
    // Adding, removing or moving jobs changes which move, remove and start actions are allowed.
    connect(FJobModel, &QAbstractItemModel::rowsInserted, this, [this] { updateActions(); });
    connect(FJobModel, &QAbstractItemModel::rowsRemoved, this, [this] { updateActions(); });
    connect(FJobModel, &QAbstractItemModel::rowsMoved, this, [this] { updateActions(); });
}

QAction* TMainForm::newAction(const QString& name, const QString& category, const QString& caption, Qt::Key key,
                              void (TMainForm::*handler)())
{
    // Each action is added to the window, and its shortcut works anywhere in it through
    // WindowShortcut. Passing Qt::Key_unknown leaves the action without a key. The "category"
    // property records whether the action belongs to the job list or to metric collection.
    auto* action = new QAction(caption, this);
    action->setObjectName(name);
    action->setProperty("category", category);
    if (key != Qt::Key_unknown) action->setShortcut(QKeySequence(key));
    action->setShortcutContext(Qt::WindowShortcut);
    addAction(action);
    connect(action, &QAction::triggered, this, handler);
    return action;
}

void TMainForm::buildActions()
{
    const QString jobs = QStringLiteral("JobList"), metrics = QStringLiteral("MetricsCollection");
    AddAction = newAction("AddAction", jobs, "&Add", Qt::Key_A, &TMainForm::AddActionExecute);
    // The arrow actions have no caption; their tool buttons show arrows instead.
    MoveJobDownAction = newAction("MoveJobDownAction", jobs, "", Qt::Key_D, &TMainForm::MoveJobDownActionExecute);
    MoveJobUpAction = newAction("MoveJobUpAction", jobs, "", Qt::Key_U, &TMainForm::MoveJobUpActionExecute);
    SetOutputAction = newAction("SetOutputAction", jobs, "Set &Output", Qt::Key_O, &TMainForm::SetOutputActionExecute);
    RemoveAction = newAction("RemoveAction", jobs, "&Remove", Qt::Key_R, &TMainForm::RemoveActionExecute);
    ConfigureAction =
        newAction("ConfigureAction", metrics, "&Configure", Qt::Key_C, &TMainForm::ConfigureActionExecute);
    StartAction = newAction("StartAction", metrics, "&Start", Qt::Key_S, &TMainForm::StartActionExecute);
    MoveFilterUpAction =
        newAction("MoveFilterUpAction", metrics, "", Qt::Key_unknown, &TMainForm::MoveFilterUpActionExecute);
    MoveFilterDownAction =
        newAction("MoveFilterDownAction", metrics, "", Qt::Key_unknown, &TMainForm::MoveFilterDownActionExecute);

    AddButton->setText(AddAction->text());
    RemoveButton->setText(RemoveAction->text());
    SetOutputButton->setText(SetOutputAction->text());
    ConfigureButton->setText(ConfigureAction->text());
    StartButton->setText(StartAction->text());
    // Buttons trigger their actions and follow their enabled state.
    const std::pair<QAbstractButton*, QAction*> buttons[] = {
        {AddButton, AddAction},           {RemoveButton, RemoveAction},
        {SetOutputButton, SetOutputAction}, {ConfigureButton, ConfigureAction},
        {StartButton, StartAction},       {MoveJobUpButton, MoveJobUpAction},
        {MoveJobDownButton, MoveJobDownAction}, {MoveFilterUpButton, MoveFilterUpAction},
        {MoveFilterDownButton, MoveFilterDownAction}};
    for (auto [button, action] : buttons) {
        connect(button, &QAbstractButton::clicked, action, &QAction::trigger);
        // Each button re-reads its action's enabled state on every change signal, so updateActions
        // alone drives both.
        connect(action, &QAction::changed, button, [button, action] { button->setEnabled(action->isEnabled()); });
        // The buttons' own mnemonics would fire twice beside the plain letter keys.
        if (auto* push = qobject_cast<QPushButton*>(button)) push->setShortcut(QKeySequence());
    }
    // The four move buttons show arrows instead of text.
    MoveJobUpButton->setArrowType(Qt::UpArrow);
    MoveJobDownButton->setArrowType(Qt::DownArrow);
    MoveFilterUpButton->setArrowType(Qt::UpArrow);
    MoveFilterDownButton->setArrowType(Qt::DownArrow);
    MoveJobUpButton->setToolTip(QStringLiteral("Move job up (U)"));
    MoveJobDownButton->setToolTip(QStringLiteral("Move job down (D)"));
    MoveFilterUpButton->setToolTip(QStringLiteral("Move filter up"));
    MoveFilterDownButton->setToolTip(QStringLiteral("Move filter down"));

    JobPopupMenu = new QMenu(this);
    JobPopupMenu->setObjectName(QStringLiteral("JobPopupMenu"));
    SetPluginDirectoryItem = JobPopupMenu->addAction(QStringLiteral("Set Avisynth Plugin Directory"));
    connect(SetPluginDirectoryItem, &QAction::triggered, this, &TMainForm::SetPluginDirectoryClick);
    QMenu* priority = JobPopupMenu->addMenu(QStringLiteral("Set Default Task Priority"));
    DefaultPriorityItems = new QActionGroup(this);
    // Each priority item stores its number as data, and the QActionGroup, exclusive by default,
    // keeps a single item checked.
    for (const auto& item : priorityItems) {
        QAction* action = priority->addAction(QString::fromLatin1(item.caption));
        action->setCheckable(true);
        action->setData(item.priority);
        DefaultPriorityItems->addAction(action);
    }
    connect(DefaultPriorityItems, &QActionGroup::triggered, this,
            [this](QAction* item) { FTaskList->SetDefaultPriority(item->data().toInt()); });
    SetMaxRunningJobsItem = JobPopupMenu->addAction(QStringLiteral("Set Max Running Jobs"));
    // Disabled by design: the limit is the settings file's "MaxJobs".
    SetMaxRunningJobsItem->setEnabled(false);
    connect(SetMaxRunningJobsItem, &QAction::triggered, this, &TMainForm::SetMaxRunningJobsClick);
    // The click position comes in viewport coordinates and is mapped to the screen for the popup.
    connect(JobList, &QListView::customContextMenuRequested, this,
            [this](const QPoint& pos) { JobPopupMenu->popup(JobList->viewport()->mapToGlobal(pos)); });
}

// Damaged settings, or settings of another version, give the defaults with a message.
void TMainForm::loadSettings()
{
    std::string problem;
    try {
        FIni = vshared::IniFile::load(FOptions.SettingsFile);
        // The version is read as a string first, to tell three cases apart. A missing file gives
        // silent defaults. An existing file with no Version is called damaged. A Version other
        // than 22, including one that does not read as a number and so gives -1, is called another
        // version.
        const std::string version = FIni.readString("Harv8", "Version", "");
        if (version.empty() && fileExists(FOptions.SettingsFile))
            problem = "is damaged or not a settings file";
        else if (!version.empty() && FIni.readInteger("Harv8", "Version", -1) != 22)
            problem = "is of another version (" + version + ")";
    } catch (const std::exception& e) {
        problem = std::string("could not be read: ") + e.what();
    }
    if (problem.empty()) return;
    // An empty IniFile stands for the defaults; it is written over the old file on exit.
    FIni = vshared::IniFile();
    FPrompt->showError("The settings file \"" + FOptions.SettingsFile + "\" " + problem +
                       ". The default settings are used and will be saved over it.");
}

void TMainForm::readSettings()
{
    // The default priority is clamped to 0..4, so a stored 7 becomes 4.
    FTaskList->SetDefaultPriority(std::clamp(FIni.readInteger("Harv8", "DefaultPriority", 1), 0, 4));
    try {
        // If SetMaxThreads throws on the stored MaxJobs, the limit falls back to 1.
        FTaskList->SetMaxThreads(FIni.readInteger("Harv8", "MaxJobs", 1));
    } catch (const std::exception&) {
        FTaskList->SetMaxThreads(1);
    }
    // The menu item whose number matches the list's default priority is shown checked.
    for (QAction* item : DefaultPriorityItems->actions())
        item->setChecked(item->data().toInt() == FTaskList->DefaultPriority());
    LaunchWhenDoneBox->setChecked(FIni.readBool("Harv8", "LaunchVelto", false));
    CloseWhenDoneBox->setChecked(FIni.readBool("Harv8", "CloseWhenDone", false));
}

// A damaged default settings text would make every new job fail: it is told and dropped.
void TMainForm::checkDefaults()
{
    std::string damaged;
    // Each filter kind's stored default text is checked by creating a plugin from it. A failure
    // removes only that kind's lines from DEFAULTS and adds "\nName: reason" to one message shown
    // at the end.
    for (const THarvPluginClass* cls : FTaskList->Filters()) {
        const std::string name = cls->GetName();
        const std::string text = FIni.readString("DEFAULTS", name, "");
        if (text.empty()) continue;
        try {
            cls->Create(text, true);
        } catch (const std::exception& e) {
            damaged += "\n" + name + ": " + e.what();
            std::vector<std::string> lines = FIni.sectionLines("DEFAULTS");
            // Keys are matched ignoring case, so "Telecide" also removes a line stored as
            // "telecide".
            std::erase_if(lines, [&](const std::string& line) {
                std::string_view key, value;
                return vshared::splitKeyValue(line, key, value) && vshared::equalsIgnoreCase(key, name);
            });
            FIni.setSectionLines("DEFAULTS", lines);
        }
    }
    if (!damaged.empty())
        FPrompt->showError("These default settings are damaged and were reset to the plugins' own:" + damaged);
}

// A job file that cannot be loaded whole is renamed aside, so that saving the
// list never replaces jobs that were not read.
void TMainForm::loadJobFile()
{
    std::string errors;
    try {
        // LoadTasks can fill the list in part and report the rest in errors; any error at all
        // leads to the rename below.
        FTaskList->LoadTasks(FOptions.JobFile, errors);
        FJobFileLoaded = true;
    } catch (const std::exception& e) {
        errors = "The job file \"" + FOptions.JobFile + "\" could not be read: " + e.what() + "\r\n";
    }
    if (errors.empty()) return;
    try {
        // Once the old file has been kept aside, saving cannot lose unread jobs, so saving is
        // allowed again.
        errors += "It was kept as \"" + KeepAside(FOptions.JobFile) + "\".";
        FJobFileLoaded = true;
    } catch (const std::exception& e) {
        // Neither read nor renamed: it stays as it is and is not saved over.
        errors += std::string(e.what()) + "; the job list will not be saved.";
        FJobFileLoaded = false;
    }
    FPrompt->showError(errors);
}

void TMainForm::writeSettings()
{
    // The version written, 22, is the one loadSettings accepts.
    FIni.writeInteger("Harv8", "Version", 22);
    FIni.writeBool("Harv8", "CloseWhenDone", CloseWhenDoneBox->isChecked());
    FIni.writeBool("Harv8", "LaunchVelto", LaunchWhenDoneBox->isChecked());
    FIni.writeString("Harv8", "PluginDir", FTaskList->PluginPath());
    FIni.writeInteger("Harv8", "MaxJobs", FTaskList->MaxThreads());
    std::string errors;
    try {
        // The settings folder is created first. A failure to save the settings and a failure to
        // save the jobs are collected into one message.
        std::filesystem::create_directories(std::filesystem::path(FOptions.SettingsFile).parent_path());
        FIni.save(FOptions.SettingsFile);
    } catch (const std::exception& e) {
        errors += std::string(e.what()) + "\n";
    }
    // Jobs are saved only if the job file was read, or kept aside when it could not be.
    if (FJobFileLoaded) {
        try {
            FTaskList->SaveTasks(FOptions.JobFile);
        } catch (const std::exception& e) {
            errors += std::string(e.what()) + "\n";
        }
    }
    if (!errors.empty()) FPrompt->showError(errors);
}

// --- Selection and enabling ------------------------------------------------------

int TMainForm::SelectedJob() const
{
    // A current row that is not selected counts as no job and gives -1.
    const QModelIndex current = JobList->currentIndex();
    if (!current.isValid() || !JobList->selectionModel()->isSelected(current)) return -1;
    return current.row();
}

int TMainForm::SelectedFilter() const
{
    const QModelIndex current = MetricFilterList->currentIndex();
    // For plugins, being the current row is enough; selection is not checked.
    return current.isValid() ? current.row() : -1;
}

void TMainForm::selectJob(int index)
{
    if (index < 0 || index >= FJobModel->rowCount()) {
        // clear drops both the selection and the current index, so SelectedJob gives -1.
        JobList->selectionModel()->clear();
    } else {
        // ClearAndSelect makes the row current and the only one selected.
        JobList->selectionModel()->setCurrentIndex(FJobModel->index(index), QItemSelectionModel::ClearAndSelect);
    }
    UpdateSelectedJob();
}

void TMainForm::UpdateSelectedJob()
{
    const int job = SelectedJob();
    // task is null when no job is selected or when the list does not exist yet.
    THarvTask* task = job >= 0 && FTaskList ? &FTaskList->GetItem(job) : nullptr;
    JobList->setToolTip(task ? TJobListModel::Hint(*task) : QString());
    // The plugin row is read before SetTask resets the model, and restored if the new job has that
    // many plugins. The same plugin position therefore stays current when moving between jobs.
    const int filter = SelectedFilter();
    FFilterModel->SetTask(task);
    if (task && filter >= 0 && filter < task->Count())
        MetricFilterList->setCurrentIndex(FFilterModel->index(filter));
    updateActions();
}

void TMainForm::updateActions()
{
    const int job = SelectedJob();
    const int jobs = FTaskList ? FTaskList->Count() : 0;
    const int filter = SelectedFilter();
    const THarvTask* task = FFilterModel->Task();
    const THarvPlugin* plugin = task && filter >= 0 && filter < task->Count() ? &task->GetItem(filter) : nullptr;
    MoveJobDownAction->setEnabled(job >= 0 && job < jobs - 1);
    MoveJobUpAction->setEnabled(job > 0);
    SetOutputAction->setEnabled(job >= 0);
    RemoveAction->setEnabled(job >= 0);
    // Configure is allowed only for a plugin that has some configuration and is selected.
    ConfigureAction->setEnabled(plugin && plugin->GetConfiguration() != pcNone && plugin->Selected());
    StartAction->setEnabled(jobs > 0);
    // The plugin moves depend on a selected job as well as a plugin row; the first row cannot move
    // up.
    MoveFilterUpAction->setEnabled(job >= 0 && filter > 0);
    // The last plugin row cannot move down.
    MoveFilterDownAction->setEnabled(job >= 0 && plugin && filter < task->Count() - 1);
}

// --- Adding files ------------------------------------------------------------------

void TMainForm::AddFiles(const QStringList& files)
{
    std::vector<std::string> errors;
    for (const QString& file : files) addFile(file.toStdString(), errors);
    if (errors.empty()) return;
    std::string text;
    // All errors are joined with line breaks and shown in a single message after every file has
    // been tried.
    for (const std::string& e : errors) text += (text.empty() ? "" : "\n") + e;
    FPrompt->showError(text);
}

void TMainForm::addFile(const std::string& source, std::vector<std::string>& errors)
{
    // The default output is the source path plus ".vpj": "clip.mkv" gives "clip.mkv.vpj".
    const std::string output = source + ".vpj";
    // The question is asked once per file, and answering No skips that file with no error.
    if (fileExists(output)
        && !FPrompt->askYesNo("The default output file \"" + output + "\" already exists.\nAdd the file anyway?"))
        return;
    // Only a file that exists is judged by its type; a missing file goes on to AddTask, and any
    // error it raises joins the list.
    if (fileExists(source) && clearlyNotVideo(source)) {
        errors.push_back("The file \"" + source + "\" is not a video.");
        return;
    }
    try {
        // Each added job becomes the selected one, so after several adds the last is selected.
        const int index = FTaskList->AddTask(source, output, "");
        selectJob(index);
    } catch (const std::exception& e) {
        errors.push_back(e.what());
    }
}

void TMainForm::dragEnterEvent(QDragEnterEvent* event)
{
    const QList<QUrl> urls = event->mimeData()->urls();
    // A drop is accepted only when every dragged URL is a local file.
    if (!urls.isEmpty() && std::all_of(urls.begin(), urls.end(), [](const QUrl& u) { return u.isLocalFile(); }))
        event->acceptProposedAction();
}

void TMainForm::dropEvent(QDropEvent* event)
{
    QStringList files;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile()) files << url.toLocalFile();
    event->acceptProposedAction();
    AddFiles(files);
}

// --- Actions ----------------------------------------------------------------------------

void TMainForm::AddActionExecute()
{
    // The filter reads "Video|patterns|All Files|*" and is turned into Qt's form by qtFileFilter.
    static const std::string filter = std::string("Video|") + vshared::VideoPatterns + "|All Files|*";
    QStringList files;
    // When the options supply ChooseSourceFiles, it replaces the file dialog.
    if (FOptions.ChooseSourceFiles) files = FOptions.ChooseSourceFiles();
    else files = QFileDialog::getOpenFileNames(this, QString(), QString(), vshared::qtFileFilter(filter));
    AddFiles(files);
}

void TMainForm::RemoveActionExecute()
{
    const int job = SelectedJob();
    if (job < 0) return;
    try {
        FTaskList->RemoveTask(job);
    } catch (const std::exception& e) {
        FPrompt->showError(e.what());
        return;
    }
    // The job above the removed one becomes selected, or row 0. Removing row 0 of three selects
    // the new row 0; removing the last job clears the selection.
    selectJob(FTaskList->Count() == 0 ? -1 : std::max(0, job - 1));
}

void TMainForm::SetOutputActionExecute()
{
    const int job = SelectedJob();
    if (job < 0) return;
    THarvTask& task = FTaskList->GetItem(job);
    // A cancelled dialog leaves the output as it was.
    if (auto file = FPrompt->askSaveFile("Velto V2 projects (*.vpj)|*.vpj", "vpj", task.OutputFile())) {
        task.SetOutputFile(*file);
        // Only this row's text is refreshed in the list.
        FJobModel->Changed(job);
    }
    UpdateSelectedJob();
}

void TMainForm::MoveJobUpActionExecute()
{
    const int job = SelectedJob();
    if (job <= 0) return;
    FTaskList->MoveTask(job, job - 1);
    // The moved job stays selected at its new place.
    selectJob(job - 1);
}

void TMainForm::MoveJobDownActionExecute()
{
    const int job = SelectedJob();
    if (job < 0 || job >= FTaskList->Count() - 1) return;
    FTaskList->MoveTask(job, job + 1);
    selectJob(job + 1);
}

void TMainForm::ConfigureActionExecute()
{
    const int job = SelectedJob(), filter = SelectedFilter();
    if (job < 0 || filter < 0) return;
    THarvTask& task = FTaskList->GetItem(job);
    // A plugin that is not selected is never configured, even when this runs from a double-click.
    if (!task.GetItem(filter).Selected()) return;
    // The wait cursor is restored on both paths, before any error is shown.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        task.Configure(filter);
        QApplication::restoreOverrideCursor();
    } catch (const std::exception& e) {
        QApplication::restoreOverrideCursor();
        FPrompt->showError(e.what());
    }
    UpdateSelectedJob();
}

void TMainForm::StartActionExecute()
{
    if (FTaskList->Count() == 0) return;
    std::string error;
    // Each run starts with no told messages, so lines from an earlier run are shown again if they
    // recur.
    FToldMessages.clear();
    // FStarting is true only while Start runs; during that time TaskEnded drops failures.
    FStarting = true;
    try {
        FTaskList->Start();
    } catch (const std::exception& e) {
        error = e.what();
    }
    FStarting = false;
    if (!error.empty()) {
        UpdateSelectedJob();
        // Start's error is recorded as told, so the same line arriving later from the list is not
        // shown twice.
        FToldMessages.push_back(error);
        FPrompt->showError(error);
    }
    // The window hides while jobs run; ShowMainWindow brings it back.
    if (FTaskList->RunningThreads() > 0) hide();
}

void TMainForm::MoveFilterUpActionExecute()
{
    const int filter = SelectedFilter();
    if (SelectedJob() < 0 || filter <= 0) return;
    FFilterModel->MovePlugin(filter, filter - 1);
    // The current row follows the moved plugin, so repeated presses keep moving it.
    MetricFilterList->setCurrentIndex(FFilterModel->index(filter - 1));
    updateActions();
}

void TMainForm::MoveFilterDownActionExecute()
{
    const int filter = SelectedFilter();
    if (SelectedJob() < 0 || filter < 0 || filter >= FFilterModel->rowCount() - 1) return;
    FFilterModel->MovePlugin(filter, filter + 1);
    MetricFilterList->setCurrentIndex(FFilterModel->index(filter + 1));
    updateActions();
}

void TMainForm::MetricFilterListDblClick(const QModelIndex& index)
{
    if (!index.isValid() || !FFilterModel->Task()) return;
    MetricFilterList->setCurrentIndex(index);
    // Double-clicking a plugin that is not selected selects it; double-clicking a selected one
    // opens its configuration.
    if (FFilterModel->Task()->GetItem(index.row()).Selected()) {
        if (ConfigureAction->isEnabled()) ConfigureActionExecute();
    } else {
        FFilterModel->SetSelected(index.row(), true);
        updateActions();
    }
}

void TMainForm::SetPluginDirectoryClick()
{
    if (auto dir = FPrompt->askDirectory("Plugin Path", FTaskList->PluginPath())) {
        std::string path = *dir;
        // A trailing slash is added when missing, so "/usr/lib/avs" is stored as "/usr/lib/avs/".
        if (path.empty() || path.back() != '/') path += '/';
        FTaskList->SetPluginPath(path);
    }
}

void TMainForm::SetMaxRunningJobsClick()
{
    const auto answer = FPrompt->askText("Max Running Jobs", "Number:", std::to_string(FTaskList->MaxThreads()));
    if (!answer) return;
    // An answer that is not a number, or is not above 0, leaves the limit as it was.
    if (const auto value = vshared::parseInteger(*answer); value && *value > 0) FTaskList->SetMaxThreads(*value);
}

// --- The job list's host ----------------------------------------------------------------

void TMainForm::CreateProgress(int id, const std::string& projectType, const std::string& inputFile,
                               const std::string& outputFile, int frameCount)
{
    FProgressForm->CreateProgress(id, projectType, inputFile, outputFile, frameCount);
}

void TMainForm::UpdateProgress(int id, const THarvProgressUpdate& report) { FProgressForm->UpdateProgress(id, report); }

void TMainForm::DestroyProgress(int id)
{
    // Once teardown has started, progress rows are not removed here.
    if (!FShuttingDown) FProgressForm->DestroyProgress(id);
}

void TMainForm::TaskAboutToBeInserted(int index) { FJobModel->AboutToInsert(index); }
void TMainForm::TaskInserted(int) { FJobModel->Inserted(); }

void TMainForm::TaskAboutToBeRemoved(int index)
{
    // The filter list must not show a job that is about to be freed.
    if (FFilterModel->Task() == &FTaskList->GetItem(index)) FFilterModel->SetTask(nullptr);
    FJobModel->AboutToRemove(index);
}

void TMainForm::TaskRemoved(int)
{
    FJobModel->Removed();
    // The selection is read again, because the rows below the removed one have moved up.
    UpdateSelectedJob();
}

void TMainForm::TaskAboutToBeMoved(int from, int to) { FJobModel->AboutToMove(from, to); }
void TMainForm::TaskMoved(int, int) { FJobModel->Moved(); }

void TMainForm::TaskEnded(const THarvTask& task, bool success, const std::string& message)
{
    // Failures of starting reach Start as its error; cancelled jobs need no message.
    if (success || FStarting || message.empty() || message == "Cancelled") return;
    // The message is prefixed with the job's input file, as in "clip.mkv: reason".
    reportLater(task.InputFile() + ": " + message);
}

void TMainForm::CloseMainWindow() { close(); }

void TMainForm::ShowMainWindow()
{
    UpdateSelectedJob();
    show();
    showPendingMessages();
}

void TMainForm::ShowError(const std::string& message)
{
    reportLater(message);
    // The message is shown at once only when no job is running and the window is visible;
    // otherwise it waits for ShowMainWindow.
    if (FTaskList->RunningThreads() == 0 && isVisible()) showPendingMessages();
}

void TMainForm::reportLater(const std::string& message)
{
    // The list tells some failures twice (when the job ends and as the error
    // of starting the next ones): each line is kept once per run.
    size_t start = 0;
    // The message is split at every CR or LF. "A\r\nB" gives "A", an empty line that is skipped,
    // then "B".
    while (start < message.size()) {
        size_t end = message.find_first_of("\r\n", start);
        if (end == std::string::npos) end = message.size();
        const std::string line = message.substr(start, end - start);
        start = end + 1;
        if (line.empty()) continue;
        // A line counts as known if it appears anywhere inside a pending or told message. After
        // "clip.mkv: disk full" has been told, a later bare "disk full" is dropped.
        auto known = [&](const std::string& m) { return m.find(line) != std::string::npos; };
        if (std::any_of(FPendingMessages.begin(), FPendingMessages.end(), known)
            || std::any_of(FToldMessages.begin(), FToldMessages.end(), known))
            continue;
        FPendingMessages.push_back(line);
    }
}

void TMainForm::showPendingMessages()
{
    if (FPendingMessages.empty()) return;
    std::string text;
    for (const std::string& m : FPendingMessages) text += (text.empty() ? "" : "\n") + m;
    // Shown lines move to the told list, so they are not repeated later in the same run.
    FToldMessages.insert(FToldMessages.end(), FPendingMessages.begin(), FPendingMessages.end());
    FPendingMessages.clear();
    FPrompt->showError(text);
}

void TMainForm::EventsPosted()
{
    // One queued call handles everything posted until it runs.
    if (!FEventsQueued.exchange(true))
        QMetaObject::invokeMethod(this, &TMainForm::processTaskEvents, Qt::QueuedConnection);
}

void TMainForm::processTaskEvents()
{
    // The flag is cleared before processing, so anything posted during ProcessEvents queues a new
    // call instead of being lost.
    FEventsQueued = false;
    if (FTaskList) FTaskList->ProcessEvents();
}

// --- What the progress window asks ------------------------------------------------------

bool TMainForm::CloseWhenDoneChecked() const { return CloseWhenDoneBox->isChecked(); }
void TMainForm::SetCloseWhenDone(bool checked) { CloseWhenDoneBox->setChecked(checked); }
bool TMainForm::LaunchWhenDoneChecked() const { return LaunchWhenDoneBox->isChecked(); }
void TMainForm::SetLaunchWhenDone(bool checked) { LaunchWhenDoneBox->setChecked(checked); }

int TMainForm::TaskPriority(int taskId) const
{
    const THarvTask* task = FTaskList->GetTaskById(taskId);
    // When no job has that id, -1 is returned.
    return task ? task->Priority() : -1;
}

void TMainForm::SetTaskPriority(int taskId, int priority)
{
    if (THarvTask* task = FTaskList->GetTaskById(taskId)) task->SetPriority(priority);
}

bool TMainForm::AskYesNo(const std::string& question) { return FPrompt->askYesNo(question); }

void TMainForm::CancelTask(int taskId)
{
    if (THarvTask* task = FTaskList->GetTaskById(taskId)) task->CancelCollection();
}

void TMainForm::CancelAllTasks() { FTaskList->CancelCollection(); }

void TMainForm::closeEvent(QCloseEvent* event)
{
    // While jobs are running, closing asks first; answering No keeps the window open.
    if (FTaskList && FTaskList->RunningThreads() > 0) {
        if (!FPrompt->askYesNo("Do you really want to cancel all jobs in progress?")) {
            event->ignore();
            return;
        }
        // Cancelled workers stop before their next frame; their ends are handled here.
        FTaskList->CancelCollection();
        // The loop waits and processes in turn until every worker has ended; the window does not
        // respond meanwhile.
        while (FTaskList->RunningThreads() > 0) {
            FTaskList->WaitForEvents(100);
            FTaskList->ProcessEvents();
        }
    }
    event->accept();
    FProgressForm->hide();
    // main receives Closed through a queued connection and quits the application.
    emit Closed();
}
