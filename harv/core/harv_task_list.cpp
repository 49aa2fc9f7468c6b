/*
 * Keeps the ordered jobs of one list, loads and saves them as a job file with a [MAIN] section and
 * numbered [ProjectN] sections, and starts waiting jobs while fewer than FMaxThreads run. Worker
 * threads only queue progress and finish events under FEventLock. ProcessEvents, on the list's
 * thread, hands progress to the host and finish events to the job's CollectionDone, which calls
 * TaskFinished. TaskFinished parks successful jobs in FRemoved, which ProcessEvents empties after
 * each event, starts further jobs, and when no run is left launches the editor and closes or shows
 * the window.
 */
#include "harv/core/harv_task_list.h"
#include "harv/core/collector_paths.h"
#include "harv/core/harv_text.h"

#include "common/source_clip.h"
#include "common/text_file.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <filesystem>

namespace {

std::string joined(const std::vector<std::string>& messages)
{
    std::string text;
    // Messages joined by CR LF, with none trailing.
    for (const std::string& m : messages) text += (text.empty() ? "" : "\r\n") + m;
    return text;
}

} // namespace

// A null host is replaced by the built-in FNoHost, so FHost is never null; the editor is looked
// for in the program's directory.
THarvTaskList::THarvTaskList(const std::string& PluginPath, vshared::IniFile* Ini, THarvTaskListHost* Host,
                             const THarvPluginClassDynArray& Filters, const TAvisynthFilters& FunctionList)
    : FHost(Host ? Host : &FNoHost), FPluginPath(PluginPath), FIni(Ini), FFilters(Filters), FFunctionList(FunctionList),
      FEditorPath(ProgramDirectory() + "velto")
{
}

THarvTaskList::~THarvTaskList()
{
    // Jobs first: their workers may still post events into the queue below.
    for (auto& task : FTasks) task->CancelCollection();
    // Destroying each job waits for its worker, so no post reaches the queue afterwards.
    FTasks.clear();
    FRemoved.clear();
}

int THarvTaskList::AddTask(const std::string& InputFile, const std::string& OutputFile, const std::string& Settings,
                           const std::string& FilterOrder)
{
    // A job that fails to build throws here and the list stays unchanged; otherwise it takes the
    // last index.
    append(std::make_unique<THarvTask>(FilterOrder, InputFile, OutputFile, FFilters, Settings, this));
    return int(FTasks.size()) - 1;
}

void THarvTaskList::append(std::unique_ptr<THarvTask> task)
{
    const int index = int(FTasks.size());
    // The host is told before and after the push, with the same index.
    FHost->TaskAboutToBeInserted(index);
    FTasks.push_back(std::move(task));
    FHost->TaskInserted(index);
}

int THarvTaskList::LoadTasks(const std::string& FileName, std::string& Errors)
{
    Errors.clear();
    const vshared::IniFile file = vshared::IniFile::load(FileName);
    const std::string name = "The job file \"" + FileName + "\"";
    // A file without [MAIN] is no error when missing or empty; otherwise it is reported as
    // damaged.
    if (!file.hasSection("MAIN")) {
        std::error_code ec;
        const auto size = std::filesystem::file_size(FileName, ec);
        // Missing or empty: no jobs yet.
        if (ec || size == 0) return 0;
        Errors = name + " is damaged or not a job file: it has no [MAIN] section.\r\n";
        return 0;
    }
    // Without a version the file is of this one.
    if (file.readInteger("MAIN", "Version", 22) != 22) {
        Errors = name + " is of another version (" + file.readString("MAIN", "Version", "") +
                 ") and was not loaded.\r\n";
        return 0;
    }
    // A missing count gives -1 and, like any negative count, is reported as damaged.
    const int projects = file.readInteger("MAIN", "ProjectCount", -1);
    if (projects < 0) {
        Errors = name + " is damaged: its job count \"" + file.readString("MAIN", "ProjectCount", "") +
                 "\" is not a number of jobs.\r\n";
        return 0;
    }
    // Jobs after the count would be lost when the list is saved.
    if (file.hasSection("Project" + std::to_string(projects)))
        Errors += name + " holds more jobs than it counts (" + std::to_string(projects) + "); the rest were not loaded.\r\n";
    // count starts at the promised number and drops for each job not loaded, so it ends equal to
    // the jobs appended. Example: ProjectCount 3 with [Project1] missing loads Project0 and
    // returns 1.
    int count = projects;
    for (int i = 0; i < projects; ++i) {
        const std::string section = "Project" + std::to_string(i);
        if (!file.hasSection(section)) {
            // Jobs are numbered without gaps: the rest of the count names no job
            // (a damaged count must not run on for billions of rounds).
            count -= projects - i;
            Errors += "[" + section + "] is missing: " + std::to_string(projects - i) +
                      " of the jobs the file counts are not in it. Failed to load task.\r\n";
            break;
        }
        const std::vector<std::string> lines = file.sectionLines(section);
        std::string settings;
        // The first three lines are skipped, being where GetSettings writes SourceFile,
        // DestinationFile and FilterOrder, which are read above by key; the rest become NAME=VALUE
        // lines, and a line that doesn't split is taken whole as the name.
        for (size_t k = 3; k < lines.size(); ++k) {
            std::string_view key, value;
            if (!vshared::splitKeyValue(lines[k], key, value)) key = lines[k];
            settings += std::string(key) + "=" + std::string(value) + "\r\n";
        }
        try {
            append(std::make_unique<THarvTask>(file.readString(section, "FilterOrder", ""),
                                               file.readString(section, "SourceFile", ""),
                                               file.readString(section, "DestinationFile", ""), FFilters, settings,
                                               this));
        } catch (const std::exception& e) {
            // A bad settings text fails only its own job, like a missing source.
            --count;
            Errors += std::string(e.what()) + " Failed to load task.\r\n";
        }
    }
    return count;
}

std::string THarvTaskList::TasksText() const
{
    // Version 22 matches the check in LoadTasks; each section is the job's settings followed by
    // two empty lines.
    std::string text = "[MAIN]\r\nVersion=22\r\nProjectCount=" + std::to_string(FTasks.size()) + "\r\n\r\n";
    for (size_t i = 0; i < FTasks.size(); ++i)
        text += "[Project" + std::to_string(i) + "]\r\n" + FTasks[i]->GetSettings() + "\r\n\r\n";
    return text;
}

void THarvTaskList::SaveTasks(const std::string& FileName) const { vshared::writeFileReplacing(FileName, TasksText()); }

THarvTask& THarvTaskList::GetItem(int index) const
{
    if (index < 0 || index >= Count()) throw EHarvTaskException("List index out of bounds (" + std::to_string(index) + ")");
    return *FTasks[size_t(index)];
}

THarvTask* THarvTaskList::GetTaskById(int id) const
{
    // Null once the job left the list, so late events for it are dropped.
    for (const auto& task : FTasks)
        if (task->TaskId() == id) return task.get();
    return nullptr;
}

int THarvTaskList::IndexOf(const THarvTask* task) const
{
    for (size_t i = 0; i < FTasks.size(); ++i)
        if (FTasks[i].get() == task) return int(i);
    return -1;
}

void THarvTaskList::RemoveTask(int index)
{
    // A running job cannot be removed; the removed job lives in the local until the host was told.
    if (GetItem(index).Status() == tsRunning) throw EHarvTaskException("Task is already running");
    FHost->TaskAboutToBeRemoved(index);
    auto task = std::move(FTasks[size_t(index)]);
    FTasks.erase(FTasks.begin() + index);
    FHost->TaskRemoved(index);
}

void THarvTaskList::MoveTask(int from, int to)
{
    GetItem(from);
    GetItem(to);
    // Both indices are checked before the equal-index case returns without host calls.
    if (from == to) return;
    FHost->TaskAboutToBeMoved(from, to);
    auto task = std::move(FTasks[size_t(from)]);
    FTasks.erase(FTasks.begin() + from);
    FTasks.insert(FTasks.begin() + to, std::move(task));
    FHost->TaskMoved(from, to);
}

int THarvTaskList::RunningThreads() const
{
    // CollectMetrics compares this count against FMaxThreads.
    return int(std::count_if(FTasks.begin(), FTasks.end(), [](const auto& t) { return t->Status() == tsRunning; }));
}

void THarvTaskList::SetMaxThreads(int value)
{
    // Zero or negative limits throw and leave the old value.
    if (value <= 0) throw EHarvTaskException("At least one worker thread must be allowed");
    FMaxThreads = value;
}

// Clamped to 0 through 4: 7 becomes 4, -1 becomes 0.
void THarvTaskList::SetDefaultPriority(int priority) { FDefaultPriority = uint8_t(std::clamp(priority, 0, 4)); }

void THarvTaskList::CollectMetrics()
{
    std::vector<std::string> errors;
    for (size_t i = 0; i < FTasks.size(); ++i) {
        // Recounted each round, since every start adds a running job.
        if (RunningThreads() >= FMaxThreads) break;
        THarvTask& task = *FTasks[i];
        // Jobs whose plugins read debug lines each capture their own: any
        // waiting job may start beside the running ones.
        if (task.Status() != tsWaiting) continue;
        // A failing job is marked failed by its own CollectMetrics and reported to the host; later
        // jobs still get their chance, and all messages are thrown together at the end.
        try {
            task.CollectMetrics();
        } catch (const std::exception& e) {
            errors.push_back(e.what());
            FHost->TaskEnded(task, false, e.what());
        }
    }
    if (!errors.empty()) throw EHarvTaskException(joined(errors));
}

void THarvTaskList::Start()
{
    // A running job throws here, leaving earlier jobs already reset and none started.
    for (const auto& task : FTasks) task->ResetStatus();
    CollectMetrics();
}

void THarvTaskList::CancelCollection()
{
    // The flag stops TaskFinished from removing jobs and starting others until the last run ends,
    // where it is cleared.
    FCancelled = true;
    for (const auto& task : FTasks) task->CancelCollection();
}

void THarvTaskList::TaskFinished(THarvTask* task, bool Success)
{
    // Copied before the job may be moved into FRemoved.
    const std::string output = task->OutputFile();
    FHost->TaskEnded(*task, Success, task->ErrorMessage());
    std::vector<std::string> errors;
    if (!FCancelled) {
        if (Success) {
            // Parked in FRemoved rather than destroyed, because this runs inside that job's
            // CollectionDone; ProcessEvents frees it after the handler returned.
            const int index = IndexOf(task);
            if (index >= 0) {
                FHost->TaskAboutToBeRemoved(index);
                FRemoved.push_back(std::move(FTasks[size_t(index)]));
                FTasks.erase(FTasks.begin() + index);
                FHost->TaskRemoved(index);
            }
        }
        try {
            CollectMetrics();
        } catch (const std::exception& e) {
            errors.push_back(e.what());
        }
    }
    // While other runs go on, only start errors are thrown; the end-of-list steps wait for the
    // last run.
    if (RunningThreads() > 0) {
        if (!errors.empty()) throw EHarvException(joined(errors));
        return;
    }

    // All runs are over.
    if (!FCancelled && Success && FHost->LaunchWhenDone()) {
        try {
            // The editor opens this last job's project, only when that job succeeded.
            LaunchEditor(output);
        } catch (const std::exception& e) {
            errors.push_back(e.what());
        }
    }
    // After an error the window stays open, so that the message can be read.
    if (!FCancelled && Success && FHost->CloseWhenDone() && errors.empty()) FHost->CloseMainWindow();
    else FHost->ShowMainWindow();
    // Cleared once no run is left, so the next start removes and starts jobs again.
    FCancelled = false;
    if (!errors.empty()) throw EHarvException(joined(errors));
}

void THarvTaskList::LaunchEditor(const std::string& projectPath) const
{
    const QString program = QString::fromStdString(FEditorPath);
    // An empty path or a failed start throws; the editor runs detached from this process.
    if (FEditorPath.empty() || !QProcess::startDetached(program, QStringList{QString::fromStdString(projectPath)}))
        throw EHarvException("Couldn't start " + FEditorPath);
}

IAsifClipPtr THarvTaskList::OpenSource(IAsifScriptEnvironment& env, const std::string& path) const
{
    // A set FSourceOpener takes precedence over the source function of the plugin path.
    if (FSourceOpener) return FSourceOpener(env, path);
    return InvokeSourceFunction(env, FPluginPath, path, FFunctionList);
}

void THarvTaskList::postEvent(const TEvent& event)
{
    {
        std::lock_guard lock(FEventLock);
        // The lock covers only the push; waiters are woken and the host told after release, on the
        // posting thread, which for runs is the worker.
        FEvents.push_back(event);
    }
    FEventSignal.notify_all();
    FHost->EventsPosted();
}

void THarvTaskList::PostProgress(int taskId, const THarvProgressUpdate& report) { postEvent({taskId, false, report}); }

// A finish event carries an empty report.
void THarvTaskList::PostFinished(int taskId) { postEvent({taskId, true, {}}); }

int THarvTaskList::ProcessEvents()
{
    int handled = 0;
    for (;;) {
        TEvent event;
        {
            // One event per turn is taken under the lock and handled outside it, so handlers and
            // workers can post meanwhile.
            std::lock_guard lock(FEventLock);
            if (FEvents.empty()) break;
            event = FEvents.front();
            FEvents.pop_front();
        }
        ++handled;
        try {
            if (!event.Finished) FHost->UpdateProgress(event.TaskId, event.Report);
            else if (THarvTask* task = GetTaskById(event.TaskId)) task->CollectionDone();
        } catch (const std::exception& e) {
            // An error in one event is shown and the loop goes on with the next.
            FHost->ShowError(e.what());
        }
        // Frees jobs TaskFinished removed during this event, now that their CollectionDone has
        // returned.
        FRemoved.clear();
    }
    return handled;
}

bool THarvTaskList::WaitForEvents(int timeoutMs)
{
    std::unique_lock lock(FEventLock);
    // True as soon as an event is queued, false after the timeout; the predicate also absorbs
    // spurious wakeups.
    return FEventSignal.wait_for(lock, std::chrono::milliseconds(timeoutMs), [this] { return !FEvents.empty(); });
}
