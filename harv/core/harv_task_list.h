#pragma once
// The job list: owns the jobs, starts waiting ones within the running-job
// limit, reacts when a run ends, and keeps the job file.
#include "common/ini.h"
#include "harv/core/harv_task.h"

#include "common/filter_list.h"

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

// The collector's caption, written after "SAVEDBY=" in its projects.
inline constexpr const char* CollectorCaption = "Velto Metrics Collector 8.11";

// What the job list asks of the program around it: the progress display, the
// main window's state and messages. Every call comes on the list's thread
// except EventsPosted.
class THarvTaskListHost {
public:
    virtual ~THarvTaskListHost() = default;
    virtual void CreateProgress(int id, const std::string& projectType, const std::string& inputFile,
                                const std::string& outputFile, int frameCount)
    {
        (void)id, (void)projectType, (void)inputFile, (void)outputFile, (void)frameCount;
    }
    virtual void UpdateProgress(int id, const THarvProgressUpdate& report) { (void)id, (void)report; }
    virtual void DestroyProgress(int id) { (void)id; }
    // Row changes of the job list, told before and after each one, so that a
    // list view can follow them.
    virtual void TaskAboutToBeInserted(int index) { (void)index; }
    virtual void TaskInserted(int index) { (void)index; }
    virtual void TaskAboutToBeRemoved(int index) { (void)index; }
    // A job (finished, or removed by the user) left the list at this index.
    virtual void TaskRemoved(int index) { (void)index; }
    virtual void TaskAboutToBeMoved(int from, int to) { (void)from, (void)to; }
    virtual void TaskMoved(int from, int to) { (void)from, (void)to; }
    // A job ended (a run, or a start that failed); message is empty after success.
    virtual void TaskEnded(const THarvTask& task, bool success, const std::string& message)
    {
        (void)task, (void)success, (void)message;
    }
    virtual bool LaunchWhenDone() { return false; }
    virtual bool CloseWhenDone() { return false; }
    virtual void CloseMainWindow() {}
    // All runs are over: refresh the selected job and show the main window.
    virtual void ShowMainWindow() {}
    virtual void ShowError(const std::string& message) { (void)message; }
    // Called from a worker thread: ProcessEvents should run soon on the list's thread.
    virtual void EventsPosted() {}
};

class THarvTaskList {
public:
    using TSourceOpener = std::function<IAsifClipPtr(IAsifScriptEnvironment& env, const std::string& path)>;

    THarvTaskList(const std::string& PluginPath, vshared::IniFile* Ini, THarvTaskListHost* Host = nullptr,
                  const THarvPluginClassDynArray& Filters = PluginClasses(), const TAvisynthFilters& FunctionList = FilterList());
    ~THarvTaskList();
    THarvTaskList(const THarvTaskList&) = delete;
    THarvTaskList& operator=(const THarvTaskList&) = delete;

    // Appends a job; returns its index. Raises what creating the job raises.
    int AddTask(const std::string& InputFile, const std::string& OutputFile, const std::string& Settings,
                const std::string& FilterOrder = {});
    // Appends the jobs of a job file; returns how many were loaded. Errors
    // receives one line per job that could not be loaded, jobs beyond the
    // count, or what makes the file unusable as a whole (then nothing is
    // loaded): whenever Errors is not empty, saving the list would lose
    // something of the file. A missing or empty file holds no jobs. Throws
    // when the file cannot be read.
    int LoadTasks(const std::string& FileName, std::string& Errors);
    void SaveTasks(const std::string& FileName) const;
    std::string TasksText() const;

    // Starts the waiting jobs that may start. A job that fails to start is
    // marked failed and the others still start; the failures are then raised
    // together as one EHarvTaskException.
    void CollectMetrics();
    // Puts failed jobs back to waiting, then starts what may start.
    void Start();
    void CancelCollection();
    // Called by a job's end-of-run handler.
    void TaskFinished(THarvTask* task, bool Success);

    int Count() const { return int(FTasks.size()); }
    THarvTask& GetItem(int index) const;
    THarvTask* GetTaskById(int id) const;
    int IndexOf(const THarvTask* task) const;
    // Removes and frees a job; a running job raises "Task is already running".
    void RemoveTask(int index);
    void MoveTask(int from, int to);
    int RunningThreads() const;

    int MaxThreads() const { return FMaxThreads; }
    void SetMaxThreads(int value);
    const std::string& PluginPath() const { return FPluginPath; }
    void SetPluginPath(const std::string& path) { FPluginPath = path; }
    const std::string& SavedBy() const { return FSavedBy; }
    void SetSavedBy(const std::string& text) { FSavedBy = text; }
    uint8_t DefaultPriority() const { return FDefaultPriority; }
    void SetDefaultPriority(int priority);
    bool Cancelled() const { return FCancelled; }
    vshared::IniFile* Ini() const { return FIni; }
    THarvTaskListHost& Host() { return *FHost; }
    const THarvPluginClassDynArray& Filters() const { return FFilters; }
    const TAvisynthFilters& FunctionList() const { return FFunctionList; }

    // The editor started when all jobs are done: `velto` beside this program.
    const std::string& EditorPath() const { return FEditorPath; }
    void SetEditorPath(const std::string& path) { FEditorPath = path; }
    // Starts the editor on a project, without a shell and without waiting.
    void LaunchEditor(const std::string& projectPath) const;

    // The clock of the workers (replaceable for tests).
    const TMillisecondClock& Clock() const { return FClock; }
    void SetClock(TMillisecondClock clock) { FClock = std::move(clock); }
    // Opens a job's source video; by default the source function chosen by the file's extension.
    IAsifClipPtr OpenSource(IAsifScriptEnvironment& env, const std::string& path) const;
    void SetSourceOpener(TSourceOpener opener) { FSourceOpener = std::move(opener); }

    // Worker side (any thread): queue a report or the end of a run.
    void PostProgress(int taskId, const THarvProgressUpdate& report);
    void PostFinished(int taskId);
    // List side: handle what the workers queued. Errors are shown through the host.
    int ProcessEvents();
    // Waits until something is queued or the time is up; true when something is queued.
    bool WaitForEvents(int timeoutMs);

private:
    struct TEvent {
        int TaskId;
        bool Finished;
        THarvProgressUpdate Report;
    };
    void postEvent(const TEvent& event);
    void append(std::unique_ptr<THarvTask> task);

    std::vector<std::unique_ptr<THarvTask>> FTasks;
    std::vector<std::unique_ptr<THarvTask>> FRemoved; // freed after the current event
    THarvTaskListHost FNoHost;
    THarvTaskListHost* FHost;
    std::string FPluginPath;
    int FMaxThreads = 1;
    std::string FSavedBy = "THarvTaskList";
    vshared::IniFile* FIni;
    bool FCancelled = false;
    uint8_t FDefaultPriority = 0;
    const THarvPluginClassDynArray& FFilters;
    const TAvisynthFilters& FFunctionList;
    std::string FEditorPath;
    TMillisecondClock FClock = MonotonicMilliseconds;
    TSourceOpener FSourceOpener;

    std::mutex FEventLock;
    std::condition_variable FEventSignal;
    std::deque<TEvent> FEvents;
};
