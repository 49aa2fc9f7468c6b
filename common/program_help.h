#pragma once
// --help and --version of the programs, answered before anything else starts
// (the window programs answer them without opening a window or a display).
#include <cstdio>
#include <cstring>

namespace vshared {

inline bool asksForHelp(const char* arg) { return !std::strcmp(arg, "-h") || !std::strcmp(arg, "--help"); }

// Prints the version when it is the only argument asked for; true when it did.
inline bool answerVersion(int argc, char** argv, const char* program, const char* version)
{
    if (argc != 2 || std::strcmp(argv[1], "--version") != 0) return false;
    if (std::strcmp(program, "velto") == 0) std::printf("velto %s\n", version);
    else std::printf("%s (velto) %s\n", program, version);
    return true;
}

// Prints the help or the version when either is the only argument; true when it did.
inline bool answerHelpOrVersion(int argc, char** argv, const char* program, const char* version, const char* help)
{
    if (argc == 2 && asksForHelp(argv[1])) return std::fputs(help, stdout), true;
    return answerVersion(argc, argv, program, version);
}

} // namespace vshared
