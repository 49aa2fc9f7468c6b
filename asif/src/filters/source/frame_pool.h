#pragma once
#include "core/frame.h"

#include <memory>
#include <mutex>
#include <vector>

namespace asif {

// Hands out frames of one size and type and takes their buffers back when the
// last reference to a frame goes, so that a decoding clip does not allocate
// (and fault in) fresh memory for every frame. The frames' pixels are stale:
// the caller overwrites every row.
class FramePool : public std::enable_shared_from_this<FramePool> {
public:
    static std::shared_ptr<FramePool> create(const VideoInfo& vi, size_t keep = 4);
    ~FramePool();
    FramePool(const FramePool&) = delete;
    FramePool& operator=(const FramePool&) = delete;

    FramePtr get();

private:
    FramePool(const VideoInfo& vi, size_t keep) : vi_(vi), keep_(keep) {}
    void giveBack(Frame* frame);

    VideoInfo vi_;
    size_t keep_;
    std::mutex mutex_;
    std::vector<Frame*> free_;
};

} // namespace asif
