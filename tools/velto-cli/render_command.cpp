// velto-cli render: a script's clip as a YUV4MPEG2 stream for an encoder.
#include "commands.h"
#include "common/asif_binding.h"
#include "common/file_replacement.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

std::string y4mHeader(const VideoInfo& vi)
{
    const bool yuy2 = (vi.pixel_type & CS_YUY2) == CS_YUY2;
    const char interlace = vi.image_type & IT_TFF ? 't' : vi.image_type & IT_BFF ? 'b' : 'p';
    return "YUV4MPEG2 W" + std::to_string(vi.width) + " H" + std::to_string(vi.height) + " F" +
           std::to_string(vi.fps_numerator) + ":" + std::to_string(vi.fps_denominator) + " I" + interlace +
           " A1:1 C" + (yuy2 ? "422" : "420mpeg2") + "\n";
}

class Writer {
public:
    explicit Writer(FILE* out) : out_(out) {}
    void put(const void* data, size_t size)
    {
        if (std::fwrite(data, 1, size, out_) != size) throw std::runtime_error("writing the output failed");
    }

private:
    FILE* out_;
};

void writePlanar(Writer& w, IAsifVideoFrame& f)
{
    for (int plane : {PLANAR_Y, PLANAR_U, PLANAR_V}) {
        const uint8_t* p = f.GetReadPtr(plane);
        for (int y = 0; y < f.GetHeight(plane); ++y) w.put(p + size_t(y) * f.GetPitch(plane), size_t(f.GetRowSize(plane)));
    }
}

// YUY2 (Y0 U Y1 V) goes out as planar 4:2:2.
void writeYuy2(Writer& w, IAsifVideoFrame& f, int width, int height, std::vector<uint8_t>& buf)
{
    buf.resize(size_t(width) * height * 2);
    uint8_t* y = buf.data();
    uint8_t* u = y + size_t(width) * height;
    uint8_t* v = u + size_t(width / 2) * height;
    for (int row = 0; row < height; ++row) {
        const uint8_t* src = f.GetReadPtr(0) + size_t(row) * f.GetPitch(0);
        for (int x = 0; x < width / 2; ++x) {
            *y++ = src[4 * x];
            *u++ = src[4 * x + 1];
            *y++ = src[4 * x + 2];
            *v++ = src[4 * x + 3];
        }
    }
    w.put(buf.data(), buf.size());
}

} // namespace

const char* const renderUsage = "usage: velto-cli render SCRIPT [-o FILE|-] [--debug FILE|-]\n";

int renderCommand(const std::vector<std::string>& args)
{
    const char* usage = renderUsage;
    std::string script, output = "-", debugOutput;
    for (size_t i = 0; i < args.size(); ++i) {
        if (args[i] == "-o" && i + 1 < args.size()) output = args[++i];
        else if (args[i] == "--debug" && i + 1 < args.size()) debugOutput = args[++i];
        else if (script.empty() && args[i] != "-o" && args[i] != "--debug") script = args[i];
        else {
            std::fprintf(stderr, "%s", usage);
            return 2;
        }
    }
    if (script.empty()) {
        std::fprintf(stderr, "%s", usage);
        return 2;
    }
    if (!std::filesystem::is_regular_file(script)) throw std::runtime_error("script not found: " + script);
    // Outputs never replace the script, nor each other.
    auto collides = [](const std::string& a, const std::string& b) { return a == b || vshared::sameFile(a, b); };
    if (output != "-" && collides(output, script))
        throw std::runtime_error("the output \"" + output + "\" would overwrite the script \"" + script + "\"");
    if (!debugOutput.empty() && debugOutput != "-" && collides(debugOutput, script))
        throw std::runtime_error("the debug output \"" + debugOutput + "\" would overwrite the script \"" + script + "\"");
    if (!debugOutput.empty() && debugOutput != "-" && output != "-" && collides(debugOutput, output))
        throw std::runtime_error("the debug output and the output are the same file \"" + output + "\"");

    // Filters' debug lines (debug=true) go to the named file, one per line.
    FILE* debugFile = nullptr;
    if (!debugOutput.empty()) {
        debugFile = debugOutput == "-" ? stderr : std::fopen(debugOutput.c_str(), "w");
        if (!debugFile) throw std::runtime_error("cannot write " + debugOutput);
        asif_set_debug_sink([](const char* line, void* file) { std::fprintf(static_cast<FILE*>(file), "%s\n", line); },
                            debugFile);
    }
    struct DebugCloser {
        FILE* f;
        ~DebugCloser()
        {
            if (!f) return;
            asif_set_debug_sink(nullptr, nullptr);
            if (f != stderr) std::fclose(f);
        }
    } debugCloser{debugFile};

    TAsifScriptEnvironment env;
    env.CharArg(std::filesystem::absolute(script).string());
    // The script's own error leads: what went wrong and where in the script.
    IAsifClipPtr clip;
    try {
        clip = env.InvokeWithClipResult("Import");
    } catch (const EInvokeFailed& e) {
        if (e.EngineText().empty()) throw;
        throw std::runtime_error(e.EngineText());
    }
    VideoInfo vi = clip->GetVideoInfo();
    if (vi.width <= 0 || vi.num_frames <= 0) throw std::runtime_error("the script's clip has no video");
    const bool yuy2 = (vi.pixel_type & CS_YUY2) == CS_YUY2;
    const bool yv12 = (vi.pixel_type & CS_YV12) == CS_YV12 || (vi.pixel_type & CS_I420) == CS_I420;
    if (!yuy2 && !yv12) {
        env.ClipArg(clip);
        clip = env.InvokeWithClipResult("ConvertToYV12");
        vi = clip->GetVideoInfo();
    }

    std::signal(SIGPIPE, SIG_IGN); // an encoder that stops reading ends the render with an error, not a signal
    FILE* out = output == "-" ? stdout : std::fopen(output.c_str(), "wb");
    if (!out) throw std::runtime_error("cannot write " + output);
    struct Closer {
        FILE* f;
        ~Closer()
        {
            if (f && f != stdout) std::fclose(f);
        }
    } closer{out};
    Writer w(out);
    std::string header = y4mHeader(vi);
    w.put(header.data(), header.size());

    const bool progress = isatty(STDERR_FILENO);
    auto lastReport = std::chrono::steady_clock::now();
    std::vector<uint8_t> buffer;
    for (int n = 0; n < vi.num_frames; ++n) {
        IAsifVideoFramePtr frame = clip->GetFrame(n);
        w.put("FRAME\n", 6);
        if (yuy2) writeYuy2(w, *frame, vi.width, vi.height, buffer);
        else writePlanar(w, *frame);
        auto now = std::chrono::steady_clock::now();
        if (progress && (now - lastReport > std::chrono::milliseconds(250) || n + 1 == vi.num_frames)) {
            std::fprintf(stderr, "\rframe %d/%d", n + 1, vi.num_frames);
            lastReport = now;
        }
    }
    if (progress) std::fprintf(stderr, "\n");
    if (std::fflush(out) != 0) throw std::runtime_error("writing the output failed");
    return 0;
}
