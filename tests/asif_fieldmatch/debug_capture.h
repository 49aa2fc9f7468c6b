#pragma once
#include <mutex>
#include <string>
#include <vector>

namespace fieldmatch_test {

// Collects the engine's debug lines while it exists.
class DebugCapture {
public:
    DebugCapture();
    ~DebugCapture();
    std::vector<std::string> lines() const;

private:
    static void sink(const char* line, void* context);
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
};

} // namespace fieldmatch_test
