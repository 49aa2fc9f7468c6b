// One redraw of the metric timeline (the widget painting itself into an
// image, as at every step) on a feature-length project: 200,000 frames of
// type 1 with sections, freeze and no-decimate ranges, custom lists and
// marks, at spans from the closest zoom to the whole clip.
// Run with QT_QPA_PLATFORM=offscreen.
#include "velto/ui/timeline/metric_timeline.h"

#include <QApplication>
#include <QImage>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <random>

using namespace velto;

namespace {

constexpr int32_t FrameCount = 200000;

// Telecined film with combed stretches: metrics of all three matches,
// a decimation mark in every cycle, scattered postprocess marks.
void fillProject(Project& p)
{
    p.InitFrames(FrameCount);
    p.OpenMode = ProjectTypeFieldMatching;
    p.FFileOpen = true;
    std::mt19937 random(7);
    std::uniform_int_distribution<int> metric(0, 4000), vmetric(0, 40), chance(0, 99);
    for (int32_t f = 0; f < FrameCount; ++f) {
        TFrame& frame = p.Frames[size_t(f)];
        for (int m = 0; m < 3; ++m) {
            frame.MMetric[m] = metric(random);
            frame.VMetric[m] = vmetric(random);
        }
        frame.Match = uint8_t(f % 5 == 3 ? MatchN : MatchC);
        frame.DMetric = metric(random);
        frame.Decimate = f % 5 == 4;
        frame.PostProcess = chance(random) < 2;
    }
    for (int32_t start = 0; start < FrameCount; start += 100) p.AddSection(start, start / 100 % 8, start / 24.0);
    for (int32_t start = 37; start + 3 < FrameCount; start += 400)
        p.Freeze.Append("", std::make_unique<TFreezeInfo>(start, start + 3, start));
    for (int32_t start = 1000; start + 250 < FrameCount; start += 1000)
        p.NoDecimate.Append("", std::make_unique<TDecimateInfo>(start, start + 249));
    for (int l = 0; l < 3; ++l) {
        p.CustomLists.Append("list", std::make_unique<TCustomList>("list"));
        for (int32_t start = 200 * l; start + 20 < FrameCount; start += 700)
            p.CustomLists[l].Add(start, l == 2 ? -20 : start + 19);
    }
    p.CurrentFrame = FrameCount / 2;
}

void redraw(benchmark::State& state)
{
    static Project project;
    if (!project.FFileOpen) fillProject(project);
    MetricTimeline timeline(project);
    const int width = int(state.range(1));
    timeline.resize(width, MetricTimeline::TimelineHeight);
    timeline.setFrames(int32_t(state.range(0)));
    QImage target(timeline.size(), QImage::Format_RGB32);
    for (auto _ : state) {
        // Stepping: the current frame moves at every redraw.
        project.CurrentFrame = project.CurrentFrame + 1 < FrameCount ? project.CurrentFrame + 1 : 0;
        timeline.render(&target);
        benchmark::DoNotOptimize(target.constBits());
    }
    state.counters["frames"] = double(timeline.shownWindow().frames);
}
BENCHMARK(redraw)
    ->ArgNames({"span", "width"})
    ->Args({50, 720})
    ->Args({500, 720})
    ->Args({5000, 720})
    ->Args({50000, 720})
    ->Args({FrameCount, 720})
    ->Args({FrameCount, 1600})
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
