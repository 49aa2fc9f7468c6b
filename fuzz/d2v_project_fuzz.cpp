// Feeds arbitrary bytes as a DGIndex project file (.d2v) to the reader that
// MPEG2Source uses. The project's folder holds two streams, so that listed
// names that resolve are followed further.
#include "core/error.h"
#include "filters/source/d2v_project.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

std::string scratchFolder()
{
    char pattern[] = "/tmp/d2v-fuzz-XXXXXX";
    if (!mkdtemp(pattern)) abort();
    const std::string folder = pattern;
    for (const char* name : {"/a.m2v", "/b.vob"})
        if (FILE* f = std::fopen((folder + name).c_str(), "wb")) std::fclose(f);
    return folder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string project = scratchFolder() + "/p.d2v";
    FILE* f = std::fopen(project.c_str(), "wb");
    if (!f) abort();
    std::fwrite(data, 1, size, f);
    std::fclose(f);
    try {
        const asif::D2vProject read = asif::readD2vProject("MPEG2Source", project);
        if (read.files.empty() || read.files.size() > size_t(asif::maxD2vFiles)) {
            std::fprintf(stderr, "a project was read with %zu files\n", read.files.size());
            abort();
        }
    } catch (const asif::AsifError&) {
    }
    return 0;
}
