#pragma once
// Debug lines: each environment has its own channel with an optional sink;
// a channel without one hands its lines to the process-wide sink.
#include <asif/asif.h>

#include <memory>
#include <mutex>
#include <string>

namespace asif {

// The process-wide sink (null: none).
void setProcessDebugSink(AsifDebugSink sink, void* context);
// Emits one line on the process-wide sink (discarded when there is none).
void processDebugOutput(const std::string& line);

class DebugChannel {
public:
    // Once this returns, the previous sink is not called any more.
    void setSink(AsifDebugSink sink, void* context);
    void emit(const std::string& line);

private:
    std::mutex lock_; // held while the sink runs: lines of one channel arrive one at a time, in order
    AsifDebugSink sink_ = nullptr;
    void* context_ = nullptr;
};

// A filter's way to print a debug line, through the channel of the
// environment that built it; without one, through the process-wide sink.
class DebugOutput {
public:
    DebugOutput() = default;
    explicit DebugOutput(std::shared_ptr<DebugChannel> channel) : channel_(std::move(channel)) {}
    void operator()(const std::string& line) const
    {
        if (channel_) channel_->emit(line);
        else processDebugOutput(line);
    }

private:
    std::shared_ptr<DebugChannel> channel_;
};

} // namespace asif
