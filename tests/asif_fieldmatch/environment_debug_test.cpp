// Debug lines go to the sink of the environment that built the filter, else
// to the process-wide sink.
#include "debug_capture.h"

#include <asif/asif.h>

#include <gtest/gtest.h>

#include <functional>
#include <mutex>
#include <string>
#include <vector>

using namespace fieldmatch_test;

namespace {

// Collects every line handed to its sink; both sink and countOf take the mutex, so appends and
// counts are serialised against each other.
struct Lines {
    std::mutex mutex;
    std::vector<std::string> lines;
    // Has the callback shape asif_set_environment_debug_sink takes; context is the Lines object
    // registered alongside it.
    static void sink(const char* line, void* context)
    {
        auto* self = static_cast<Lines*>(context);
        std::lock_guard lock(self->mutex);
        self->lines.emplace_back(line);
    }
    size_t countOf(const std::string& prefix)
    {
        std::lock_guard lock(mutex);
        size_t n = 0;
        // rfind(prefix, 0) == 0 holds only when the line starts with prefix, e.g. "TFM: frame 3"
        // counts for "TFM:" while "TDecimate: ..." does not.
        for (const std::string& line : lines) n += line.rfind(prefix, 0) == 0;
        return n;
    }
};

// extraArgs, when set, pushes further named arguments after debug=true; nullptr means the filter
// needs none.
struct Case {
    const char* name;
    std::function<void(AsifEnvironment*)> extraArgs;
};

// Builds `name`(BlankClip, debug=true, ...) in env.
AsifClip* debuggingFilter(AsifEnvironment* env, const Case& c)
{
    // Each group of *Arg calls precedes the Invoke that uses it: first a 10-frame 64x32 YV12
    // BlankClip, then the named filter with that clip as its unnamed first argument.
    AVSValueStruct blank{};
    IntArg(10, "length", env);
    IntArg(64, "width", env);
    IntArg(32, "height", env);
    CharArg("YV12", "pixel_type", env);
    Invoke(&blank, "BlankClip", env);
    EXPECT_EQ(blank.AVSType, ASIF_TYPE_CLIP) << (blank.Errors ? blank.StringVal : "");
    ClipArg(blank.ClipVal, nullptr, env);
    BoolArg(1, "debug", env);
    if (c.extraArgs) c.extraArgs(env);
    AVSValueStruct result{};
    Invoke(&result, c.name, env);
    // The blank clip is released before any frame is pulled, so the test relies on the built
    // filter keeping its source usable.
    DeleteAsifClip(blank.ClipVal);
    EXPECT_EQ(result.AVSType, ASIF_TYPE_CLIP) << c.name << ": " << (result.Errors ? result.StringVal : "");
    // Null when Invoke did not yield a clip, which is why every caller asserts non-null before
    // pulling.
    return result.AVSType == ASIF_TYPE_CLIP ? result.ClipVal : nullptr;
}

// Requests every frame once and frees it at once, so each per-frame debug line the filter prints
// is produced.
void pullAll(AsifClip* clip)
{
    VideoInfo vi{};
    GetVideoInfo(&vi, clip);
    for (int n = 0; n < vi.num_frames; ++n) DeleteAsifVideoFrame(GetFrame(n, clip));
}

const std::vector<Case>& printingFilters()
{
    // Only the two kernel deinterlacers get order=1; the rest run on the clip and debug=true
    // alone.
    static const std::vector<Case> cases{
        {"Telecide", nullptr},
        {"Decimate", nullptr},
        {"TFM", nullptr},
        {"TDecimate", nullptr},
        {"FieldDeinterlace", nullptr},
        {"TDeint", nullptr},
        {"KernelDeint", [](AsifEnvironment* env) { IntArg(1, "order", env); }},
        {"LeakKernelDeint", [](AsifEnvironment* env) { IntArg(1, "order", env); }},
    };
    return cases;
}

} // namespace

TEST(EnvironmentDebugSink, FiltersPrintThroughTheirOwnEnvironment)
{
    AsifLibrary* library = InitializeAsif();
    // Captures process-wide lines for the whole test; since they pile up across cases, every check
    // compares against a snapshot taken just before.
    DebugCapture processWide;
    for (const Case& c : printingFilters()) {
        SCOPED_TRACE(c.name);
        const std::string prefix = std::string(c.name) + ":";
        Lines own, other;
        AsifEnvironment* env = NewAsifScriptEnvironment(library);
        AsifEnvironment* otherEnv = NewAsifScriptEnvironment(library);
        asif_set_environment_debug_sink(env, &Lines::sink, &own);
        asif_set_environment_debug_sink(otherEnv, &Lines::sink, &other);
        const size_t before = processWide.lines().size();

        AsifClip* clip = debuggingFilter(env, c);
        ASSERT_NE(clip, nullptr);
        pullAll(clip);
        EXPECT_GT(own.countOf(prefix), 0u);
        // Every line in own starting with the prefix means the sink received this filter's output
        // and nothing else.
        EXPECT_EQ(own.countOf(prefix), own.lines.size());
        EXPECT_TRUE(other.lines.empty());
        EXPECT_EQ(processWide.lines().size(), before);

        // Without a sink of its own the environment's filters print to the process-wide one.
        asif_set_environment_debug_sink(env, nullptr, nullptr);
        // Taken after the sink is cleared, so any later growth of own would mean the cleared sink
        // was still called.
        const size_t ownBefore = own.lines.size();
        AsifClip* unsunk = debuggingFilter(env, c);
        ASSERT_NE(unsunk, nullptr);
        pullAll(unsunk);
        DeleteAsifClip(unsunk);
        EXPECT_EQ(own.lines.size(), ownBefore);
        EXPECT_GT(processWide.lines().size(), before);

        // A filter that outlives its environment prints to the process-wide sink.
        AsifClip* orphan = debuggingFilter(otherEnv, c);
        ASSERT_NE(orphan, nullptr);
        // otherEnv is deleted before a single frame of orphan is pulled, so its lines cannot reach
        // other and must fall back.
        DeleteAsifScriptEnvironment(otherEnv);
        const size_t processBefore = processWide.lines().size();
        pullAll(orphan);
        EXPECT_TRUE(other.lines.empty());
        EXPECT_GT(processWide.lines().size(), processBefore);

        DeleteAsifClip(orphan);
        DeleteAsifClip(clip);
        DeleteAsifScriptEnvironment(env);
    }
    // With no environment at all the line goes to the process-wide sink unchanged and is the last
    // one captured.
    asif_environment_debug_output(nullptr, "no environment");
    EXPECT_EQ(processWide.lines().back(), "no environment");
    DeInitializeAsif(library);
}
