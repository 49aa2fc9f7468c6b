/*
 * Supplies helpers for the job tests. A host records events and finds them by prefix. Each test
 * gets its own temporary folder. A fake source opener, the list of test plugin kinds, and a loop
 * that pumps the job list until it is idle round them out.
 */
#include "harv_test_support.h"

#include "harv/core/harv_text.h"
#include "harv/core/source_shaping_plugins.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <unistd.h>

bool RecordingHost::Has(const std::string& event) const { return IndexOf(event) >= 0; }

// Returns the index of the first recorded event that begins with the prefix, or -1. rfind at
// position 0 only tests the start of each event.
int RecordingHost::IndexOf(const std::string& prefix) const
{
    for (size_t i = 0; i < Events.size(); ++i)
        if (Events[i].rfind(prefix, 0) == 0) return int(i);
    return -1;
}

TestFolder::TestFolder()
{
    // The counter keeps folders distinct within one process, and the process id keeps parallel
    // test processes apart.
    static std::atomic<int> serial{0};
    FPath = std::filesystem::temp_directory_path().string() + "/harv_test_" + std::to_string(getpid()) + "_" +
            std::to_string(serial++);
    std::filesystem::create_directories(FPath);
}

TestFolder::~TestFolder()
{
    // Removal errors land in this code and are dropped, so a failed cleanup does not throw from
    // the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(FPath, ignored);
}

std::string TestFolder::Video(const std::string& name, const std::string& content) const
{
    // The temporary stream is flushed and closed at the end of this statement, before the path is
    // handed back.
    std::ofstream(Path(name), std::ios::binary) << content;
    return Path(name);
}

IAsifClipPtr OpenTestSource(IAsifScriptEnvironment& env, const std::string& path)
{
    std::ifstream in(path);
    std::string content;
    std::getline(in, content);
    int32_t frames = 0;
    // Only the first line is read. For "frames=120", substr(7) yields "120". Anything else throws
    // an invoke failure worded like a decoder error.
    if (content.rfind("frames=", 0) != 0 || !harv::TryStrToInt(content.substr(7), frames))
        throw EInvokeFailed("Failed to invoke \"FFVideoSource\"\r\nFFVideoSource: cannot decode \"" + path + "\"");
    env.IntArg(frames, "length");
    env.IntArg(32, "width");
    env.IntArg(16, "height");
    env.CharArg("YV12", "pixel_type");
    return env.InvokeWithClipResult("BlankClip");
}

const THarvPluginClassDynArray& TestKinds()
{
    static const THarvPluginClassDynArray kinds{&PluginClassOf<TCutter>(), &PluginClassOf<TCrop>(),
                                                &PluginClassOf<TProbe<false>>(), &PluginClassOf<TProbe<true>>()};
    return kinds;
}

void RunUntilIdle(THarvTaskList& list)
{
    // Each round waits up to 10 ms, so 6000 rounds bound the pump to about a minute. The zero wait
    // in the condition only polls for pending events.
    for (int round = 0; round < 6000 && (list.RunningThreads() > 0 || list.WaitForEvents(0)); ++round) {
        list.WaitForEvents(10);
        list.ProcessEvents();
    }
    ASSERT_EQ(list.RunningThreads(), 0) << "jobs still running";
}

bool EngineCanRunChains()
{
    TAsifScriptEnvironment env;
    return env.FunctionExists("Cache");
}
