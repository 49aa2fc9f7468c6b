// Feeds arbitrary bytes as the override or input file of the engine's
// filters that read one (Telecide, TFM ovr and input, Decimate, TDecimate,
// FieldHint, FieldDeinterlace) and asks each for a few frames. The first byte
// picks the filter.
#include "core/environment.h"
#include "core/error.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

const char* const kCalls[] = {
    "Telecide(ovr=\"%s\")",
    "TFM(ovr=\"%s\")",
    "TFM(input=\"%s\")",
    "Decimate(ovr=\"%s\")",
    "Decimate(cycle=5, quality=3, ovr=\"%s\")",
    "TDecimate(ovr=\"%s\")",
    "TDecimate(mode=1, ovr=\"%s\")",
    "FieldHint(ovr=\"%s\")",
    "FieldDeinterlace(ovr=\"%s\")",
};

std::string scratchFile()
{
    char pattern[] = "/tmp/asif-ovr-fuzz-XXXXXX";
    int fd = mkstemp(pattern);
    if (fd < 0) abort();
    close(fd);
    return pattern;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = scratchFile();
    if (size < 1) return 0;
    const size_t which = data[0] % (sizeof kCalls / sizeof kCalls[0]);
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) abort();
    std::fwrite(data + 1, 1, size - 1, f);
    std::fclose(f);

    char call[512];
    std::snprintf(call, sizeof call, kCalls[which], path.c_str());
    const std::string script = "BlankClip(length=40, width=32, height=16, pixel_type=\"YV12\").AssumeTFF()." +
                               std::string(call);
    asif::Environment env;
    try {
        asif::ClipPtr clip = env.eval(script, "Eval").asClip();
        const int frames = clip->vi().num_frames;
        for (int n = 0; n < frames && n < 40; n += 3) {
            clip->getFrame(n);
            clip->getParity(n);
        }
    } catch (const asif::AsifError&) {
    }
    return 0;
}
