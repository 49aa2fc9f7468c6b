// Feeds arbitrary bytes to the INI reader and writer shared by projects,
// settings and job files, to the editor's settings, to the collector's job
// file reader and to the collector's settings (each plugin kind's default
// settings text). The first byte picks the reader.
#include "common/ini.h"
#include "common/text_file.h"
#include "harv/core/harv_task_list.h"
#include "harv/core/internal_plugins.h"
#include "velto/core/editor_settings.h"

#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>
#include <unistd.h>

namespace {

std::string scratchFile()
{
    char pattern[] = "/tmp/settings-job-fuzz-XXXXXX";
    int fd = mkstemp(pattern);
    if (fd < 0) abort();
    close(fd);
    return pattern;
}

const THarvPluginClassDynArray& kinds()
{
    static THarvPluginClassDynArray list = [] {
        THarvPluginClassDynArray l;
        RegisterInternalPlugins(l);
        return l;
    }();
    return list;
}

// Text written from what was read must read back to itself.
void checkRoundTrip(const vshared::IniFile& ini)
{
    const std::string written = ini.toText();
    if (vshared::IniFile::fromText(written).toText() != written) {
        std::fprintf(stderr, "an INI file reads back differently\n");
        abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::string path = scratchFile();
    if (size < 1) return 0;
    const int which = data[0] % 4;
    const std::string text =
        vshared::decodeText(std::string_view(reinterpret_cast<const char*>(data + 1), size - 1));
    try {
        switch (which) {
        case 0: {
            vshared::IniDocument doc = vshared::IniDocument::fromText(text);
            for (const std::string& section : doc.sectionNames()) {
                doc.sectionLines(section);
                doc.readInteger(section, "FRAMECOUNT", 0);
                doc.readFloat(section, "FPS", 0);
            }
            checkRoundTrip(vshared::IniFile::fromText(text));
            break;
        }
        case 1: {
            vshared::IniFile ini = vshared::IniFile::fromText(text);
            velto::EditorSettings settings;
            settings.Load(ini);
            vshared::IniFile saved;
            settings.Save(saved);
            checkRoundTrip(saved);
            break;
        }
        case 2: {
            FILE* f = std::fopen(path.c_str(), "wb");
            if (!f) abort();
            std::fwrite(data + 1, 1, size - 1, f);
            std::fclose(f);
            vshared::IniFile ini;
            THarvTaskList list("", &ini, nullptr, kinds());
            std::string errors;
            list.LoadTasks(path, errors);
            list.TasksText();
            break;
        }
        case 3: {
            // The collector's settings: every plugin kind is made from its [DEFAULTS] text.
            const vshared::IniFile ini = vshared::IniFile::fromText(text);
            ini.readInteger("Harv8", "Version", -1);
            ini.readInteger("Harv8", "MaxJobs", 1);
            for (const THarvPluginClass* cls : kinds()) {
                try {
                    cls->Create(ini.readString("DEFAULTS", cls->GetName(), ""), true);
                } catch (const std::exception&) {
                }
            }
            break;
        }
        }
    } catch (const std::runtime_error&) {
    }
    return 0;
}
