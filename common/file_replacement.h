#pragma once
#include <string>
#include <string_view>

namespace vshared {

// Replaces a file so that it is always either the old or the complete new
// one. The new content goes to a temporary file of its own beside the real
// file (symbolic links are followed, so a link keeps pointing at the saved
// file), takes the old file's permissions, and is renamed over it when
// complete. The temporary file stays locked while its process lives, so that
// the next replacement of the same file can remove what a killed one left.
class FileReplacement {
public:
    // Resolves the target, removes abandoned temporaries of it and creates
    // this one's. Throws std::runtime_error with a message for the user.
    explicit FileReplacement(const std::string& path);
    // Removes the temporary file unless it was committed or kept.
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // The real file to be replaced (links resolved) and the temporary one.
    const std::string& target() const { return target_; }
    const std::string& temporary() const { return temporary_; }

    // The open temporary file, for writers that stream their content.
    int descriptor() const { return fd_; }
    // Writes the whole content and flushes it to disk; throws
    // std::runtime_error naming the temporary file.
    void write(std::string_view data);
    // Renames the temporary over the target and makes that durable. Returns 0,
    // or the errno of the failed rename (the temporary file then remains).
    int commit();
    // Leaves the temporary file on disk (for the user to recover from).
    void keep() { kept_ = true; }

private:
    std::string target_;
    std::string temporary_;
    int fd_ = -1;
    bool kept_ = false;
    bool committed_ = false;
};

// The path with every symbolic link of its last component followed. Throws
// std::runtime_error for a loop of links.
std::string resolveLinks(const std::string& path);

// Whether two paths name the same existing file (other spellings, links and
// hard links included).
bool sameFile(const std::string& a, const std::string& b);

} // namespace vshared
