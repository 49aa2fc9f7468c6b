/*
 * Keeps two captures of the engine's debug lines, each list guarded by its own mutex. TDebugLog
 * objects are fed through the static Sink, with the object passed as context. The process-wide
 * DebugLog capture has its own sink, which forwards to Append. That capture keeps lines only
 * between Install and Remove: Append drops them otherwise, and Remove also empties the list.
 */
#include "harv/core/debug_log.h"

#include <asif/asif.h>

#include <mutex>

void TDebugLog::Append(const std::string& line)
{
    std::lock_guard lock(FLock);
    FLines.push_back(line);
}

void TDebugLog::Clear()
{
    std::lock_guard lock(FLock);
    FLines.clear();
}

std::vector<std::string> TDebugLog::Lines() const
{
    std::lock_guard lock(FLock);
    // The copy is made under the lock, so a caller can go through it while other threads keep
    // appending.
    return FLines;
}

size_t TDebugLog::Count() const
{
    std::lock_guard lock(FLock);
    return FLines.size();
}

void TDebugLog::Sink(const char* line, void* log)
{
    // A null line or a null context is ignored rather than dereferenced.
    if (line && log) static_cast<TDebugLog*>(log)->Append(line);
}

namespace DebugLog {

namespace {

struct Capture {
    std::mutex Lock;
    std::vector<std::string> Lines;
    bool Installed = false;
};

Capture& capture()
{
    static Capture* c = new Capture; // lives to the very end: filters may print while the program ends
    return *c;
}

void sink(const char* line, void*)
{
    if (line) Append(line);
}

} // namespace

void Install()
{
    Capture& c = capture();
    std::lock_guard lock(c.Lock);
    if (c.Installed) return;
    c.Installed = true;
    asif_set_debug_sink(&sink, nullptr);
}

void Remove()
{
    Capture& c = capture();
    std::lock_guard lock(c.Lock);
    if (!c.Installed) return;
    // The sink is detached before the flag is cleared, so lines still arriving are dropped by
    // Append instead of being kept.
    asif_set_debug_sink(nullptr, nullptr);
    c.Installed = false;
    // Removing also discards what was captured, so a later Install starts from an empty list.
    c.Lines.clear();
}

bool Installed()
{
    Capture& c = capture();
    std::lock_guard lock(c.Lock);
    return c.Installed;
}

void Append(const std::string& line)
{
    Capture& c = capture();
    std::lock_guard lock(c.Lock);
    if (c.Installed) c.Lines.push_back(line);
}

void Clear()
{
    Capture& c = capture();
    std::lock_guard lock(c.Lock);
    c.Lines.clear();
}

std::vector<std::string> Lines()
{
    Capture& c = capture();
    std::lock_guard lock(c.Lock);
    return c.Lines;
}

size_t Count()
{
    Capture& c = capture();
    std::lock_guard lock(c.Lock);
    return c.Lines.size();
}

} // namespace DebugLog

