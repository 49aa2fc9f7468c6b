// The editor's display chain without the window: FFVideoSource, then
// ConvertToRGB32(interlaced=true), the way the frame view reads it.
// Times per frame: stepping forward, stepping back, and jumps anywhere,
// each through the source alone and through the whole chain; jumps also in
// processor time of the reading thread, which other load on the machine
// hardly changes.
//
// usage: bench_velto_ui_chain VIDEO [--threads N] [--steps N] [--jumps N]
#include "core/environment.h"
#include "core/error.h"
#include "filters/convert/color_matrix.h"
#include "filters/convert/pixel_conversion.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include <time.h>

using namespace asif;
using Clock = std::chrono::steady_clock;

namespace {

// Measured on the steady clock, so a change of the system clock during a run cannot distort a
// timing.
double msSince(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

// Counts only the processor time of the calling thread, in milliseconds. Time spent waiting, time
// spent descheduled and work done on other threads are all left out.
double threadCpuMs()
{
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Takes the samples by value, so sorting leaves the caller's vector alone. A percentile is element
// floor(p*n), capped at n-1: with n=150, p50 is element 75 and p95 is element 142
// (0.95*150=142.5). An empty list prints nothing; for example, --steps below 10 gives no step-back
// samples.
void report(const char* what, std::vector<double> ms)
{
    if (ms.empty()) return;
    std::sort(ms.begin(), ms.end());
    double sum = 0;
    for (double v : ms) sum += v;
    auto pct = [&](double p) { return ms[std::min(ms.size() - 1, size_t(p * double(ms.size())))]; };
    std::printf("%-34s n=%zu  mean %.2f  p50 %.2f  p95 %.2f  max %.2f ms\n", what, ms.size(), sum / double(ms.size()),
                pct(0.5), pct(0.95), ms.back());
}

// Adds the frame's first byte to the checksum, which gives every fetched frame a use.
unsigned touch(const Frame& f) { return f.read()[0]; }

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_velto_ui_chain VIDEO [--threads N] [--steps N] [--jumps N]\n");
        return 2;
    }
    // A threads value of -1 means no threads argument is passed, so FFVideoSource keeps its own
    // default.
    int threads = -1, steps = 300, jumps = 150;
    // Options are read as name/value pairs from argv[2] onward. An unknown name is skipped
    // together with its value, and a trailing name with no value is ignored. atoi turns a
    // non-number into 0.
    for (int i = 2; i + 1 < argc; i += 2) {
        const std::string name = argv[i];
        const int value = std::atoi(argv[i + 1]);
        if (name == "--threads") threads = value;
        else if (name == "--steps") steps = value;
        else if (name == "--jumps") jumps = value;
    }
    unsigned sink = 0;
    try {
        Environment env;
        const auto opened = Clock::now();
        // The empty name makes the file path a positional argument.
        std::vector<Argument> sourceArgs{{"", Value(std::string(argv[1]))}};
        if (threads != -1) sourceArgs.push_back({"threads", Value(threads)});
        ClipPtr source = env.call("FFVideoSource", sourceArgs).asClip();
        ClipPtr rgb = env.call("ConvertToRGB32", {{"", Value(source)}, {"interlaced", Value(true)}}).asClip();
        // The open time covers building both FFVideoSource and ConvertToRGB32 on top of it.
        std::printf("open: %.1f ms, %d frames\n", msSince(opened), source->vi().num_frames);
        const int frames = source->vi().num_frames;

        for (ClipPtr clip : {source, rgb}) {
            const char* chain = clip == source ? "source" : "source+RGB32";
            std::vector<double> forward, backward, jump, jumpCpu;
            // Starts a third of the way into the clip and fetches that frame untimed, so the first
            // timed step is a move to the next frame rather than the initial seek. With 900
            // frames, forward steps read frames 301 to 600 for the default 300 steps.
            const int start = frames / 3;
            clip->getFrame(start);
            for (int i = 1; i <= steps; ++i) {
                const auto t = Clock::now();
                sink += touch(*clip->getFrame(start + i));
                forward.push_back(msSince(t));
            }
            // Steps back a tenth as many frames, starting one below the last frame reached. With
            // start 300 and 300 steps, this is 30 fetches, frames 599 down to 570.
            for (int i = 1; i <= steps / 10; ++i) {
                const auto t = Clock::now();
                sink += touch(*clip->getFrame(start + steps - i));
                backward.push_back(msSince(t));
            }
            // The same seed is used in each pass, so both the source and the chain jump to the
            // same sequence of frames and their results compare directly.
            std::mt19937 random(12345);
            std::uniform_int_distribution<int> anywhere(0, frames - 1);
            for (int i = 0; i < jumps; ++i) {
                const int n = anywhere(random);
                const auto t = Clock::now();
                const double cpu = threadCpuMs();
                sink += touch(*clip->getFrame(n));
                jumpCpu.push_back(threadCpuMs() - cpu);
                jump.push_back(msSince(t));
            }
            std::printf("-- %s\n", chain);
            report("step forward", forward);
            report("step back", backward);
            report("jump anywhere", jump);
            report("jump anywhere (processor time)", jumpCpu);
        }
        // The YV12 -> RGB32 conversion of one frame alone, per row kernel (best of 50:
        // the least disturbed by other load on the machine).
        ColorMatrix matrix{};
        // The Rec601 coefficients fill the matrix that every kernel below converts with.
        colorMatrixFromName("Rec601", matrix);
        // One middle frame of the source is converted again and again into a single output frame,
        // sized from the RGB chain's video info.
        FramePtr yv12 = source->getFrame(frames / 2);
        FramePtr out = newFrame(rgb->vi());
        const std::pair<const char*, Yv12ToRgb32Row> kernels[] = {
            {"plain", yv12ToRgb32RowPlain}, {"sse2", yv12ToRgb32RowSse2}, {"avx2", yv12ToRgb32RowAvx2}};
        for (const auto& [name, kernel] : kernels) {
            // The AVX2 kernel is skipped on processors without AVX2; the plain and SSE2 kernels
            // always run.
            if (std::string(name) == "avx2" && !__builtin_cpu_supports("avx2")) continue;
            double best = 1e300;
            for (int i = 0; i < 50; ++i) {
                const auto t = Clock::now();
                // The machine's kernel set is looked up inside the timed region, so that lookup is
                // part of each measurement. Only its RGB32 row function is then swapped.
                ConversionKernels rows = conversionKernels(machineInstructionSet());
                rows.rgb32Row = kernel;
                convertYV12ToRGB(*yv12, *out, true, matrix, rows);
                best = std::min(best, msSince(t));
            }
            sink += out->read()[0];
            std::printf("YV12 -> RGB32 (interlaced), %-5s kernel: %.3f ms per frame\n", name, best);
        }
    } catch (const AsifError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    // Printing the checksum gives every fetch and conversion an observable result.
    std::printf("(checksum %u)\n", sink);
    return 0;
}
