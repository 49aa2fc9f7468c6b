// Feeds arbitrary bytes to the project file reader. Besides not crashing, it
// checks that a failed read leaves no project behind and that a project that
// was read writes a file that reads back to the same file.
#include "common/text_file.h"
#include "velto/core/errors.h"
#include "velto/core/project_file.h"

#include <cstdio>
#include <cstdlib>

namespace {

constexpr int ClipFrames = 64;

bool readProject(const std::string& text, velto::Project& project)
{
    velto::ProjectFileReader reader(vshared::IniDocument::fromText(text));
    velto::ProjectStage1 stage1 = reader.ReadStage1();
    project.SetDefaults();
    project.FFPS = 30000.0 / 1001.0;
    // Let most inputs pass the frame-count check to reach the list sections.
    project.FActualFramecount = reader.Document().readInteger("VELTO V2", "FRAMECOUNT", 1000);
    project.InitFrames(ClipFrames);
    try {
        reader.ReadStage2(project);
    } catch (const velto::Exception&) {
        if (project.FrameCount() != 0 || project.GetPresetCount() != 0 || project.GetSectionCount() != 0) abort();
        return false;
    }
    project.FCuts = stage1.cuts;
    project.SourceFile = stage1.lastVideoPath;
    project.UpdateFrameMap();
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string text = vshared::decodeText(std::string_view(reinterpret_cast<const char*>(data), size));
    velto::Project first;
    if (!readProject(text, first)) return 0;
    std::string written = velto::BuildProjectText(first);
    velto::Project second;
    if (!readProject(written, second)) {
        std::fprintf(stderr, "a written project does not read back\n");
        abort();
    }
    if (velto::BuildProjectText(second) != written) {
        std::fprintf(stderr, "a written project reads back differently\n");
        abort();
    }
    return 0;
}
