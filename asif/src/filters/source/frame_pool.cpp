/*
 * Recycles frames of one size and type: get() reuses a freed frame or allocates one, and each
 * frame's deleter hands it back to the pool.
 */
#include "filters/source/frame_pool.h"

namespace asif {

std::shared_ptr<FramePool> FramePool::create(const VideoInfo& vi, size_t keep)
{
    return std::shared_ptr<FramePool>(new FramePool(vi, keep));
}

FramePool::~FramePool()
{
    for (Frame* f : free_) delete f;
}

FramePtr FramePool::get()
{
    Frame* frame = nullptr;
    {
        std::lock_guard lock(mutex_);
        if (!free_.empty()) {
            frame = free_.back();
            free_.pop_back();
        }
    }
    if (!frame) frame = new Frame(vi_.width, vi_.height, vi_.pixel_type);
    // Through a weak reference, frames can outlive the pool: once the pool is gone, their deleter
    // frees them directly.
    std::weak_ptr<FramePool> pool = weak_from_this();
    return FramePtr(frame, [pool](Frame* f) {
        if (auto alive = pool.lock()) alive->giveBack(f);
        else delete f;
    });
}

void FramePool::giveBack(Frame* frame)
{
    {
        std::lock_guard lock(mutex_);
        // At most keep_ frames are held, and any surplus is freed outside the lock.
        if (free_.size() < keep_) {
            free_.push_back(frame);
            return;
        }
    }
    delete frame;
}

} // namespace asif
