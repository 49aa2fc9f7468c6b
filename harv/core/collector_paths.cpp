/*
 * Works out where the collector keeps its files and moves an unusable file out of the way. The
 * executable's folder, read from the /proc/self/exe link, is used for the settings and job file
 * when it is writable. Otherwise the XDG config folder is used, then ~/.config, then the current
 * folder.
 */
#include "harv/core/collector_paths.h"

#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <filesystem>
#include <unistd.h>

std::string ProgramDirectory()
{
    std::error_code ec;
    std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    // When the link cannot be read, the current folder stands in, so names are then resolved
    // against wherever the program was started.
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

std::string KeepAside(const std::string& path)
{
    for (int n = 1;; ++n) {
        const std::string aside = path + ".damaged" + (n == 1 ? "" : "-" + std::to_string(n));
        std::error_code ec;
        // symlink_status does not follow links, so a dangling link also counts as taken; e.g. with
        // "x.damaged" present, the first free name tried is "x.damaged-2".
        if (std::filesystem::symlink_status(aside, ec).type() != std::filesystem::file_type::not_found) continue;
        if (std::rename(path.c_str(), aside.c_str()) != 0)
            throw std::runtime_error("\"" + path + "\" could not be renamed to \"" + aside + "\": " + std::strerror(errno));
        return aside;
    }
}
