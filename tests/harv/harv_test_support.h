#pragma once
// Shared pieces of the job tests: a plugin kind that collects nothing but
// its frame count, a clock that holds workers back, a host that records
// what the job list tells it, and small source files.
#include "harv/core/harv_task_list.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// A metric collector for the job machinery: appends AssumeTFF and writes the
// frame count it saw and how many captured lines mention "Probe:".
template <bool Safe>
class TProbe : public THarvPlugin {
public:
    using THarvPlugin::THarvPlugin;
    static std::string GetName() { return Safe ? "ProbeSafe" : "Probe"; }
    static THarvPluginConfig GetConfiguration() { return pcNone; }
    static THarvPluginType GetPluginType() { return hpMetricsCollector; }
    static TColorSpaces GetSupportedColorSpaces() { return {csYV12, csYUY2}; }
    static std::vector<std::string> GetUsedFunctions() { return {}; }
    static bool MTSafe() { return Safe; }
    const THarvPluginClass& Class() const override { return PluginClassOf<TProbe<Safe>>(); }

    IAsifClipPtr Invoke(IAsifScriptEnvironment& env, const IAsifClipPtr& video, bool) override
    {
        Frames = video->GetVideoInfo().num_frames;
        env.ClipArg(video);
        return env.InvokeWithClipResult("AssumeTFF");
    }
    void ProcessLog(const TStrings& Log, TStrings& Outfile, THarvProjectHeader& Header) override
    {
        int mentions = 0;
        for (const std::string& line : Log) mentions += line.find("Probe:") != std::string::npos;
        Outfile.push_back("[" + GetName() + "]");
        Outfile.push_back(std::to_string(Frames) + " " + std::to_string(mentions));
        if (Header.FrameCount <= 0) Header.FrameCount = Frames;
    }
    int Frames = 0;
};

// Workers asking this clock wait until it is opened; the test's own thread never waits.
class GateClock {
public:
    uint64_t Now()
    {
        std::unique_lock lock(FMutex);
        if (std::this_thread::get_id() != FMain) {
            ++FWaiting;
            FSignal.notify_all();
            FSignal.wait(lock, [this] { return FOpen; });
            --FWaiting;
        }
        return FTime += 10;
    }
    void Open()
    {
        std::lock_guard lock(FMutex);
        FOpen = true;
        FSignal.notify_all();
    }
    // Blocks until `count` workers wait at the gate at the same time (bounded).
    bool WaitForWaiting(int count)
    {
        std::unique_lock lock(FMutex);
        return FSignal.wait_for(lock, std::chrono::seconds(60), [&] { return FWaiting >= count; });
    }
    TMillisecondClock AsClock(const std::shared_ptr<GateClock>& self) const
    {
        return [self] { return self->Now(); };
    }

private:
    std::mutex FMutex;
    std::condition_variable FSignal;
    bool FOpen = false;
    int FWaiting = 0;
    uint64_t FTime = 1000;
    std::thread::id FMain = std::this_thread::get_id();
};

class RecordingHost : public THarvTaskListHost {
public:
    std::vector<std::string> Events;
    bool Launch = false, Close = false;
    void CreateProgress(int id, const std::string& type, const std::string&, const std::string&, int frames) override
    {
        Events.push_back("create " + std::to_string(id) + " " + type + " " + std::to_string(frames));
    }
    void DestroyProgress(int id) override { Events.push_back("destroy " + std::to_string(id)); }
    void TaskRemoved(int index) override { Events.push_back("removed " + std::to_string(index)); }
    void TaskEnded(const THarvTask& task, bool success, const std::string& message) override
    {
        Events.push_back("ended " + std::to_string(task.TaskId()) + (success ? " ok" : " failed: " + message));
    }
    bool LaunchWhenDone() override { return Launch; }
    bool CloseWhenDone() override { return Close; }
    void CloseMainWindow() override { Events.push_back("close"); }
    void ShowMainWindow() override { Events.push_back("show"); }
    void ShowError(const std::string& message) override { Events.push_back("error: " + message); }
    bool Has(const std::string& event) const;
    int IndexOf(const std::string& prefix) const;
};

// A folder of its own for each test, removed afterwards.
class TestFolder {
public:
    TestFolder();
    ~TestFolder();
    std::string Path(const std::string& name) const { return FPath + "/" + name; }
    // A small file standing for a video; the test source opener reads "frames=N".
    std::string Video(const std::string& name, const std::string& content) const;

private:
    std::string FPath;
};

// Opens "frames=N" files as a blank YV12 clip of N frames; any other content
// fails the way an undecodable video does.
IAsifClipPtr OpenTestSource(IAsifScriptEnvironment& env, const std::string& path);
// The plugin kinds of the job tests: Cutter, Crop, Probe, ProbeSafe.
const THarvPluginClassDynArray& TestKinds();
// Handles the job list's events until no job runs (bounded).
void RunUntilIdle(THarvTaskList& list);
// True when the engine has the functions every run needs.
bool EngineCanRunChains();
