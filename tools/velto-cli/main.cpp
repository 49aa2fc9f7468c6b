// velto-cli: the headless front end for batch work.
#include "commands.h"
#include "common/program_help.h"
#include "common/vshared.h"
#include "harv/core/internal_plugins.h"

#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

namespace {

// One table entry per subcommand; run receives the arguments that follow the command name.
struct Command {
    const char* name;
    const char* summary;
    // A pointer to each command's exported usage string, so the table can refer to strings defined
    // in the command files.
    const char* const* usage;
    int (*run)(const std::vector<std::string>&);
};

// The order here is the order of the command list in the general usage text.
const Command commands[] = {
    {"render", "evaluate a script and write its clip as YUV4MPEG2 (--debug: the filters' debug lines)", &renderUsage,
     renderCommand},
    {"collect", "collect metrics into projects, one per video", &collectUsage, collectCommand},
    {"export", "write the overrides, timecodes and script beside a project", &exportUsage, exportCommand},
    {"guide", "run pattern guidance over the project's sections (N counts from 0) and save it", &guideUsage,
     guideCommand},
};

int usage(FILE* out)
{
    std::fprintf(out, "usage: velto-cli COMMAND [ARGS]\n"
                      "       velto-cli help COMMAND | velto-cli COMMAND --help\n"
                      "       velto-cli --help | --version\n\n"
                      "commands:\n");
    for (const Command& c : commands) std::fprintf(out, "  %-9s%s\n", c.name, c.summary);
    // Help that was asked for succeeds with 0; the same text printed for a mistake exits with 2.
    return out == stdout ? 0 : 2;
}

// The plugins `collect --plugins` takes, in the collector's order.
std::string pluginNames()
{
    THarvPluginClassDynArray kinds;
    // A fresh plugin list is registered only to read the names, in the order
    // RegisterInternalPlugins adds them.
    RegisterInternalPlugins(kinds);
    std::string names;
    for (const THarvPluginClass* kind : kinds) names += (names.empty() ? "" : " ") + kind->GetName();
    return names;
}

int commandHelp(const Command& c)
{
    std::printf("velto-cli %s: %s\n\n%s", c.name, c.summary, *c.usage);
    // Only the collect command's help also lists the plugin names.
    if (c.run == collectCommand) std::printf("plugins: %s\n", pluginNames().c_str());
    return 0;
}

const Command* commandNamed(const char* name)
{
    // Names match exactly and case-sensitively; no prefix matching.
    for (const Command& c : commands)
        if (!std::strcmp(name, c.name)) return &c;
    return nullptr;
}

int unknownCommand(const char* name)
{
    // The unknown name is passed through vshared::echo before printing, and the general usage
    // follows with status 2.
    std::fprintf(stderr, "velto-cli: unknown command \"%s\"\n\n", vshared::echo(name).c_str());
    return usage(stderr);
}

} // namespace

// Help is not an error: asked for, it goes to standard output with status 0.
int main(int argc, char** argv)
{
    if (argc < 2) return usage(stderr);
    if (vshared::answerVersion(argc, argv, "velto-cli", VELTO_VERSION)) return 0;
    if (vshared::asksForHelp(argv[1]) || !std::strcmp(argv[1], "help")) {
        // "help" or "--help" alone prints the general usage; more than one command name after it
        // is an error.
        if (argc == 2) return usage(stdout);
        if (argc > 3) return usage(stderr);
        const Command* c = commandNamed(argv[2]);
        return c ? commandHelp(*c) : unknownCommand(argv[2]);
    }
    const Command* c = commandNamed(argv[1]);
    if (!c) return unknownCommand(argv[1]);
    // "COMMAND --help" counts as help only when it is the sole argument; otherwise --help is
    // passed on to the command.
    if (argc == 3 && vshared::asksForHelp(argv[2])) return commandHelp(*c);
    try {
        // Any exception from a command becomes one message naming the command and exit status 1,
        // kept apart from status 2 for usage errors.
        return c->run(std::vector<std::string>(argv + 2, argv + argc));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "velto-cli %s: %s\n", c->name, vshared::errorMessage(e).c_str());
        return 1;
    }
}
