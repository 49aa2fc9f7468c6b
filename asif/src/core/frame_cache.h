#pragma once
#include "core/frame.h"

#include <cstddef>
#include <list>
#include <map>
#include <mutex>
#include <unordered_map>
#include <utility>

namespace asif {

// Frames kept for the clips of one environment that may be asked for them
// again (the windows of field matchers and decimators, an editor seeking),
// under one memory budget: when a new frame does not fit, the least recently
// used frames of any clip go first. A frame kept by several clips counts once.
// The default budget is kDefaultBudget, raised so that every clip keeping
// frames has a window of kDefaultFrames of its own (a chain's filters ask
// for their inputs in overlapping windows: one window shared by the whole
// chain would make its frames again and again), at most a quarter of the
// machine's memory.
class FrameCache {
public:
    static constexpr size_t kDefaultBudget = size_t(32) << 20;
    static constexpr size_t kDefaultFrames = 24;

    FrameCache() = default;
    FrameCache(const FrameCache&) = delete;
    FrameCache& operator=(const FrameCache&) = delete;

    size_t budget() const;
    void setBudget(size_t bytes); // a fixed budget; drops frames down to it
    size_t bytesHeld() const;

    // Frame n of `owner` when it is kept (and marks it recently used), else null.
    FramePtr find(const void* owner, int n);
    void keep(const void* owner, int n, const FramePtr& frame);
    // Drops every frame of `owner`.
    void forget(const void* owner);

private:
    struct Entry {
        const void* owner;
        int n;
        FramePtr frame;
    };
    using Key = std::pair<const void*, int>;

    size_t limit() const; // mutex held
    void dropLeastRecent(); // mutex held
    void drop(std::list<Entry>::iterator entry);

    mutable std::mutex mutex_;
    size_t fixedBudget_ = 0;
    bool fixed_ = false;
    std::unordered_map<const void*, size_t> ownerFrameBytes_; // the largest frame of each clip
    size_t windowBytes_ = 0;                                  // their sum
    size_t held_ = 0;
    std::list<Entry> recent_; // most recently used first
    std::map<Key, std::list<Entry>::iterator> index_;
    std::unordered_map<const Frame*, int> holders_; // entries per distinct frame
};

} // namespace asif
