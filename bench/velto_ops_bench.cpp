// Editor operations on a feature-length project: 200,000 frames of type 1
// with 2,000 sections, telecined film with progressive stretches.
#include "velto/core/editor.h"
#include "velto/core/editor_commands.h"
#include "velto/core/metric_operations.h"
#include "velto/core/pattern_guidance.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <functional>
#include <random>

using namespace velto;

namespace {

// 200,000 frames in sections of 100 give the 2,000 sections that the constructor adds.
constexpr int FrameCount = 200000;
constexpr int SectionLength = 100;

// Answers every warning with OK and every input box with its prefilled value.
class AcceptingPrompt : public vshared::UserPrompt {
public:
    bool askYesNo(const std::string&) override { return true; }
    vshared::PromptAnswer askYesNoCancel(const std::string&) override { return vshared::PromptAnswer::Yes; }
    bool askOkCancel(const std::string&) override { return true; }
    void showError(const std::string&) override {}
    void showInformation(const std::string&) override {}
    std::optional<std::string> askText(const std::string&, const std::string&, const std::string& initial) override
    {
        // Input boxes get back their prefilled value, while the file and directory dialogs below
        // return an empty optional.
        return initial;
    }
    std::optional<std::string> askOpenFile(const std::string&, const std::string&) override { return {}; }
    std::optional<std::string> askSaveFile(const std::string&, const std::string&, const std::string&) override
    {
        return {};
    }
    std::optional<std::string> askDirectory(const std::string&, const std::string&) override { return {}; }
};

// Builds the project once, with metrics that make one match clearly right per frame. It keeps a
// copy of those frames so that Reset can bring the project back. Members are declared in the order
// they must be built: editor takes project by reference, so project comes first.
struct FeatureProject {
    FeatureProject()
    {
        project.SetDefaults();
        // The frame rate is 29.97 frames per second.
        project.FFPS = 30000.0 / 1001.0;
        project.FActualFramecount = FrameCount;
        project.InitFrames(FrameCount);
        project.OpenMode = ProjectTypeFieldMatching;
        // Four presets get ids 0 to 3, the range that between(0, 3) picks from for each section.
        for (int id = 0; id < 4; ++id) project.AddPreset("Preset " + std::to_string(id), id, "");
        // The fixed seed makes every run generate the same project.
        std::mt19937 random(2024);
        // The range is inclusive: between(0, 4) is low plus random() % 5, so it gives 0 to 4.
        auto between = [&](int low, int high) { return low + int(random() % unsigned(high - low + 1)); };
        // The telecine cycle: three C matches, then two N matches.
        static const uint8_t film[5] = {MatchC, MatchC, MatchC, MatchN, MatchN};
        for (int s = 0; s < FrameCount / SectionLength; ++s) {
            const int start = s * SectionLength;
            project.AddSection(start, between(0, 3), start / project.FFPS);
            // Every tenth section (s = 9, 19, …) is progressive and takes C throughout.
            const bool progressive = s % 10 == 9;
            // The phase shifts the cycle per section. With phase 2, frame 100 takes film[2] = C
            // and frame 101 takes film[3] = N.
            const int phase = between(0, 4);
            for (int f = start; f < start + SectionLength; ++f) {
                TFrame& frame = project.Frames[size_t(f)];
                const uint8_t right = progressive ? MatchC : film[(f + phase) % 5];
                // The metric slot whose index equals the right match gets low values (M 100 to
                // 300, V 0 to 20). The other two get high values (M 1000 to 3000, V 50 to 200).
                for (int m = 0; m < 3; ++m) {
                    const bool good = m == right;
                    frame.MMetric[m] = good ? between(100, 300) : between(1000, 3000);
                    frame.VMetric[m] = good ? between(0, 20) : between(50, 200);
                }
                frame.DMetric = between(0, 2000);
                // About one frame in 100 starts on P instead of the right match.
                frame.OriginalMatch = random() % 100 == 0 ? MatchP : right;
                frame.Match = frame.OriginalMatch;
            }
        }
        project.FFileOpen = true;
        project.Prompt = &prompt;
        editor.ProjectOpened();
        // Taken after ProjectOpened, so Reset returns to the frames as they stand once the editor
        // has seen the project.
        saved = project.Frames;
    }
    // Back to the frames as generated, without ranges or log lines.
    void Reset()
    {
        project.Frames = saved;
        project.NoDecimate.Clear();
        project.Freeze.Clear();
        project.ClearLog();
        // The frame map is recomputed because the frames and the no-decimate ranges it depends on
        // have just been replaced.
        editor.UpdateFrameMap();
    }

    Project project;
    AcceptingPrompt prompt;
    Editor editor{project};
    TFrames saved;
};

FeatureProject& Feature()
{
    // This is a function-local static, so the 200,000-frame project is generated on the first call
    // only and shared by every benchmark. The call comes before each timing loop.
    static FeatureProject feature;
    return feature;
}

void BM_PatternGuidanceAllSections(benchmark::State& state)
{
    FeatureProject& fx = Feature();
    // Reset happens only once here, so every iteration after the first runs over frames already
    // changed by the one before. The counter reads the log after all iterations.
    fx.Reset();
    for (auto _ : state) {
        PatternGuidanceCommand(fx.editor);
        benchmark::DoNotOptimize(fx.project.Frames.data());
    }
    state.counters["log lines"] = fx.project.ErrorLog.Count();
}
BENCHMARK(BM_PatternGuidanceAllSections)->Unit(benchmark::kMillisecond);

void BM_UpdateFrameMapFull(benchmark::State& state)
{
    FeatureProject& fx = Feature();
    fx.Reset();
    // Nothing is reset between calls; each call recomputes the map over the same frames.
    for (auto _ : state) fx.project.UpdateFrameMap();
}
BENCHMARK(BM_UpdateFrameMapFull)->Unit(benchmark::kMillisecond);

// Whole-project metric operations; the state is restored outside the timing.
void MetricOperation(benchmark::State& state, const std::function<void(Editor&)>& operation)
{
    FeatureProject& fx = Feature();
    for (auto _ : state) {
        state.PauseTiming();
        fx.Reset();
        state.ResumeTiming();
        operation(fx.editor);
    }
}
BENCHMARK_CAPTURE(MetricOperation, SameAsLog, SameAsLog)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MetricOperation, GuideZeroPostZero, GuideZeroPostZero)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MetricOperation, MatchByVMetric, MatchByVMetricCommand)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MetricOperation, OnlyCNWithVThresh, OnlyCNWithVThresh)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MetricOperation, CombinedVAndMMetric, CombinedVAndMMetric)->Unit(benchmark::kMillisecond);
// A lambda wraps the member function so it fits the std::function parameter.
BENCHMARK_CAPTURE(MetricOperation, DecimationByPattern,
                  [](Editor& editor) { editor.DecimationByPattern(); })->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MetricOperation, ClearDecimated, ClearDecimated)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MetricOperation, RecalculatePostprocessed, RecalculatePostprocessed)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MetricOperation, ClearPostprocessed, ClearPostprocessed)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MetricOperation, CMatchesToVFR, CMatchesToVFR)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MetricOperation, LowestVMetricAtSectionBounds,
                  SelectLowestVMetricAtSectionBounds)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MetricOperation, SceneChangeFreezeframe, SceneChangeFreezeframe)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(MetricOperation, SceneChangeFreezeframeWithoutThresholds,
                  SceneChangeFreezeframeWithoutThresholds)->Unit(benchmark::kMillisecond);

// One key press through the shortcut hook, at frames spread over the clip.
// With `rangeLength` >= 0 a range mark is set that many frames before the
// current frame. Ranges left by the previous press are removed and the maps
// recomputed outside the timing.
void KeyPress(benchmark::State& state, int virtualKey, TShortCut modifiers, int rangeLength = -1)
{
    FeatureProject& fx = Feature();
    fx.Reset();
    const KeyTable keys;
    // The fixed seed gives each key the same sequence of frames.
    std::mt19937 random(5);
    int handled = 0;
    for (auto _ : state) {
        state.PauseTiming();
        fx.project.CurrentFrame = int32_t(random() % FrameCount);
        fx.project.FRangeOn = rangeLength >= 0;
        // The range mark is clamped at 0. At frame 50 with rangeLength 100 it sits at 0.
        fx.project.FRange = std::max(fx.project.CurrentFrame - rangeLength, 0);
        if (!fx.project.Freeze.Empty()) fx.project.Freeze.Clear();
        if (!fx.project.NoDecimate.Empty()) {
            fx.project.NoDecimate.Clear();
            // The map is recomputed only when no-decimate ranges were actually removed.
            fx.editor.UpdateFrameMap();
        }
        state.ResumeTiming();
        handled += DispatchKey(fx.editor, keys, virtualKey, modifiers);
    }
    // The sum of DispatchKey's results divided by the iterations gives the share of presses that
    // were handled.
    state.counters["handled"] = double(handled) / double(state.iterations());
}
BENCHMARK_CAPTURE(KeyPress, NextFrame, vk::Right, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(KeyPress, Move100, vk::Numpad0 + 9, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(KeyPress, NextSection, vk::Up, CtrlModifier)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(KeyPress, Switch, 'S', 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(KeyPress, Postprocess, 'P', 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(KeyPress, Decimate, 'D', 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(KeyPress, RangeStart, 'E', 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(KeyPress, ReplaceWithNext, 'F', CtrlModifier)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(KeyPress, TogglePreset, 'H', 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(KeyPress, TogglePresetByFrequency, 'K', 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(KeyPress, NextVMatch, vk::Up, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(KeyPress, ResetSection, 'R', CtrlModifier)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(KeyPress, PatternGuidanceOnSection, 'G', CtrlModifier | AltModifier)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(KeyPress, PatternShiftInSection, 'S', CtrlModifier)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(KeyPress, NoDecimateSection, 'O', CtrlModifier)->Unit(benchmark::kMicrosecond);
// A range mark is set 100 frames, or below 5,000 frames, before the current frame.
BENCHMARK_CAPTURE(KeyPress, NoDecimate100Frames, 'O', 0, 100)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(KeyPress, NoDecimate5000Frames, 'O', 0, 5000)->Unit(benchmark::kMicrosecond);

} // namespace

// Supplies main(), which runs every benchmark registered above.
BENCHMARK_MAIN();
