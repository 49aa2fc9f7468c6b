/*
 * Keeps an LRU cache of frames keyed by owner and frame number. recent_ holds entries most recent
 * first, index_ maps each key to its list node, and holders_ counts entries per distinct Frame so
 * a shared frame adds to held_ once. Public methods take mutex_; limit, dropLeastRecent and drop
 * expect it held.
 */
#include "core/frame_cache.h"

#include <algorithm>
#include <limits>
#include <unistd.h>

namespace asif {

namespace {
size_t quarterOfMemory()
{
    static const size_t quarter = [] {
        const long pages = sysconf(_SC_PHYS_PAGES), pageSize = sysconf(_SC_PAGESIZE);
        // Falls back to 1 GiB when the memory size cannot be read; computed once.
        return pages > 0 && pageSize > 0 ? size_t(pages) / 4 * size_t(pageSize) : size_t(1) << 30;
    }();
    return quarter;
}
} // namespace

size_t FrameCache::budget() const
{
    std::lock_guard lock(mutex_);
    return limit();
}

size_t FrameCache::limit() const
{
    // E.g. three clips whose largest frames take 3 MiB each: 24 * 9 MiB = 216 MiB, kept between 32
    // MiB and a quarter of memory.
    return fixed_ ? fixedBudget_ : std::max(kDefaultBudget, std::min(kDefaultFrames * windowBytes_, quarterOfMemory()));
}

void FrameCache::setBudget(size_t bytes)
{
    std::lock_guard lock(mutex_);
    fixed_ = true;
    fixedBudget_ = bytes;
    while (held_ > limit()) dropLeastRecent();
}

size_t FrameCache::bytesHeld() const
{
    std::lock_guard lock(mutex_);
    return held_;
}

FramePtr FrameCache::find(const void* owner, int n)
{
    std::lock_guard lock(mutex_);
    auto it = index_.find(Key(owner, n));
    if (it == index_.end()) return nullptr;
    recent_.splice(recent_.begin(), recent_, it->second);
    return it->second->frame;
}

void FrameCache::keep(const void* owner, int n, const FramePtr& frame)
{
    if (!frame) return;
    std::lock_guard lock(mutex_);
    if (index_.count(Key(owner, n))) return;
    size_t& ownerBytes = ownerFrameBytes_[owner];
    // The window grows only by the rise in this owner's largest frame: going from 2 MiB to 3 MiB
    // adds 1 MiB.
    if (frame->byteSize() > ownerBytes) {
        windowBytes_ += frame->byteSize() - ownerBytes;
        ownerBytes = frame->byteSize();
    }
    const bool newFrame = holders_[frame.get()]++ == 0;
    const size_t bytes = newFrame ? frame->byteSize() : 0;
    // A frame larger than the whole budget is not kept, and its holder count is undone.
    if (bytes > limit()) {
        holders_.erase(frame.get());
        return;
    }
    held_ += bytes;
    recent_.push_front(Entry{owner, n, frame});
    index_[Key(owner, n)] = recent_.begin();
    while (held_ > limit()) dropLeastRecent();
}

void FrameCache::forget(const void* owner)
{
    std::lock_guard lock(mutex_);
    // Keys sort by owner and then number, so an owner's entries are contiguous and start at this
    // bound.
    auto it = index_.lower_bound(Key(owner, std::numeric_limits<int>::min()));
    while (it != index_.end() && it->first.first == owner) {
        drop(it->second);
        it = index_.erase(it);
    }
    if (auto bytes = ownerFrameBytes_.find(owner); bytes != ownerFrameBytes_.end()) {
        windowBytes_ -= bytes->second;
        ownerFrameBytes_.erase(bytes);
    }
}

void FrameCache::dropLeastRecent()
{
    auto last = std::prev(recent_.end());
    index_.erase(Key(last->owner, last->n));
    drop(last);
}

void FrameCache::drop(std::list<Entry>::iterator entry)
{
    const Frame* frame = entry->frame.get();
    auto holder = holders_.find(frame);
    if (--holder->second == 0) {
        held_ -= frame->byteSize();
        holders_.erase(holder);
    }
    recent_.erase(entry);
}

} // namespace asif
