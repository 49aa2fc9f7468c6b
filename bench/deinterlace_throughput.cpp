// Pulls every frame of a raw yuv420p clip through each deinterlacer, the field
// matchers rebuilding combed frames and three resizers, and prints frames per
// second: deinterlace_throughput <file.yuv> <width> <height> [tff|bff] [label part]
// (with a label part, only the cases whose label holds it).
#include "core/clip.h"
#include "core/environment.h"
#include "core/error.h"
#include "core/video_info.h"

#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

using namespace asif;

namespace {

// Reads frames from the file on request, as a source filter would.
class RawFileClip : public Clip {
public:
    // Each frame in the file is a full Y plane followed by the U and V planes, with no header. The
    // frame count is taken from the file's size.
    RawFileClip(const std::string& path, const VideoInfo& vi) : Clip(vi), in_(path, std::ios::binary)
    {
        if (!in_) throw AsifError("cannot open " + path);
        in_.seekg(0, std::ios::end);
        // A 4:2:0 frame is the luma plane plus two quarter-size chroma planes, so width*height*3/2
        // bytes; for 720x480 that is 345600 + 2*86400 = 518400. The 64-bit product keeps large
        // sizes from overflowing int.
        frameBytes_ = int64_t(vi.width) * vi.height * 3 / 2;
        // Integer division drops a trailing partial frame: a 1,100,000-byte file at 518400 bytes
        // per frame gives 2 frames.
        vi_.num_frames = int(in_.tellg() / frameBytes_);
    }

protected:
    // Seeks to an absolute offset on every call, so frames can be asked for in any order, not only
    // in sequence.
    FramePtr frame(int n) override
    {
        FramePtr f = newFrame(vi_);
        buffer_.resize(size_t(frameBytes_));
        in_.seekg(int64_t(n) * frameBytes_);
        in_.read(reinterpret_cast<char*>(buffer_.data()), frameBytes_);
        const uint8_t* src = buffer_.data();
        for (int i = 0; i < 3; ++i) {
            int p = Frame::planeCode(i);
            // Rows in the file are packed, so the source stride passed is the row size itself,
            // while the destination uses the frame's own pitch.
            copyPlane(f->write(p), f->pitch(p), src, f->rowSize(p), f->rowSize(p), f->height(p));
            // Moves past the plane just copied, so U follows Y and V follows U in the buffer.
            src += size_t(f->rowSize(p)) * size_t(f->height(p));
        }
        return f;
    }

private:
    std::ifstream in_;
    int64_t frameBytes_ = 0;
    std::vector<uint8_t> buffer_;
};

// An empty function name means the source is timed alone. An argument with an empty name is passed
// by position.
struct Case {
    const char* label;
    const char* function;
    std::vector<Argument> args;
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s <file.yuv> <width> <height> [tff|bff] [label part]\n", argv[0]);
        return 2;
    }
    // Top field first unless the fourth argument is exactly "bff"; any other value also gives top
    // field first.
    const bool tff = argc < 5 || std::string(argv[4]) != "bff";
    VideoInfo vi = emptyVideoInfo();
    vi.width = std::stoi(argv[2]);
    vi.height = std::stoi(argv[3]);
    vi.pixel_type = CS_YV12;
    vi.image_type = tff ? IT_TFF : IT_BFF;
    setFrameRate(vi, 30000, 1001);
    // Filters that take "order" get 1 for top field first and 0 for bottom field first.
    const int order = tff ? 1 : 0;

    const std::vector<Case> cases = {
        {"source only", "", {}},
        {"FieldDeinterlace blend", "FieldDeinterlace", {{"blend", Value(true)}, {"dthreshold", Value(7)}}},
        {"FieldDeinterlace interpolate", "FieldDeinterlace", {{"blend", Value(false)}, {"dthreshold", Value(7)}}},
        {"KernelDeint", "KernelDeint", {{"order", Value(order)}, {"threshold", Value(10)}}},
        {"KernelDeint sharp", "KernelDeint", {{"order", Value(order)}, {"sharp", Value(true)}, {"threshold", Value(10)}}},
        {"LeakKernelDeint sharp", "LeakKernelDeint",
         {{"order", Value(order)}, {"sharp", Value(true)}, {"threshold", Value(10)}}},
        {"TDeint type=2 sharp", "TDeint", {{"order", Value(order)}, {"type", Value(2)}, {"sharp", Value(true)}}},
        {"TDeint type=0", "TDeint", {{"order", Value(order)}, {"type", Value(0)}}},
        {"TDeint type=1 (ELA)", "TDeint", {{"order", Value(order)}, {"type", Value(1)}}},
        {"SangNom aa=48", "SangNom", {{"order", Value(order)}, {"aa", Value(48)}}},
        {"NNEDI3", "NNEDI3", {}},
        {"TFM pp=6 (all frames combed)", "TFM", {{"order", Value(order)}, {"pp", Value(6)}}},
        {"Telecide post=2 (all combed)", "Telecide", {{"post", Value(2)}}},
        {"BicubicResize 1280x720", "BicubicResize", {{"", Value(1280)}, {"", Value(720)}}},
        {"LanczosResize 640x360", "LanczosResize", {{"", Value(640)}, {"", Value(360)}}},
        {"Spline36Resize 704x480", "Spline36Resize", {{"", Value(704)}, {"", Value(480)}}},
    };
    try {
        // With no fifth argument the filter is empty, and find("") returns 0, so every case runs.
        const std::string only = argc > 5 ? argv[5] : "";
        for (const Case& c : cases) {
            if (std::string(c.label).find(only) == std::string::npos) continue;
            // Each case gets its own Environment and its own file clip, so no clip object is
            // shared between cases.
            Environment env;
            ClipPtr clip = std::make_shared<RawFileClip>(argv[1], vi);
            if (*c.function) {
                std::vector<Argument> args = c.args;
                // The source clip becomes the first, unnamed argument, ahead of the case's own
                // arguments.
                args.insert(args.begin(), Argument{"", Value(clip)});
                clip = env.call(c.function, args).asClip();
            }
            // Read from the filtered clip, since the called filter reports its own frame count.
            const int frames = clip->vi().num_frames;
            auto start = std::chrono::steady_clock::now();
            // Frames are requested in order and discarded. The time includes reading the file as
            // well as filtering.
            for (int n = 0; n < frames; ++n) clip->getFrame(n);
            double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            // For example, 300 frames in 2.5 s prints 120.0 fps.
            std::printf("%-30s %6d frames %9.1f fps\n", c.label, frames, frames / seconds);
            std::fflush(stdout);
        }
    } catch (const std::exception& e) {
        // A failure to open the file or to build a filter ends the whole run with status 1, and
        // later cases are skipped.
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
