/*
 * Keeps the process-wide debug sink in two atomics and implements each environment's channel,
 * which holds its mutex while its own sink runs and otherwise passes the line to the process-wide
 * sink.
 */
#include "core/debug_output.h"

#include <atomic>

namespace asif {

namespace {
std::atomic<AsifDebugSink> debugSink{nullptr};
std::atomic<void*> debugContext{nullptr};
} // namespace

void setProcessDebugSink(AsifDebugSink sink, void* context)
{
    debugContext.store(context);
    debugSink.store(sink);
}

void processDebugOutput(const std::string& line)
{
    AsifDebugSink sink = debugSink.load();
    if (sink) sink(line.c_str(), debugContext.load());
}

void DebugChannel::setSink(AsifDebugSink sink, void* context)
{
    std::lock_guard lock(lock_);
    sink_ = sink;
    context_ = context;
}

void DebugChannel::emit(const std::string& line)
{
    std::unique_lock lock(lock_);
    if (!sink_) {
        // The lock is released first, so the process-wide sink never runs under this channel's
        // lock.
        lock.unlock();
        processDebugOutput(line);
        return;
    }
    sink_(line.c_str(), context_);
}

} // namespace asif
