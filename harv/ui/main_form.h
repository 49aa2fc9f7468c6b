#pragma once
// The collector's main window: builds the job list, chooses and orders the
// plugins of each job and starts the runs. It is the job list's host: the
// runs report to it, and through it to the progress window.
#include "common/ini.h"
#include "common/prompt.h"
#include "harv/core/harv_task_list.h"
#include "harv/ui/progress_form.h"

#include <QMainWindow>
#include <QStringList>

#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QActionGroup;
class QCheckBox;
class QListView;
class QMenu;
class QPushButton;
class QToolButton;
class TFilterListModel;
class TJobListModel;

namespace vshared {
class QtPrompt;
}

// Where the main window keeps its files and how it asks; the program passes
// the real places, tests their own.
struct TMainFormOptions {
    std::string SettingsFile;   // the settings file (".ini")
    std::string JobFile;        // the job file (".tasks")
    std::string FilterListFile; // the plugin list ("filterlist.txt")
    vshared::UserPrompt* Prompt = nullptr; // none: Qt message boxes and dialogs
    // The open dialog (several existing files); none: Qt's file dialog.
    std::function<QStringList()> ChooseSourceFiles;
};

class TMainForm : public QMainWindow, public THarvTaskListHost, public TProgressActions {
    Q_OBJECT
public:
    explicit TMainForm(TMainFormOptions options, QWidget* parent = nullptr);
    ~TMainForm() override; // writes the settings and the job file

    // True when the script engine could not be started: the program ends with 7000.
    bool EngineFailed() const { return FEngineFailed; }
    static constexpr int EngineFailedExitCode = 7000;

    // Adds jobs for the files, in order ("already exists" question, messages
    // for files that cannot be jobs); selects the last one added.
    void AddFiles(const QStringList& files);
    void UpdateSelectedJob();
    int SelectedJob() const;
    int SelectedFilter() const;

    THarvTaskList& TaskList() { return *FTaskList; }
    TProgressForm& ProgressForm() { return *FProgressForm; }
    vshared::IniFile& Ini() { return FIni; }
    TJobListModel& JobModel() { return *FJobModel; }
    TFilterListModel& FilterModel() { return *FFilterModel; }
    vshared::UserPrompt& Prompt() { return *FPrompt; }

    // THarvTaskListHost
    void CreateProgress(int id, const std::string& projectType, const std::string& inputFile,
                        const std::string& outputFile, int frameCount) override;
    void UpdateProgress(int id, const THarvProgressUpdate& report) override;
    void DestroyProgress(int id) override;
    void TaskAboutToBeInserted(int index) override;
    void TaskInserted(int index) override;
    void TaskAboutToBeRemoved(int index) override;
    void TaskRemoved(int index) override;
    void TaskAboutToBeMoved(int from, int to) override;
    void TaskMoved(int from, int to) override;
    void TaskEnded(const THarvTask& task, bool success, const std::string& message) override;
    bool LaunchWhenDone() override { return LaunchWhenDoneChecked(); }
    bool CloseWhenDone() override { return CloseWhenDoneChecked(); }
    void CloseMainWindow() override;
    void ShowMainWindow() override;
    void ShowError(const std::string& message) override;
    void EventsPosted() override; // any thread

    // TProgressActions
    bool CloseWhenDoneChecked() const override;
    void SetCloseWhenDone(bool checked) override;
    bool LaunchWhenDoneChecked() const override;
    void SetLaunchWhenDone(bool checked) override;
    int TaskPriority(int taskId) const override;
    void SetTaskPriority(int taskId, int priority) override;
    bool AskYesNo(const std::string& question) override;
    void CancelTask(int taskId) override;
    void CancelAllTasks() override;

signals:
    // The window closed for good: the program ends.
    void Closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void buildControls();
    void buildActions();
    QAction* newAction(const QString& name, const QString& category, const QString& caption, Qt::Key key,
                       void (TMainForm::*handler)());
    void loadSettings();
    void readSettings();
    void checkDefaults();
    void loadJobFile();
    void writeSettings();
    void updateActions();
    void selectJob(int index);
    void addFile(const std::string& source, std::vector<std::string>& errors);
    void reportLater(const std::string& message);
    void showPendingMessages();
    void processTaskEvents();

    // Action handlers.
    void AddActionExecute();
    void RemoveActionExecute();
    void SetOutputActionExecute();
    void MoveJobUpActionExecute();
    void MoveJobDownActionExecute();
    void ConfigureActionExecute();
    void StartActionExecute();
    void MoveFilterUpActionExecute();
    void MoveFilterDownActionExecute();
    void SetPluginDirectoryClick();
    void SetMaxRunningJobsClick();
    void MetricFilterListDblClick(const QModelIndex& index);

    TMainFormOptions FOptions;
    std::unique_ptr<vshared::QtPrompt> FOwnPrompt;
    vshared::UserPrompt* FPrompt;
    vshared::IniFile FIni;
    bool FEngineFailed = false;
    bool FJobFileLoaded = false;
    std::unique_ptr<TProgressForm> FProgressForm;
    std::unique_ptr<THarvTaskList> FTaskList;
    TJobListModel* FJobModel;
    TFilterListModel* FFilterModel;
    std::atomic<bool> FEventsQueued{false};
    bool FStarting = false;
    bool FShuttingDown = false;
    std::vector<std::string> FPendingMessages; // shown when the runs are over
    std::vector<std::string> FToldMessages;    // shown since Start

public:
    // Controls and actions keep the names of the collector's form.
    QListView* JobList;
    QToolButton *MoveJobUpButton, *MoveJobDownButton, *MoveFilterUpButton, *MoveFilterDownButton;
    QPushButton *AddButton, *RemoveButton, *SetOutputButton, *ConfigureButton, *StartButton;
    QCheckBox *CloseWhenDoneBox, *LaunchWhenDoneBox;
    QListView* MetricFilterList;
    QAction *AddAction, *MoveJobDownAction, *MoveJobUpAction, *SetOutputAction, *RemoveAction, *ConfigureAction,
        *StartAction, *MoveFilterUpAction, *MoveFilterDownAction;
    QMenu* JobPopupMenu;
    QAction *SetPluginDirectoryItem, *SetMaxRunningJobsItem;
    QActionGroup* DefaultPriorityItems;
};
