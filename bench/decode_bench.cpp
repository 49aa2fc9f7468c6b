// Decoding speed through the engine against FFMS2 used directly, on one file:
// sequential throughput, random-access latency (mean and 95th percentile), and
// the per-frame cost of the conversions on the programs' hot paths.
//
// usage: decode_bench <video> [seeks]
#include "core/environment.h"
#include "core/error.h"

#include <ffms.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

using namespace asif;
using Clock = std::chrono::steady_clock;

namespace {

double msSince(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }

struct Latency {
    double mean = 0, p95 = 0;
};

Latency summarize(std::vector<double> ms)
{
    Latency l;
    for (double v : ms) l.mean += v;
    l.mean /= double(ms.size());
    std::sort(ms.begin(), ms.end());
    l.p95 = ms[std::min(ms.size() - 1, size_t(double(ms.size()) * 0.95))];
    return l;
}

// FFMS2 as a program would use it: one decoding thread and safe seeking, like the engine's defaults.
class DirectSource {
public:
    explicit DirectSource(const std::string& path)
    {
        char buffer[1024];
        FFMS_ErrorInfo err{0, 0, sizeof buffer, buffer};
        FFMS_Index* index = FFMS_ReadIndex((path + ".ffindex").c_str(), &err);
        if (!index) {
            std::fprintf(stderr, "no index beside %s (run the engine first)\n", path.c_str());
            std::exit(1);
        }
        int track = FFMS_GetFirstIndexedTrackOfType(index, FFMS_TYPE_VIDEO, &err);
        source_ = FFMS_CreateVideoSource(path.c_str(), track, index, 1, FFMS_SEEK_NORMAL, &err);
        FFMS_DestroyIndex(index);
        if (!source_) {
            std::fprintf(stderr, "FFMS2: %s\n", buffer);
            std::exit(1);
        }
        const FFMS_Frame* first = FFMS_GetFrame(source_, 0, &err);
        int formats[] = {first->EncodedPixelFormat, -1};
        FFMS_SetOutputFormatV2(source_, formats, first->EncodedWidth, first->EncodedHeight, FFMS_RESIZER_BICUBIC, &err);
        frames_ = FFMS_GetVideoProperties(source_)->NumFrames;
    }
    ~DirectSource() { FFMS_DestroyVideoSource(source_); }
    int frames() const { return frames_; }
    // Reads one byte of every plane so that nothing is optimised away.
    unsigned touch(int n)
    {
        const FFMS_Frame* f = FFMS_GetFrame(source_, n, nullptr);
        return f ? unsigned(f->Data[0][0] + f->Data[1][0] + f->Data[2][0]) : 0u;
    }

private:
    FFMS_VideoSource* source_ = nullptr;
    int frames_ = 0;
};

unsigned touch(const Frame& f) { return unsigned(f.read(PLANAR_Y)[0] + f.read(PLANAR_U)[0] + f.read(PLANAR_V)[0]); }

} // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: decode_bench <video> [seeks]\n");
        return 2;
    }
    const std::string path = argv[1];
    const int seeks = argc > 2 ? std::atoi(argv[2]) : 300;
    unsigned sink = 0;
    try {
        Environment env;
        auto opened = Clock::now();
        ClipPtr clip = env.call("FFVideoSource", {{"", Value(path)}}).asClip();
        std::printf("engine open (index cached or built, seek calibration): %.1f ms\n", msSince(opened));
        const int frames = clip->vi().num_frames;
        DirectSource direct(path);
        if (direct.frames() != frames) std::printf("note: frame counts differ: %d vs %d\n", frames, direct.frames());

        // Sequential: whole passes over the file, alternating between the two and keeping
        // the best pass of each, so that other load on the machine disturbs both alike.
        constexpr int kPasses = 5;
        double directMs = 1e300, engineMs = 1e300;
        for (int pass = 0; pass < kPasses; ++pass) {
            auto t0 = Clock::now();
            for (int n = 0; n < frames; ++n) sink += direct.touch(n);
            directMs = std::min(directMs, msSince(t0));
            t0 = Clock::now();
            for (int n = 0; n < frames; ++n) sink += touch(*clip->getFrame(n));
            engineMs = std::min(engineMs, msSince(t0));
        }
        double directFps = frames / directMs * 1000.0, engineFps = frames / engineMs * 1000.0;
        std::printf("sequential: %d frames, best of %d passes; FFMS2 %.1f fps, engine %.1f fps, "
                    "engine/FFMS2 = %.3f (goal >= 0.9)\n",
                    frames, kPasses, directFps, engineFps, engineFps / directFps);

        // Random access: the same positions for both, taken in turns so that other load on
        // the machine falls on both alike.
        std::mt19937 random(12345);
        std::uniform_int_distribution<int> pick(0, frames - 1);
        std::vector<int> positions(static_cast<size_t>(seeks));
        for (int& p : positions) p = pick(random);
        std::vector<double> directLatency, engineLatency;
        for (int n : positions) {
            auto s = Clock::now();
            sink += direct.touch(n);
            directLatency.push_back(msSince(s));
            s = Clock::now();
            sink += touch(*clip->getFrame(n));
            engineLatency.push_back(msSince(s));
        }
        Latency d = summarize(directLatency), e = summarize(engineLatency);
        std::printf("random access over %d seeks: FFMS2 mean %.2f ms p95 %.2f ms; engine mean %.2f ms p95 %.2f ms; "
                    "engine/FFMS2 mean = %.3f, p95 = %.3f (goal <= 1.2)\n",
                    seeks, d.mean, d.p95, e.mean, e.p95, e.mean / d.mean, e.p95 / d.p95);

        // Conversions on the hot paths, per frame (frames already decoded and cached).
        FramePtr keep = clip->getFrame(0);
        for (const char* function : {"ConvertToRGB32", "ConvertToYUY2"}) {
            constexpr int kFrames = 24, kRounds = 10; // 24 frames stay in the environment's frame cache
            for (int n = 0; n < kFrames; ++n) clip->getFrame(n);
            double best = 1e300;
            for (int round = 0; round < kRounds; ++round) {
                // A new clip each round, so that its own frame cache holds nothing yet.
                ClipPtr converted = env.call(function, {{"", Value(clip)}, {"interlaced", Value(true)}}).asClip();
                auto s = Clock::now();
                for (int n = 0; n < kFrames; ++n) sink += converted->getFrame(n)->read()[0];
                best = std::min(best, msSince(s) / kFrames);
            }
            std::printf("%s(interlaced=true), 720x480 YV12 source: %.3f ms per frame (best of %d rounds)\n", function,
                        best, kRounds);
        }
    } catch (const AsifError& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    std::printf("(checksum %u)\n", sink);
    return 0;
}
