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
class FrameCache {
public:
    static constexpr size_t kDefaultBudget = size_t(128) << 20;

    explicit FrameCache(size_t budget = kDefaultBudget) : budget_(budget) {}
    FrameCache(const FrameCache&) = delete;
    FrameCache& operator=(const FrameCache&) = delete;

    size_t budget() const;
    void setBudget(size_t bytes); // drops frames down to the new budget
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

    void dropLeastRecent(); // mutex held
    void drop(std::list<Entry>::iterator entry);

    mutable std::mutex mutex_;
    size_t budget_;
    size_t held_ = 0;
    std::list<Entry> recent_; // most recently used first
    std::map<Key, std::list<Entry>::iterator> index_;
    std::unordered_map<const Frame*, int> holders_; // entries per distinct frame
};

} // namespace asif
