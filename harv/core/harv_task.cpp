/*
 * Builds one job from a settings text. It loads the script functions each plugin kind needs into
 * the job's own script environment, creates one plugin per kind, and orders the plugins by the
 * filter order. Previews and dialogs build the chain of selected plugins up to one index. A run
 * builds the whole chain, hands the last clip to a worker thread and reports through the owner
 * list by task id. When the finish event reaches CollectionDone, the environment is released, the
 * project is written from the plugins' logs and the owner is told, which may free the job.
 */
#include "harv/core/harv_task.h"
#include "harv/core/debug_log.h"
#include "harv/core/harv_task_list.h"
#include "harv/core/harv_text.h"

#include "common/file_replacement.h"
#include "common/filter_list.h"
#include "common/source_clip.h"
#include "common/text_file.h"
#include "common/vshared.h"

#include <algorithm>
#include <atomic>
#include <filesystem>

namespace {

// Shared by every job of the process, so ids are unique across lists and the first job gets 1;
// worker callbacks and the list's event queue name jobs only by this id.
std::atomic<int32_t> nextTaskId{1};

// Case-insensitive byte comparison, converting through unsigned char so bytes above 127 are valid
// for tolower; strings of different length never match.
bool sameText(const std::string& a, const std::string& b)
{
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// NAME=VALUE lines of a settings text, in order.
std::vector<std::pair<std::string, std::string>> settingLines(const std::string& settings)
{
    std::vector<std::pair<std::string, std::string>> result;
    size_t start = 0;
    while (start < settings.size()) {
        size_t end = settings.find_first_of("\r\n", start);
        if (end == std::string::npos) end = settings.size();
        const std::string line = settings.substr(start, end - start);
        start = end + 1;
        // A CR directly followed by LF is one break, so "A=1\r\nB" yields two lines, not an empty
        // third; a lone CR or LF also ends a line, and blank lines are dropped below.
        if (end + 1 < settings.size() && settings[end] == '\r' && settings[end + 1] == '\n') ++start;
        if (line.empty()) continue;
        // Split at the first '=', so a value may itself contain '='; a line without '=' becomes a
        // key with an empty value, which still selects that plugin kind.
        const size_t eq = line.find('=');
        if (eq == std::string::npos) result.emplace_back(line, "");
        else result.emplace_back(line.substr(0, eq), line.substr(eq + 1));
    }
    return result;
}

std::vector<std::string> splitAtCommas(const std::string& text)
{
    std::vector<std::string> parts;
    // An empty text gives no parts, but empty pieces are kept otherwise: "a,,b" gives a, empty, b
    // and "a," gives a and one empty part.
    if (text.empty()) return parts;
    size_t start = 0;
    for (;;) {
        size_t comma = text.find(',', start);
        parts.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return parts;
}

bool fileExists(const std::string& path)
{
    std::error_code ec;
    // An empty path or any filesystem error counts as absent; the error code keeps exists from
    // throwing.
    return !path.empty() && std::filesystem::exists(path, ec);
}

} // namespace

THarvTask::THarvTask(const std::string& FilterOrder, const std::string& InputFile, const std::string& OutputFile,
                     const THarvPluginClassDynArray& Filters, const std::string& Settings, THarvTaskList* Owner)
    : FOwner(Owner)
{
    FTaskId = nextTaskId++;
    // The input is stored first because SetOutputFile compares against FInputFile; a missing input
    // throws before any plugin is made.
    SetInputFile(InputFile);
    SetOutputFile(OutputFile);
    // The environment must exist before the loop, as each kind's functions are loaded into it.
    newEnvironment();

    const auto values = settingLines(Settings);
    // FPlugins can end up shorter than Filters: a kind whose functions or instance raise
    // EAsifException is left out of the job.
    for (const THarvPluginClass* cls : Filters) {
        try {
            loadUsedFunctions(*cls);
            const std::string name = cls->GetName();
            // The first key matching the kind's name, ignoring case, decides; the key alone
            // selects the kind.
            auto it = std::find_if(values.begin(), values.end(), [&](const auto& kv) { return sameText(kv.first, name); });
            const bool selected = it != values.end();
            std::string value = selected ? it->second : std::string();
            // An empty or absent value falls back to the DEFAULTS entry that Configure stores; if
            // that is empty too, the plugin is marked as on default settings, which GetSettings
            // and OpenVideo rely on.
            if (value.empty() && FOwner && FOwner->Ini()) value = FOwner->Ini()->readString("DEFAULTS", name, "");
            try {
                FPlugins.push_back(cls->Create(value, selected));
                if (value.empty()) FPlugins.back()->MarkDefaultSettings();
            } catch (const EAsifException&) {
                throw;
            } catch (const std::runtime_error& error) {
                // Other runtime errors from Create are rethrown as EHarvTaskException naming the
                // kind and its echoed value.
                throw EHarvTaskException(std::string(error.what()) + " in the settings of " + name + ": \"" +
                                         vshared::echo(value) + "\"");
            }
        } catch (const EAsifException&) {
            // This kind's functions cannot be had: the job goes without it.
        }
    }

    const std::vector<std::string> order = splitAtCommas(FilterOrder);
    // Each name in the order is swapped into the next position, matched exactly; an unknown name
    // leaves that position as it is. Example: plugins A,B,C with order "C,A": C swaps with A
    // giving C,B,A, then A swaps with B giving C,A,B.
    for (size_t p = 0; p < order.size() && p < FPlugins.size(); ++p) {
        for (size_t i = 0; i < FPlugins.size(); ++i) {
            if (FPlugins[i]->GetName() != order[p]) continue;
            std::swap(FPlugins[p], FPlugins[i]);
            break;
        }
    }
}

THarvTask::~THarvTask()
{
    // The run is stopped before the worker is destroyed; the sink is cleared afterwards because
    // the shared environment may be held past this job and would keep writing into FDebugLog.
    CancelCollection();
    FWorkerThread.reset(); // waits for the worker
    if (FScriptEnvironment) FScriptEnvironment->SetDebugSink(nullptr, nullptr);
}

void THarvTask::newEnvironment()
{
    // A fresh environment has none of the functions loaded earlier; its debug lines go into this
    // job's FDebugLog.
    FScriptEnvironment = std::make_shared<TAsifScriptEnvironment>();
    FScriptEnvironment->SetDebugSink(&TDebugLog::Sink, &FDebugLog);
}

// Empty without an owner.
std::string THarvTask::pluginPath() const { return FOwner ? FOwner->PluginPath() : std::string(); }

void THarvTask::loadUsedFunctions(const THarvPluginClass& cls)
{
    // Without an owner an empty FilterList is used in place of the owner's function list.
    for (const std::string& function : cls.GetUsedFunctions())
        LoadFilters(function, pluginPath(), *FScriptEnvironment, FOwner ? FOwner->FunctionList() : FilterList());
}

void THarvTask::ensureEnvironment()
{
    // Recreates the environment only after CollectionDone released it, and unlike the constructor
    // reloads functions just for selected plugins.
    if (FScriptEnvironment) return;
    newEnvironment();
    for (const auto& plugin : FPlugins)
        if (plugin->Selected()) loadUsedFunctions(plugin->Class());
}

void THarvTask::SetInputFile(const std::string& path)
{
    if (!fileExists(path)) throw EHarvTaskException("The file \"" + path + "\" doesn't exist.");
    FInputFile = path;
}

void THarvTask::SetOutputFile(const std::string& path)
{
    // Both an equal string and the same file under another spelling are refused.
    if (path == FInputFile || vshared::sameFile(path, FInputFile))
        throw EHarvTaskException("The project \"" + path + "\" would overwrite the video \"" + FInputFile + "\".");
    FOutputFile = path;
}

std::string THarvTask::GetSettings() const
{
    std::string names;
    for (const auto& plugin : FPlugins) names += (names.empty() ? "" : ",") + plugin->GetName();
    // FilterOrder lists every plugin, selected or not, in current order, while only selected
    // plugins get a line. Example: A selected with value x, B not: SourceFile=in,
    // DestinationFile=out, FilterOrder=A,B, A=x, each ending CR LF.
    std::string text = "SourceFile=" + FInputFile + "\r\nDestinationFile=" + FOutputFile + "\r\nFilterOrder=" + names + "\r\n";
    // Default settings stay empty, so that they still follow the defaults and the video when read back.
    for (const auto& plugin : FPlugins)
        if (plugin->Selected())
            text += plugin->GetName() + "=" + (plugin->HasDefaultSettings() ? "" : plugin->GetSettings()) + "\r\n";
    return text;
}

THarvPlugin& THarvTask::GetItem(int Index) const
{
    // Bounds check shared by every method taking an index; the message carries the bad index.
    if (Index < 0 || Index >= Count())
        throw EHarvTaskException("List index out of bounds (" + std::to_string(Index) + ")");
    return *FPlugins[size_t(Index)];
}

void THarvTask::MovePlugin(int from, int to)
{
    // Both indices are checked before anything moves; the plugin is taken out and reinserted at
    // to, so A,B,C with from 0 and to 2 gives B,C,A.
    GetItem(from);
    GetItem(to);
    auto plugin = std::move(FPlugins[size_t(from)]);
    FPlugins.erase(FPlugins.begin() + from);
    FPlugins.insert(FPlugins.begin() + to, std::move(plugin));
}

bool THarvTask::MTSafe() const
{
    // Unselected plugins don't count, so a job with none selected is MT-safe; WriteProject reads
    // the debug lines only when this is false.
    return std::all_of(FPlugins.begin(), FPlugins.end(), [](const auto& p) { return !p->Selected() || p->MTSafe(); });
}

std::string THarvTask::ProjectType() const
{
    std::string text;
    for (const auto& plugin : FPlugins)
        if (plugin->Selected()) text += (text.empty() ? "" : ", ") + plugin->GetName();
    return text.empty() ? "<none>" : text;
}

// 0 while no worker exists, before a run or after CollectionDone took it.
int THarvTask::Priority() const { return FWorkerThread ? FWorkerThread->Priority() : 0; }

void THarvTask::SetPriority(int priority)
{
    // Ignored without a worker.
    if (FWorkerThread) FWorkerThread->SetPriority(priority);
}

void THarvTask::ResetStatus()
{
    // Waiting and failed jobs both become waiting, so a failed job is tried again by the next
    // start.
    if (FStatus == tsRunning) throw EHarvTaskException("Task is already running");
    FStatus = tsWaiting;
}

IAsifClipPtr THarvTask::OpenVideo(const std::string& path)
{
    if (!fileExists(path)) throw EHarvTaskException("Video file not found.");
    // A missing file throws before any environment is created.
    ensureEnvironment();
    // The owner's opener is preferred; without an owner the source function is invoked directly.
    IAsifClipPtr clip = FOwner ? FOwner->OpenSource(*FScriptEnvironment, path)
                               : InvokeSourceFunction(*FScriptEnvironment, pluginPath(), path);
    // Field matchers nobody set up match in the video's field order, as `velto-cli collect` does.
    const uint8_t order = (clip->GetVideoInfo().image_type & IT_BFF) ? 0 : 1;
    for (const auto& plugin : FPlugins)
        if (plugin->HasDefaultSettings()) plugin->FollowFieldOrder(order);
    return clip;
}

IAsifClipPtr THarvTask::PromoteColorSpace(IAsifScriptEnvironment& env, const IAsifClipPtr& clip, TColorSpaces accepted)
{
    const int32_t type = clip->GetVideoInfo().pixel_type;
    auto is = [type](int32_t flags) { return (type & flags) == flags; };
    TColorSpace space;
    // Flags are tested with all their bits set and in this order, so YV12 and I420 both map to
    // csYV12 before the packed formats are tried.
    if (is(CS_YV12) || is(CS_I420)) space = csYV12;
    else if (is(CS_YUY2)) space = csYUY2;
    else if (is(CS_BGR32)) space = csRGB32;
    else if (is(CS_BGR24)) space = csRGB24;
    else throw EHarvTaskException("Unknown pixel type " + std::to_string(type) + " of the video");
    if (accepted.Contains(space)) return clip;
    // The only conversion offered is YV12 to interlaced YUY2; any other mismatch throws below.
    if (space == csYV12 && accepted.Contains(csYUY2)) {
        env.ClipArg(clip);
        env.BoolArg(true, "interlaced");
        return env.InvokeWithClipResult("ConvertToYUY2");
    }
    throw EHarvTaskException("Target filter doesn't support the current colorspace and no suitable promotion possible.");
}

IAsifClipPtr THarvTask::PreviewChain(int Index)
{
    // The index is checked first, so an out-of-range index throws before the video is opened.
    GetItem(Index);
    IAsifClipPtr clip = OpenVideo(FInputFile);
    // Plugins at and after Index are left out and unselected ones skipped; each step converts the
    // colour space if needed, puts a Cache in front and invokes the plugin in preview mode.
    for (int i = 0; i < Index; ++i) {
        THarvPlugin& plugin = *FPlugins[size_t(i)];
        if (!plugin.Selected()) continue;
        clip = PromoteColorSpace(*FScriptEnvironment, clip, plugin.GetSupportedColorSpaces());
        FScriptEnvironment->ClipArg(clip);
        clip = FScriptEnvironment->InvokeWithClipResult("Cache");
        clip = plugin.Invoke(*FScriptEnvironment, clip, true);
    }
    return clip;
}

void THarvTask::Configure(int Index)
{
    THarvPlugin& plugin = GetItem(Index);
    // Unselected plugins and those without a configuration kind are refused before the running
    // check.
    if (!plugin.Selected() || plugin.GetConfiguration() == pcNone) throw EHarvTaskException("No configuration possible");
    // The environment and its clips belong to the worker while the job runs.
    if (FStatus == tsRunning) throw EHarvTaskException("Task is already running");
    ensureEnvironment();
    IAsifClipPtr clip;
    // Only video configurations get a clip; others receive an empty one.
    if (plugin.GetConfiguration() == pcVideo) clip = PreviewChain(Index);
    std::string newDefault;
    plugin.Configure(*FScriptEnvironment, clip, newDefault);
    // A non-empty new default is stored under the plugin's name in DEFAULTS, where the constructor
    // looks for plugins with empty settings.
    if (!newDefault.empty() && FOwner && FOwner->Ini()) FOwner->Ini()->writeString("DEFAULTS", plugin.GetName(), newDefault);
}

void THarvTask::CollectMetrics()
{
    try {
        const bool collects = std::any_of(FPlugins.begin(), FPlugins.end(), [](const auto& p) {
            return p->Selected() && p->GetPluginType() == hpMetricsCollector;
        });
        if (!collects) throw EHarvTaskException("No metric collection filter selected");
        // FWorkerThread is checked too, so a worker that CollectionDone has not yet taken blocks a
        // new start.
        if (FStatus == tsRunning || FWorkerThread) throw EHarvTaskException("Task is already running");
        FErrorMessage.clear();
        FFramesDone = 0;
        IAsifClipPtr clip = OpenVideo(FInputFile);
        // The full chain as in PreviewChain, over all selected plugins and with preview off.
        for (const auto& plugin : FPlugins) {
            if (!plugin->Selected()) continue;
            clip = PromoteColorSpace(*FScriptEnvironment, clip, plugin->GetSupportedColorSpaces());
            FScriptEnvironment->ClipArg(clip);
            clip = FScriptEnvironment->InvokeWithClipResult("Cache");
            clip = plugin->Invoke(*FScriptEnvironment, clip, false);
        }
        FDebugLog.Clear(); // lines of previews and of building the chain
        const int frames = clip->GetVideoInfo().num_frames;
        // The callbacks capture owner and id, not this, and run on the worker thread; they only
        // queue events, and the list finds the job again by id.
        THarvTaskList* owner = FOwner;
        const int id = FTaskId;
        if (owner) owner->Host().CreateProgress(id, ProjectType(), FInputFile, FOutputFile, frames);
        FWorkerThread = std::make_unique<TFrameGetThread>(
            std::move(clip), owner ? owner->DefaultPriority() : 0,
            [owner, id](const THarvProgressUpdate& report) {
                if (owner) owner->PostProgress(id, report);
            },
            [owner, id] {
                if (owner) owner->PostFinished(id);
            },
            owner ? owner->Clock() : TMillisecondClock(MonotonicMilliseconds));
        // Set before the worker starts, so the list counts this job as running.
        FStatus = tsRunning;
        FWorkerThread->Start();
    } catch (const std::exception& e) {
        // Any failure while starting marks the job failed and keeps its message before rethrowing,
        // so the list skips the job in later rounds.
        FStatus = tsFailed;
        FErrorMessage = e.what();
        throw;
    }
}

void THarvTask::CancelCollection()
{
    if (FWorkerThread) FWorkerThread->Terminate();
}

void THarvTask::CollectionDone()
{
    bool cancelled = false;
    std::string frameError;
    // Moving the worker out leaves FWorkerThread empty, which CollectMetrics requires for the next
    // run; the wait ensures its results are final.
    if (std::unique_ptr<TFrameGetThread> worker = std::move(FWorkerThread)) {
        worker->wait();
        cancelled = worker->Cancelled();
        frameError = worker->Error();
        FFramesDone = worker->FramesDone();
    }
    // Filters close their output files when released with the environment.
    if (!FOwner || !FOwner->Cancelled()) FScriptEnvironment.reset();

    // Cancellation outranks a frame error; without either the project is written, and a write
    // error fails the job.
    if (cancelled) {
        FStatus = tsFailed;
        FErrorMessage = "Cancelled";
    } else if (!frameError.empty()) {
        // A frame that cannot be made leaves the metrics incomplete: no project.
        FStatus = tsFailed;
        // With FFramesDone at 120 the message starts "Frame 120 could not be made".
        FErrorMessage = "Frame " + std::to_string(FFramesDone) + " could not be made: " + frameError;
    } else {
        try {
            WriteProject();
        } catch (const std::exception& e) {
            FStatus = tsFailed;
            FErrorMessage = e.what();
        }
    }
    // Cleared only after WriteProject has read it.
    FDebugLog.Clear();
    if (!FOwner) return;
    try {
        // A failing progress removal is shown, and the owner still learns of the end.
        FOwner->Host().DestroyProgress(FTaskId);
    } catch (const std::exception& e) {
        FOwner->Host().ShowError(e.what());
    }
    FOwner->TaskFinished(this, FStatus != tsFailed); // may free this job: nothing may follow
}

void THarvTask::WriteProject()
{
    TStrings sections;
    THarvProjectHeader header;
    // Only when some selected plugin is not MT-safe do the plugins get the debug lines; otherwise
    // they get an empty log.
    const TStrings log = MTSafe() ? TStrings() : FDebugLog.Lines();
    for (const auto& plugin : FPlugins)
        if (plugin->Selected()) plugin->ProcessLog(log, sections, header);

    // Header lines in fixed order; FRAMECOUNT only when positive, CUTLIST only when non-empty,
    // then a blank line before the plugins' sections.
    TStrings lines{"[VELTO V2]",
                   "SAVEDBY=" + (FOwner ? FOwner->SavedBy() : std::string("THarvTaskList")),
                   "LASTVIDEOPATH=" + FInputFile,
                   "TYPE=" + std::to_string(header.ProjectType),
                   "ORDER=" + std::to_string(header.Order),
                   "MPEG2DECODER=DGDecode"};
    if (header.FrameCount > 0) lines.push_back("FRAMECOUNT=" + std::to_string(header.FrameCount));
    if (!header.CutList.empty()) lines.push_back("CUTLIST=" + header.CutList);
    lines.emplace_back();
    lines.insert(lines.end(), sections.begin(), sections.end());
    // Any existing file at the output path is replaced.
    vshared::writeFileReplacing(FOutputFile, harv::JoinLines(lines));
}
