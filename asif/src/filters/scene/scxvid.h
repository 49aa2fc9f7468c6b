#pragma once
#include "core/clip.h"
#include "filters/scene/block_means.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace asif {

// SCXvid: passes the clip through unchanged while running the Xvid encoder's
// first (analysis) pass over its frames in order from 0, which writes the
// two-pass statistics log at `logPath`. Scene changes become intra frames
// ("i" lines). Requests ahead of the next frame queue the frames in between;
// earlier frames are served without touching the log. Only the luma is
// coded (greyscale), so the log's size columns count the luma alone.
//
// The encoder runs on its own thread, a few frames behind the requests, so
// that it overlaps with decoding and with the filters after it. The log is
// complete and closed after the last frame has been delivered or on
// destruction; before that it may lag behind the encoded frames. A write to
// the log that fails (a full disk) fails the next frame request, at the
// latest the request of the last frame.
//
// `smooth` (on by default) gives the encoder each 2x2 block as its mean:
// film grain, which the encoder cannot predict from the previous frame,
// halves while the scene's picture stays, so grain no longer passes for a
// new scene.
class SCXvidClip : public FilterClip {
public:
    SCXvidClip(ClipPtr child, std::string logPath, InstructionSet level, bool smooth = true);
    ~SCXvidClip() override;
    SCXvidClip(const SCXvidClip&) = delete;
    SCXvidClip& operator=(const SCXvidClip&) = delete;

protected:
    FramePtr frame(int n) override;

private:
    // A frame for the encoder: its block means (packed planes) when
    // smoothing, else the frame itself.
    struct Picture {
        FramePtr frame;
        std::vector<uint8_t> means;
    };

    // Smooths on the requesting thread, which keeps the encoder's thread,
    // the slowest part, to the encoding.
    void queue(FramePtr frame);
    void smooth(const Frame& frame, uint8_t* out) const;
    void encodeLoop();
    void encode(const Picture& picture, int n);
    // Waits for the queued frames, then closes the encoder and its log.
    void finish();
    void throwIfFailed();

    // The first-pass plugin writes the log without looking at the result of
    // its writes, so it writes into a pipe; this thread copies what comes
    // out into the log file and checks every write.
    void relayLog();
    // After the encoder is gone: waits for the relay, closes the log file.
    void closeLog();
    void fail(const std::string& message);

    std::string logPath_;
    int logFile_ = -1;
    int pipeRead_ = -1, pipeWrite_ = -1;
    std::thread relay_;
    bool smooth_;
    void* encoder_ = nullptr;
    int nextFrame_ = 0;
    std::vector<uint8_t> bitstream_;
    size_t meansSize_ = 0;
    BlockMeanRows meanRows_;

    std::thread worker_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Picture> pending_;
    std::vector<std::vector<uint8_t>> spareMeans_; // buffers the encoder is done with
    bool closing_ = false;
    std::string error_;
};

} // namespace asif
