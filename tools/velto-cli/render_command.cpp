// velto-cli render: a script's clip as a YUV4MPEG2 stream for an encoder.
#include "commands.h"
#include "common/asif_binding.h"
#include "common/file_replacement.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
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

// An output named on the command line. A regular file (or a new one) is
// written to a temporary file beside it that replaces it only when the
// render succeeds; a pipe or a device is written directly; "-" is `standard`.
class OutputFile {
public:
    OutputFile(const std::string& name, FILE* standard) : name_(name)
    {
        if (name == "-") {
            stream_ = standard;
            return;
        }
        struct stat info {};
        if (::stat(name.c_str(), &info) == 0 && !S_ISREG(info.st_mode)) {
            if (S_ISDIR(info.st_mode)) throw std::runtime_error("cannot write \"" + name + "\": it is a folder");
            stream_ = std::fopen(name.c_str(), "wb");
        } else {
            replacement_ = std::make_unique<vshared::FileReplacement>(name);
            const int fd = ::dup(replacement_->descriptor());
            stream_ = fd < 0 ? nullptr : ::fdopen(fd, "wb");
            if (!stream_ && fd >= 0) ::close(fd);
        }
        if (!stream_) throw std::runtime_error("cannot write " + name);
    }
    ~OutputFile()
    {
        if (stream_ && stream_ != stdout && stream_ != stderr) std::fclose(stream_);
    }
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    FILE* stream() const { return stream_; }

    // Flushes everything and puts a temporary file in place of the target.
    void commit()
    {
        if (std::fflush(stream_) != 0 || std::ferror(stream_)) throw std::runtime_error("writing " + name_ + " failed");
        if (!replacement_) return;
        if (std::fclose(std::exchange(stream_, nullptr)) != 0) throw std::runtime_error("writing " + name_ + " failed");
        replacement_->write({}); // makes the content durable
        if (const int error = replacement_->commit())
            throw std::runtime_error("cannot replace " + name_ + ": " + std::strerror(error));
    }

private:
    std::string name_;
    std::unique_ptr<vshared::FileReplacement> replacement_;
    FILE* stream_ = nullptr;
};

// The files a render must not write over: the script, every file the engine
// read, and the files this process holds open for reading (a source keeps
// its video open). Paths that `stat` follows to the file.
std::vector<std::string> renderInputs(const std::string& script)
{
    std::vector<std::string> inputs{script};
    asif_files_read([](const char* path, void* list) { static_cast<std::vector<std::string>*>(list)->push_back(path); },
                    &inputs);
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", ec)) {
        std::ifstream info("/proc/self/fdinfo/" + entry.path().filename().string());
        std::string key;
        unsigned flags = O_WRONLY;
        while (info >> key)
            if (key == "flags:" && info >> std::oct >> flags) break;
        struct stat st {};
        if ((flags & O_ACCMODE) != O_RDONLY || ::stat(entry.path().c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
        std::error_code linkError;
        const std::string named = std::filesystem::read_symlink(entry.path(), linkError).string();
        inputs.push_back(!linkError && vshared::sameFile(named, entry.path()) ? named : entry.path().string());
    }
    return inputs;
}

// Refuses an output that is one of the inputs (other spellings, links and
// hard links included).
void refuseOverwriting(const std::string& output, const char* what, const std::vector<std::string>& inputs,
                       const std::string& script)
{
    if (output.empty() || output == "-") return;
    for (const std::string& input : inputs) {
        if (!vshared::sameFile(output, input)) continue;
        const bool isScript = &input == &inputs.front();
        throw std::runtime_error(std::string("the ") + what + " \"" + output + "\" would overwrite the " +
                                 (isScript ? "script \"" + script : "input \"" + input) + "\"");
    }
}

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
    // Outputs never replace an input, nor each other: checked before anything
    // is written, after the script has run (its sources are known then) and
    // before the outputs are put in place (frames may read files late).
    std::vector<std::string> inputs{script};
    auto refuseInputs = [&] {
        refuseOverwriting(output, "output", inputs, script);
        refuseOverwriting(debugOutput, "debug output", inputs, script);
    };
    refuseInputs();
    if (!debugOutput.empty() && debugOutput != "-" && output != "-" &&
        (vshared::sameFile(debugOutput, output) ||
         std::filesystem::weakly_canonical(debugOutput) == std::filesystem::weakly_canonical(output)))
        throw std::runtime_error("the debug output and the output are the same file \"" + output + "\"");

    // Filters' debug lines (debug=true) go to the named file, one per line.
    std::unique_ptr<OutputFile> debugFile;
    if (!debugOutput.empty()) {
        debugFile = std::make_unique<OutputFile>(debugOutput, stderr);
        asif_set_debug_sink([](const char* line, void* file) { std::fprintf(static_cast<FILE*>(file), "%s\n", line); },
                            debugFile->stream());
    }
    struct DebugSinkReset {
        ~DebugSinkReset() { asif_set_debug_sink(nullptr, nullptr); }
    } debugSinkReset;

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
    inputs = renderInputs(script);
    refuseInputs();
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
    OutputFile outFile(output, stdout);
    FILE* out = outFile.stream();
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
    inputs = renderInputs(script);
    refuseInputs();
    asif_set_debug_sink(nullptr, nullptr);
    if (debugFile && (std::fflush(debugFile->stream()) != 0 || std::ferror(debugFile->stream())))
        throw std::runtime_error("writing the debug output \"" + debugOutput + "\" failed");
    outFile.commit();
    if (debugFile) debugFile->commit();
    return 0;
}
