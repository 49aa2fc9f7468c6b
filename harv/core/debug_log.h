#pragma once
// Captures of the engine's debug output: every line goes into a list, in
// emission order, under the list's lock. Each job captures the lines of its
// own environment in a TDebugLog; DebugLog takes the lines emitted outside
// any environment with a sink of its own.
#include <mutex>
#include <string>
#include <vector>

class TDebugLog {
public:
    void Append(const std::string& line);
    void Clear();
    // A copy of the captured lines.
    std::vector<std::string> Lines() const;
    size_t Count() const;
    // An engine debug sink appending to the TDebugLog given as its context.
    static void Sink(const char* line, void* log);

private:
    mutable std::mutex FLock;
    std::vector<std::string> FLines;
};

namespace DebugLog {

// Installs the capture as the engine's debug sink (once; later calls do nothing).
void Install();
// Detaches the capture: later lines are discarded.
void Remove();
bool Installed();

void Append(const std::string& line);
void Clear();
// A copy of the captured lines.
std::vector<std::string> Lines();
size_t Count();

} // namespace DebugLog
