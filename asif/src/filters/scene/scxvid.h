#pragma once
#include "core/clip.h"

#include <string>
#include <vector>

namespace asif {

// SCXvid: passes the clip through unchanged while running the Xvid encoder's
// first (analysis) pass over its frames in order from 0, which writes the
// two-pass statistics log at `logPath`. Scene changes become intra frames
// ("i" lines). Requests ahead of the next frame encode the frames in between;
// earlier frames are served without touching the log. The log is flushed
// after every frame and closed after the last frame or on destruction.
class SCXvidClip : public FilterClip {
public:
    SCXvidClip(ClipPtr child, std::string logPath);
    ~SCXvidClip() override;
    SCXvidClip(const SCXvidClip&) = delete;
    SCXvidClip& operator=(const SCXvidClip&) = delete;

protected:
    FramePtr frame(int n) override;

private:
    void encode(const Frame& frame, int n);
    void finish();

    std::string logPath_;
    void* encoder_ = nullptr;
    int nextFrame_ = 0;
    std::vector<uint8_t> bitstream_;
};

} // namespace asif
