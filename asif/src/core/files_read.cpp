/*
 * Keeps one process-wide set of absolute, lexically normalized paths of files read, guarded by
 * filesLock; asif_files_read passes each path to a C callback along with its context.
 */
#include "core/files_read.h"

#include <asif/asif.h>

#include <climits>
#include <filesystem>
#include <mutex>
#include <set>
#include <sys/stat.h>

namespace asif {

namespace {

std::mutex filesLock;

std::set<std::string>& files()
{
    static std::set<std::string> all;
    return all;
}

} // namespace

void noteFileRead(const std::string& path)
{
    std::error_code ec;
    // Normalizing lets "a/../b" and "b" from one working directory count once; a path that cannot
    // be made absolute is not noted.
    std::string absolute = std::filesystem::absolute(path, ec).lexically_normal().string();
    if (ec) return;
    std::lock_guard lock(filesLock);
    files().insert(std::move(absolute));
}

void noteIfNamesFile(const std::string& text)
{
    if (text.empty() || text.size() >= PATH_MAX || text.find('\0') != std::string::npos) return;
    struct stat info {};
    if (::stat(text.c_str(), &info) == 0 && S_ISREG(info.st_mode)) noteFileRead(text);
}

std::vector<std::string> filesRead()
{
    std::lock_guard lock(filesLock);
    return {files().begin(), files().end()};
}

} // namespace asif

extern "C" void asif_files_read(AsifFileVisitor visit, void* context)
{
    if (!visit) return;
    // The callback runs over a copy of the set, without the lock held.
    for (const std::string& path : asif::filesRead()) visit(path.c_str(), context);
}
