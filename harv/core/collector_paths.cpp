#include "harv/core/collector_paths.h"

#include <cstdlib>
#include <filesystem>
#include <unistd.h>

std::string ProgramDirectory()
{
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return "./";
    return exe.parent_path().string() + "/";
}

std::string CollectorConfigPath(const std::string& extension)
{
    const std::string beside = ProgramDirectory();
    if (access(beside.c_str(), W_OK) == 0) return beside + "harv" + extension;
    std::string config;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && *xdg) config = xdg;
    else if (const char* home = std::getenv("HOME"); home && *home) config = std::string(home) + "/.config";
    else config = ".";
    return config + "/velto/harv" + extension;
}
