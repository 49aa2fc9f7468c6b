// Feeds arbitrary text to the script parser and interpreter, then asks the
// resulting clip for a few frames. Video sources, plugins and files are kept
// out: the source functions are replaced by small blank clips, and a text
// that may name a path with a '/' is skipped, so files are only made and read
// in a private scratch folder.
#include "core/environment.h"
#include "core/error.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

const char* const kStandIns =
    "function FFVideoSource(val a, val \"b\", val \"c\", val \"d\", val \"e\", val \"f\") {"
    " return BlankClip(length=12, width=32, height=16, pixel_type=\"YV12\") }\n"
    "function FFmpegSource2(val a, val \"b\", val \"c\", val \"d\") { return FFVideoSource(a) }\n"
    "function FFmpegSource(val a, val \"b\", val \"c\", val \"d\") { return FFVideoSource(a) }\n"
    "function FFAudioSource(val a, val \"b\") { return BlankClip(length=12, width=32, height=16) }\n"
    "function AviSource(val a, val \"b\", val \"c\") { return FFVideoSource(a) }\n"
    "function DirectShowSource(val a, val \"b\", val \"c\") { return FFVideoSource(a) }\n"
    "function MPEG2Source(val a, val \"b\", val \"c\") { return FFVideoSource(a) }\n"
    "function DGDecode_MPEG2Source(val a, val \"b\", val \"c\") { return FFVideoSource(a) }\n"
    "function DGSource(val a, val \"b\") { return FFVideoSource(a) }\n"
    "function AVCSource(val a, val \"b\") { return FFVideoSource(a) }\n"
    "function DGMultiSource(val a, val \"b\") { return FFVideoSource(a) }\n"
    "function WavSource(val a, val \"b\") { return FFAudioSource(a) }\n"
    "function LoadPlugin(val a, val \"b\") { }\n"
    "function load_stdcall_plugin(val a, val \"b\") { }\n"
    "global veltovideosource = BlankClip(length=10, width=32, height=16, pixel_type=\"YV12\").AssumeTFF()\n";

struct Scratch {
    Scratch()
    {
        char pattern[] = "/tmp/asif-script-fuzz-XXXXXX";
        if (!mkdtemp(pattern)) abort();
        std::filesystem::current_path(pattern);
    }
};

// A '/' that may start or continue a path (division "a / b", "/*" comments
// and "/ (" stay in play).
bool namesAPath(const std::string& text)
{
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == '/' && (i + 1 == text.size() || text[i + 1] == '\0' || !std::strchr(" \t*(", text[i + 1]))) return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Scratch scratch;
    std::string text(reinterpret_cast<const char*>(data), size);
    if (namesAPath(text)) return 0;
    asif::Environment env;
    env.eval(kStandIns, "prologue");
    try {
        asif::Value v = env.eval(text, "Eval");
        if (v.isClip() && v.asClip()) {
            asif::ClipPtr clip = v.asClip();
            const int frames = clip->vi().num_frames;
            for (int n : {0, 1, frames / 2, frames - 1, frames}) {
                if (asif::hasVideo(clip->vi()) && frames > 0) clip->getFrame(n);
                clip->getParity(n);
            }
        }
    } catch (const asif::AsifError&) {
    } catch (const std::bad_alloc&) {
    }
    return 0;
}
