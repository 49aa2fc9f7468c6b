/*
 * Reads a named file whole into a string after checking, on the opened descriptor, that it is a
 * regular file no larger than maxReadFileBytes. Every failure throws AsifError made of the
 * caller's `failure` text, a colon and a reason. The path is noted through noteFileRead once the
 * type checks pass, before the size check. FileDescriptor closes the file on every way out, thrown
 * ones included.
 */
#include "core/file_reading.h"
#include "core/error.h"
#include "core/files_read.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace asif {

namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor()
    {
        if (fd_ >= 0) ::close(fd_);
    }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// Only ENOENT gets its own wording; any other errno gives the system's text.
std::string reasonOf(int error)
{
    if (error == ENOENT) return "no such file";
    return std::strerror(error);
}

} // namespace

std::string readWholeFile(const std::string& path, const std::string& failure)
{
    auto fail = [&](const std::string& reason) -> std::string { throw AsifError(failure + ": " + reason); };
    if (path.empty()) fail("no file name given");
    // Non-blocking, so that opening a pipe does not wait for a writer.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    if (file.get() < 0) fail(reasonOf(errno));
    struct stat info {};
    // Checked with fstat on the open descriptor, so the type and size checks see the very file
    // that is then read.
    if (::fstat(file.get(), &info) != 0) fail(reasonOf(errno));
    if (S_ISDIR(info.st_mode)) fail("it is a folder, not a file");
    if (!S_ISREG(info.st_mode)) fail("it is not a regular file");
    noteFileRead(path);
    const std::string tooLarge = "larger than " + std::to_string(maxReadFileBytes >> 20) + " MiB";
    if (uint64_t(info.st_size) > maxReadFileBytes) fail(tooLarge);

    std::string text(size_t(info.st_size), '\0');
    size_t filled = 0;
    while (true) {
        // A file that grows while it is read is read up to the limit.
        if (filled == text.size()) {
            // Growth comes in 4096-byte steps and is checked only when the buffer is full, so at
            // most 4096 bytes beyond the limit are read before this fails.
            if (text.size() > maxReadFileBytes) fail(tooLarge);
            text.resize(text.size() + 4096);
        }
        ssize_t got = ::read(file.get(), text.data() + filled, text.size() - filled);
        if (got < 0) {
            if (errno == EINTR) continue;
            fail(reasonOf(errno));
        }
        if (got == 0) break;
        filled += size_t(got);
    }
    text.resize(filled);
    return text;
}

} // namespace asif
