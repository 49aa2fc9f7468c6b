// Project file and frame map speed on a feature-length type-1 project:
// 200,000 frames with metrics, matches, postprocess and decimation marks,
// 2,000 sections and a log.
#include "velto/core/project.h"
#include "velto/core/project_file.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <unistd.h>

namespace {

// 200,000 frames is about 1 h 51 min at 30000/1001 fps.
constexpr int FrameCount = 200000;

// Shared by fillProject and BM_ReadProject, so a read project has the same shape as the saved one
// before stage 2 fills it.
void setUp(velto::Project& p)
{
    p.SetDefaults();
    p.FFPS = 30000.0 / 1001.0;
    p.FActualFramecount = FrameCount;
    p.InitFrames(FrameCount);
    p.OpenMode = velto::ProjectTypeFieldMatching;
}

void fillProject(velto::Project& p)
{
    setUp(p);
    // The fixed seed gives every run the same metrics, and so the same file and the same work.
    std::mt19937 random(42);
    p.AddPreset("Default", 0, "");
    // Twenty presets: "Default" with id 0, then ids 1..19 with two-line scripts.
    for (int i = 1; i < 20; ++i) p.AddPreset("Preset " + std::to_string(i), i, "Tweak(sat=1." + std::to_string(i) + ")\r\nSharpen(0.2)");
    for (int f = 0; f < FrameCount; ++f) {
        velto::TFrame& frame = p.Frames[size_t(f)];
        for (int k = 0; k < 3; ++k) {
            frame.MMetric[k] = int32_t(random() % 40000);
            frame.VMetric[k] = int32_t(random() % 4000);
        }
        frame.DMetric = int32_t(random() % 100000);
        frame.Match = uint8_t(random() % 3);
        frame.OriginalMatch = uint8_t(random() % 3);
        frame.PostProcess = random() % 20 == 0;
        // Every fifth frame carries a decimation mark.
        if (f % 5 == 0) frame.Decimate = true;
    }
    // One section every 100 frames (200000/2000), using presets in turn. Its start time is in
    // seconds: section 3 starts at frame 300, about 10.01 s.
    for (int s = 0; s < 2000; ++s) p.AddSection(s * (FrameCount / 2000), s % 20, s * (FrameCount / 2000) / p.FFPS);
    for (int i = 0; i < 500; ++i) p.AddFreezeFrame(i * 400 + 1, i * 400 + 3, i * 400, true);
    for (int i = 0; i < 1000; ++i) p.AddLogMessage("Matching failure at: " + std::to_string(i * 200), i * 200);
    for (int l = 0; l < 2; ++l) {
        auto list = std::make_unique<velto::TCustomList>("List " + std::to_string(l));
        list->FProcessing = "Trim(%s,%e)";
        for (int i = 0; i < 500; ++i) list->Add(i * 400 + l, i * 400 + 10);
        p.AddCustomList(std::move(list));
    }
    // One hundred ranges of 100 frames, 1000..1099, 3000..3099 and so on. The loop below clears
    // the decimation marks inside them to match.
    for (int i = 0; i < 100; ++i) p.RestoreNoDecimate(i * 2000 + 1000, i * 2000 + 1099);
    for (int i = 0; i < 100; ++i)
        for (int f = i * 2000 + 1000; f < i * 2000 + 1100; ++f) p.Frames[size_t(f)].Decimate = false;
    // The frame map is rebuilt once all marks are set, so every benchmark starts from a consistent
    // map.
    p.UpdateFrameMap();
}

std::string benchFile()
{
    // Computed once. The process id keeps parallel runs from writing the same file.
    static const std::string path = (std::filesystem::temp_directory_path() /
                                      ("velto_project_bench_" + std::to_string(::getpid()) + ".vpj"))
                                        .string();
    return path;
}

void BM_SaveProject(benchmark::State& state)
{
    velto::Project p;
    fillProject(p);
    // Every iteration overwrites the same file. The bytes counter is the size of the last save.
    for (auto _ : state) velto::SaveProject(p, benchFile());
    state.counters["bytes"] = double(std::filesystem::file_size(benchFile()));
}
BENCHMARK(BM_SaveProject)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_BuildProjectText(benchmark::State& state)
{
    velto::Project p;
    fillProject(p);
    for (auto _ : state) benchmark::DoNotOptimize(velto::BuildProjectText(p));
}
BENCHMARK(BM_BuildProjectText)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_ReadProject(benchmark::State& state)
{
    {
        // The project is saved once, outside the timed loop, and this copy is destroyed before
        // timing starts.
        velto::Project p;
        fillProject(p);
        velto::SaveProject(p, benchFile());
    }
    // Each iteration times a full load: stage 1, setUp, stage 2 into the fresh project, then the
    // frame map.
    for (auto _ : state) {
        velto::Project p;
        velto::ProjectFileReader reader(benchFile());
        velto::ProjectStage1 stage1 = reader.ReadStage1();
        benchmark::DoNotOptimize(stage1);
        setUp(p);
        reader.ReadStage2(p);
        p.UpdateFrameMap();
        benchmark::DoNotOptimize(p.Frames.data());
    }
}
BENCHMARK(BM_ReadProject)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_UpdateFrameMap(benchmark::State& state)
{
    velto::Project p;
    fillProject(p);
    for (auto _ : state) {
        p.UpdateFrameMap();
        benchmark::DoNotOptimize(p.FrameMap.data());
    }
}
BENCHMARK(BM_UpdateFrameMap)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The shared file is removed once, after all benchmarks have run.
    std::filesystem::remove(benchFile());
    return 0;
}
