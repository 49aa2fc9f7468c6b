// Pulls every frame of a collector-style field-matching chain once, in order,
// and reports the time taken.
//
//   fieldmatch_bench <chain> <video file>
//   fieldmatch_bench <chain> raw:<width>x<height>:<yuv420p file>:<frames>
//
// Chains: telecide (Telecide(debug=true).Decimate(mode=2, debug=true)),
// tfm (TFM(output=...).TDecimate(mode=1, Output=...)), tfm-collector (the
// same with the collector's TFM arguments) and source (decoding alone).
//
// A video file is opened with FFVideoSource. The raw form loops the first
// frames of a raw file from memory, which measures the filters alone.
#include "core/clip.h"
#include "core/environment.h"
#include "core/error.h"
#include "core/video_info.h"

#include <asif/asif.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

using namespace asif;

namespace {
// The collector's capture: every debug line appended under one lock.
std::mutex logLock;
// Filled through captureLine while the chain runs, and read in main only after the sink has been
// detached.
std::vector<std::string> debugLog;
// The user pointer is unused. Each append happens under logLock, so calls from different threads
// do not interleave.
void captureLine(const char* line, void*)
{
    std::lock_guard lock(logLock);
    debugLog.emplace_back(line);
}

class LoopedRawClip : public Clip {
public:
    // Loads up to 60 frames into memory once, so later requests cost no disk reads.
    LoopedRawClip(const std::string& path, int width, int height, int frames)
        : Clip(makeInfo(width, height, frames))
    {
        std::ifstream in(path, std::ios::binary);
        if (!in) throw AsifError("cannot open " + path);
        for (int i = 0; i < 60; ++i) {
            FramePtr f = newFrame(vi_);
            bool ok = true;
            // Reads each plane row by row into the frame's pitched buffer. It stops at the first
            // short read.
            for (int p : {PLANAR_Y, PLANAR_U, PLANAR_V})
                for (int y = 0; y < f->height(p) && ok; ++y)
                    ok = bool(in.read(reinterpret_cast<char*>(f->write(p) + y * f->pitch(p)), f->rowSize(p)));
            // A frame that was only partly read is dropped and loading ends. Only the complete
            // frames before it are looped.
            if (!ok) break;
            loop_.push_back(f);
        }
        // A file shorter than one full frame is rejected, because the modulo in frame() needs at
        // least one entry.
        if (loop_.empty()) throw AsifError("no frames in " + path);
    }

protected:
    // Frame n maps to n modulo the loop length: with 60 frames loaded, frame 125 returns copy 5. A
    // copy is returned, so the stored frames stay unchanged.
    FramePtr frame(int n) override { return copyFrame(*loop_[size_t(n) % loop_.size()]); }

private:
    // The clip is always 30000/1001 fps and top field first, whatever the file holds.
    static VideoInfo makeInfo(int width, int height, int frames)
    {
        VideoInfo vi = emptyVideoInfo();
        vi.width = width;
        vi.height = height;
        vi.pixel_type = CS_YV12;
        vi.num_frames = frames;
        vi.fps_numerator = 30000;
        vi.fps_denominator = 1001;
        vi.image_type = IT_TFF;
        return vi;
    }
    std::vector<FramePtr> loop_;
};

ClipPtr openSource(Environment& env, const std::string& source)
{
    // rfind with position 0 only matches at the start, so this is a prefix test.
    if (source.rfind("raw:", 0) == 0) {
        int w = 0, h = 0, frames = 0;
        char path[4096] = {0};
        // For example, "raw:720x480:/tmp/a.yuv:3000" gives w=720, h=480, the path and frames=3000.
        // The path stops at the first colon and is limited to the 4095 characters the buffer
        // holds. All four fields must parse.
        if (std::sscanf(source.c_str(), "raw:%dx%d:%4095[^:]:%d", &w, &h, path, &frames) != 4)
            throw AsifError("bad raw source " + source);
        return cached(std::make_shared<LoopedRawClip>(path, w, h, frames), env.frameCache());
    }
    // Any other argument is taken as a file name and passed to FFVideoSource by position.
    return env.call("FFVideoSource", {{"", Value(source)}}).asClip();
}
} // namespace

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s telecide|tfm|tfm-collector|source <video file | raw:WxH:file:frames>\n", argv[0]);
        return 2;
    }
    const std::string chain = argv[1];
    try {
        Environment env;
        // Installed before the chain is built, so debug lines from construction are captured too.
        asif_set_debug_sink(&captureLine, nullptr);
        // The clock starts before the source is opened, so the time includes opening the source
        // and building the filters.
        auto started = std::chrono::steady_clock::now();
        ClipPtr clip = openSource(env, argv[2]);
        // The process id in the name keeps concurrent runs from sharing output files.
        std::string tmp = std::filesystem::temp_directory_path() / ("fieldmatch_bench_" + std::to_string(getpid()));
        if (chain == "telecide") {
            // AssumeTFF is applied only when that function is registered.
            if (env.functionExists("AssumeTFF")) clip = env.call("AssumeTFF", {{"", Value(clip)}}).asClip();
            clip = env.call("Telecide", {{"", Value(clip)}, {"debug", Value(true)}, {"post", Value(2)}}).asClip();
            clip = env.call("Decimate", {{"", Value(clip)}, {"mode", Value(2)}, {"cycle", Value(5)}, {"debug", Value(true)}})
                       .asClip();
        } else if (chain == "tfm") {
            clip = env.call("TFM", {{"", Value(clip)}, {"output", Value(tmp + ".tfm.txt")}}).asClip();
            clip = env.call("TDecimate", {{"", Value(clip)}, {"mode", Value(1)}, {"cycle", Value(5)},
                                          {"Output", Value(tmp + ".tdec.txt")}})
                       .asClip();
        } else if (chain == "tfm-collector") {
            // The collector's call with its default settings (all five MICs measured).
            clip = env.call("TFM", {{"", Value(clip)}, {"order", Value(1)}, {"mode", Value(0)}, {"pp", Value(6)},
                                    {"field", Value(0)}, {"cthresh", Value(9)}, {"mi", Value(80)}, {"blockx", Value(16)},
                                    {"blocky", Value(16)}, {"mthresh", Value(0)}, {"y0", Value(0)}, {"y1", Value(0)},
                                    {"slow", Value(1)}, {"micmatching", Value(0)}, {"micout", Value(2)},
                                    {"metric", Value(0)}, {"chroma", Value(false)}, {"mchroma", Value(true)},
                                    {"display", Value(false)}, {"debug", Value(false)}, {"flags", Value(4)},
                                    {"d2v", Value("")}, {"output", Value(tmp + ".tfm.txt")}})
                       .asClip();
            clip = env.call("TDecimate", {{"", Value(clip)}, {"mode", Value(1)}, {"cycle", Value(5)},
                                          {"Output", Value(tmp + ".tdec.txt")}})
                       .asClip();
        } else if (chain != "source") {
            throw AsifError("unknown chain " + chain);
        }
        const int frames = clip->vi().num_frames;
        for (int n = 0; n < frames; ++n) clip->getFrame(n);
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        // The chain is released first, so the output file is read only after the filters are gone.
        clip.reset();
        // Detaching the sink first means no callback can append to debugLog while it is scanned
        // below.
        asif_set_debug_sink(nullptr, nullptr);
        int combed = 0;
        std::ifstream tfmOut(tmp + ".tfm.txt");
        // A TFM output line containing " + " counts as one combed frame. For chains that write no
        // such file, the stream fails to open and nothing is counted.
        for (std::string line; std::getline(tfmOut, line);) combed += line.find(" + ") != std::string::npos;
        // Telecide's debug lines mark combed frames with "[interlaced]".
        for (const std::string& line : debugLog) combed += line.find("[interlaced]") != std::string::npos;
        // Setting KEEP_OUTPUT keeps the TFM file for inspection. The TDecimate file is always
        // removed, and removing a file that does not exist is not an error.
        if (!std::getenv("KEEP_OUTPUT")) std::filesystem::remove(tmp + ".tfm.txt");
        std::filesystem::remove(tmp + ".tdec.txt");
        std::printf("%s: %d output frames, %zu debug lines, %d frames found combed, %.3f s\n", chain.c_str(), frames,
                    debugLog.size(), combed, seconds);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fieldmatch_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
