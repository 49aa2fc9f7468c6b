/*
 * Replaces a file by writing a locked temporary file beside it and renaming that over the target.
 * The constructor resolves the target's links, removes temporaries whose lock is free, then
 * creates and locks a fresh uniquely named temporary and gives it the old file's permissions, or
 * the umask's for a new file. write stores all the data and flushes it to disk, commit renames the
 * temporary and syncs the folder, and the destructor unlinks a temporary that was neither
 * committed nor kept. The lock held on the open descriptor is what tells a live save from an
 * abandoned one.
 */
#include "common/file_replacement.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <stdexcept>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vshared {

namespace {

constexpr std::string_view TemporarySuffix = ".tmp";
constexpr size_t UniquePartLength = 6; // the "XXXXXX" of mkstemps

// Examples: "a/b" gives "a", "/b" gives "/", and "b" gives ".".
std::string folderOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string nameOf(const std::string& path)
{
    const size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::runtime_error createError(const std::string& path, int error)
{
    return std::runtime_error("Cannot create file \"" + path + "\". " + std::strerror(error));
}

// The permissions a newly created file gets from the process's umask.
mode_t newFileMode()
{
    // The value is read from /proc/self/status, which leaves the process umask unchanged, unlike a
    // call to umask(). Example: Umask 0022 gives 0666 & ~0022 = 0644; 0644 is also the result when
    // no Umask line is found.
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Umask:", 0) == 0) return mode_t(0666 & ~std::strtoul(line.c_str() + 6, nullptr, 8));
    return 0644;
}

// Whether `name` has the form of a temporary file of `base`: base.XXXXXX.tmp.
bool isTemporaryOf(const std::string& name, const std::string& base)
{
    // For example, base "a.vpj" (5 characters) matches "a.vpj.Ab12Cd.tmp", which has 5+1+6+4 = 16
    // characters.
    if (name.size() != base.size() + 1 + UniquePartLength + TemporarySuffix.size()) return false;
    if (name.compare(0, base.size(), base) != 0 || name[base.size()] != '.') return false;
    if (name.compare(name.size() - TemporarySuffix.size(), TemporarySuffix.size(), TemporarySuffix) != 0) return false;
    for (size_t i = base.size() + 1; i < base.size() + 1 + UniquePartLength; ++i)
        if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
    return true;
}

// Removes the temporaries of `target` whose saving process has gone: a live
// save holds the lock of its temporary file.
void removeAbandonedTemporaries(const std::string& target)
{
    const std::string folder = folderOf(target), base = nameOf(target);
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) return;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (!isTemporaryOf(name, base)) continue;
        const std::string path = folder + "/" + name;
        // O_NOFOLLOW means a link that matches the name pattern is never opened, and O_NONBLOCK
        // keeps the open of a FIFO from blocking.
        const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) continue;
        struct stat opened {}, named {};
        // Getting the lock without waiting means no live save holds it. The inode and device
        // checks confirm that the name still refers to the regular file that was locked before it
        // is unlinked.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) &&
            ::lstat(path.c_str(), &named) == 0 && named.st_ino == opened.st_ino && named.st_dev == opened.st_dev)
            ::unlink(path.c_str());
        ::close(fd);
    }
    ::closedir(dir);
}

void syncFolder(const std::string& path)
{
    // Syncing the folder makes the rename itself durable. If the folder cannot be opened, nothing
    // is reported.
    const int dir = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir < 0) return;
    ::fsync(dir);
    ::close(dir);
}

} // namespace

std::string resolveLinks(const std::string& path)
{
    std::string current = path;
    // At most 40 links are followed, then ELOOP is thrown. A relative link target is resolved
    // against the folder of the link. readlink does not null-terminate, so its returned length
    // sets the string size.
    for (int hops = 0; hops < 40; ++hops) {
        char buffer[PATH_MAX];
        const ssize_t size = ::readlink(current.c_str(), buffer, sizeof buffer);
        // A missing path also ends the loop here, so a file that does not exist yet can still be
        // created under that name.
        if (size <= 0) return current; // not a link (or not there): this is the file
        std::string link(buffer, size_t(size));
        current = link.front() == '/' ? link : folderOf(current) + "/" + link;
    }
    throw createError(path, ELOOP);
}

bool sameFile(const std::string& a, const std::string& b)
{
    struct stat first {}, second {};
    // The result is false unless both paths exist.
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev &&
           first.st_ino == second.st_ino;
}

FileReplacement::FileReplacement(const std::string& path) : target_(resolveLinks(path))
{
    removeAbandonedTemporaries(target_);
    // A cleaner of another save may take the new file between its creation
    // and its lock; then it is gone and another name is tried.
    for (int attempt = 0; attempt < 10; ++attempt) {
        const std::string pattern = target_ + "." + std::string(UniquePartLength, 'X') + std::string(TemporarySuffix);
        std::string name = pattern;
        // mkstemps fills in the six X characters and leaves the four-character ".tmp" suffix in
        // place.
        const int fd = ::mkstemps(name.data(), int(TemporarySuffix.size()));
        if (fd < 0) throw createError(pattern, errno);
        ::flock(fd, LOCK_EX);
        struct stat opened {}, named {};
        if (::fstat(fd, &opened) == 0 && ::lstat(name.c_str(), &named) == 0 && opened.st_ino == named.st_ino &&
            opened.st_dev == named.st_dev) {
            fd_ = fd;
            temporary_ = name;
            break;
        }
        ::close(fd);
    }
    // After ten failed attempts, the error is reported as EEXIST.
    if (fd_ < 0) throw createError(target_, EEXIST);

    // The new file keeps the old one's permissions (and owner, where allowed).
    struct stat old {};
    // An existing regular target passes on all its mode bits, including the set-id and sticky
    // bits. A failed chown is ignored.
    if (::stat(target_.c_str(), &old) == 0 && S_ISREG(old.st_mode)) {
        ::fchmod(fd_, old.st_mode & 07777);
        if (::fchown(fd_, old.st_uid, old.st_gid) != 0) {
            // Only the owner's group can be kept without privileges; the mode stays.
        }
    } else {
        ::fchmod(fd_, newFileMode());
    }
}

FileReplacement::~FileReplacement()
{
    if (!committed_ && !kept_ && !temporary_.empty()) ::unlink(temporary_.c_str());
    if (fd_ >= 0) ::close(fd_);
}

void FileReplacement::write(std::string_view data)
{
    size_t done = 0;
    int error = 0;
    while (done < data.size()) {
        // Loops over partial writes and retries after EINTR.
        const ssize_t put = ::write(fd_, data.data() + done, data.size() - done);
        if (put < 0) {
            if (errno == EINTR) continue;
            error = errno;
            break;
        }
        done += size_t(put);
    }
    // EINVAL and EROFS from fsync are not treated as errors; they mean this file cannot be synced.
    if (!error && ::fsync(fd_) != 0 && errno != EINVAL && errno != EROFS) error = errno;
    if (error) throw std::runtime_error("Error writing file \"" + temporary_ + "\". " + std::strerror(error));
}

int FileReplacement::commit()
{
    // After a failed rename, the temporary still exists, but the destructor removes it unless
    // keep() is called.
    if (::rename(temporary_.c_str(), target_.c_str()) != 0) return errno;
    committed_ = true;
    // committed_ is set before the folder sync, and a failed sync is not reported.
    syncFolder(target_);
    return 0;
}

} // namespace vshared
