#pragma once
#include "core/frame.h"
#include "core/thread_pool.h"

#include <exception>
#include <functional>
#include <memory>

namespace asif {

// Makes the frames of one decoder ahead of ascending requests, on the
// engine's thread pool, while the caller works on the frame it has.
//
// `produce(n)` makes frame n; it is called by one thread at a time (the
// caller's or the pool task's), always for the frame wanted next, so a
// decoder behind it sees the same requests in the same order as without
// read-ahead, only earlier. After a request that follows the one before it
// (n a little above the last), up to `depth` following frames are made in the
// background. A request for a frame being made waits for it; a backward or
// far request stops the read-ahead, drops what it made and is served
// directly. An error met while reading ahead is kept and thrown to the request
// that needs that frame. Destruction stops the read-ahead and waits for a
// frame being made; `produce` is never called after it.
class ReadAhead {
public:
    using Producer = std::function<FramePtr(int n)>;

    ReadAhead(int frameCount, Producer produce, int depth = kDefaultDepth, ThreadPool& pool = ThreadPool::shared());
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // Frame n (0 <= n < frameCount); rethrows the error of making it.
    FramePtr get(int n);

    static constexpr int kDefaultDepth = 4;

private:
    struct State;
    std::shared_ptr<State> state_; // shared with a posted task, which may start after we are gone
    ThreadPool& pool_;
};

} // namespace asif
