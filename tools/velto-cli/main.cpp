// velto-cli: the headless front end for batch work.
#include "commands.h"
#include "common/vshared.h"

#include <cstdio>
#include <cstring>
#include <exception>

namespace {

struct Command {
    const char* name;
    const char* usage;
    int (*run)(const std::vector<std::string>&);
};

const Command commands[] = {
    {"render", "render SCRIPT [-o FILE|-] [--debug FILE|-]   evaluate a script and write its clip as YUV4MPEG2\n"
     "      (--debug: the filters' debug lines)", renderCommand},
    {"collect", "collect VIDEO... [-o PROJECT] [--plugins LIST] [--jobs N]   collect metrics into projects", collectCommand},
    {"export", "export PROJECT.vpj [--plugin-dir DIR]   write the overrides, timecodes and script beside a project",
     exportCommand},
    {"guide", "guide PROJECT.vpj [--sections all|N] [--with-decimation on|off] [--settings FILE]\n"
              "      run pattern guidance over the project's sections (N counts from 0) and save it", guideCommand},
};

int usage(FILE* out)
{
    std::fprintf(out, "usage: velto-cli COMMAND [ARGS]\n\ncommands:\n");
    for (const Command& c : commands) std::fprintf(out, "  %s\n", c.usage);
    return out == stdout ? 0 : 2;
}

bool asksForHelp(const char* arg) { return !std::strcmp(arg, "-h") || !std::strcmp(arg, "--help"); }

} // namespace

// Help is not an error: asked for, the usage goes to standard output with status 0.
int main(int argc, char** argv)
{
    if (argc < 2) return usage(stderr);
    if (asksForHelp(argv[1]) || !std::strcmp(argv[1], "help")) return usage(stdout);
    for (const Command& c : commands) {
        if (std::strcmp(argv[1], c.name) != 0) continue;
        if (argc == 3 && asksForHelp(argv[2])) {
            std::printf("usage: velto-cli %s\n", c.usage);
            return 0;
        }
        try {
            return c.run(std::vector<std::string>(argv + 2, argv + argc));
        } catch (const std::exception& e) {
            std::fprintf(stderr, "velto-cli %s: %s\n", c.name, vshared::errorMessage(e).c_str());
            return 1;
        }
    }
    std::fprintf(stderr, "velto-cli: unknown command \"%s\"\n\n", vshared::echo(argv[1]).c_str());
    return usage(stderr);
}
