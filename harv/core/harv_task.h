#pragma once
// A job: one source video, one project file to write, and one instance of
// every plugin kind in filter order; its run turns the video into the project.
#include "harv/core/debug_log.h"
#include "harv/core/frame_get_thread.h"
#include "harv/core/harv_plugin.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class THarvTaskList;

enum THarvTaskStatus : uint8_t { tsWaiting = 0, tsRunning = 1, tsFailed = 2 };

class THarvTask {
public:
    // Raises EHarvTaskException "The file "…" doesn't exist." for a missing
    // input. Settings holds NAME=VALUE lines; a plugin kind is selected when
    // its name is a key; an empty value takes the kind's "DEFAULTS" entry.
    THarvTask(const std::string& FilterOrder, const std::string& InputFile, const std::string& OutputFile,
              const THarvPluginClassDynArray& Filters, const std::string& Settings, THarvTaskList* Owner);
    ~THarvTask(); // cancels the run and waits for the worker
    THarvTask(const THarvTask&) = delete;
    THarvTask& operator=(const THarvTask&) = delete;

    // "SourceFile=", "DestinationFile=", "FilterOrder=" and one line per
    // selected plugin, each ending CR LF.
    std::string GetSettings() const;
    // Edits the settings of plugin Index through its dialog.
    void Configure(int Index);
    // The chain up to (not including) plugin Index, built as for a dialog.
    IAsifClipPtr PreviewChain(int Index);

    // Starts the run (the job list decides when).
    void CollectMetrics();
    void CancelCollection();
    // The end-of-run handler, on the job list's thread after the worker ended.
    void CollectionDone();
    void WriteProject();
    void ResetStatus();

    IAsifClipPtr OpenVideo(const std::string& path);
    static IAsifClipPtr PromoteColorSpace(IAsifScriptEnvironment& env, const IAsifClipPtr& clip, TColorSpaces accepted);

    int Count() const { return int(FPlugins.size()); }
    THarvPlugin& GetItem(int Index) const;
    void MovePlugin(int from, int to);

    uint8_t Status() const { return FStatus; }
    int32_t TaskId() const { return FTaskId; }
    const std::string& InputFile() const { return FInputFile; }
    void SetInputFile(const std::string& path); // the file must exist
    const std::string& OutputFile() const { return FOutputFile; }
    // The project must not be the video itself (in any spelling or through a link).
    void SetOutputFile(const std::string& path);
    bool MTSafe() const;
    std::string ProjectType() const;
    int Priority() const;
    void SetPriority(int priority);
    // Why the last run or start failed (empty after success).
    const std::string& ErrorMessage() const { return FErrorMessage; }
    // Frames the worker of the last run requested.
    int32_t FramesDone() const { return FFramesDone; }
    IAsifScriptEnvironment* Environment() const { return FScriptEnvironment.get(); }
    // The debug lines of this job's environment: every job has its own, so
    // jobs whose plugins read them run beside each other.
    TDebugLog& DebugLines() { return FDebugLog; }

private:
    void newEnvironment();
    void ensureEnvironment();
    void loadUsedFunctions(const THarvPluginClass& cls);
    std::string pluginPath() const;

    std::vector<std::unique_ptr<THarvPlugin>> FPlugins;
    uint8_t FStatus = tsWaiting;
    std::string FInputFile;
    std::string FOutputFile;
    TDebugLog FDebugLog; // outlives the environment that prints into it
    std::shared_ptr<IAsifScriptEnvironment> FScriptEnvironment;
    THarvTaskList* FOwner;
    std::unique_ptr<TFrameGetThread> FWorkerThread;
    int32_t FTaskId;
    std::string FErrorMessage;
    int32_t FFramesDone = 0;
};
