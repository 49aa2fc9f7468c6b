#include "filters/source/read_ahead.h"

#include <algorithm>
#include <condition_variable>
#include <map>
#include <mutex>

namespace asif {

struct ReadAhead::State {
    struct Made {
        FramePtr frame;
        std::exception_ptr error;
    };

    State(int frameCount, Producer produce, int depth)
        : frameCount(frameCount), depth(std::max(depth, 1)), produce(std::move(produce))
    {
    }

    Made make(int n)
    {
        Made made;
        try {
            made.frame = produce(n);
        } catch (...) {
            made.error = std::current_exception();
        }
        return made;
    }

    // The pool task: makes frames from `next` on while they are wanted.
    void readAhead()
    {
        std::unique_lock lock(mutex);
        while (!stopping && !busy && next < end && int(made.size()) < depth) {
            const int n = next;
            busy = busyAhead = true;
            lock.unlock();
            Made m = make(n);
            lock.lock();
            busy = busyAhead = false;
            if (m.error) end = n + 1; // nothing past an error
            made[n] = std::move(m);
            next = n + 1;
            changed.notify_all();
        }
        posted = false;
        changed.notify_all();
    }

    const int frameCount;
    const int depth;
    Producer produce;

    std::mutex mutex;
    std::condition_variable changed; // a frame made, the producer free, the task gone
    std::map<int, Made> made;        // made ahead, not yet asked for: a run that ends before `next`
    int next = 0;                    // the frame the read-ahead makes next
    int end = 0;                     // the read-ahead stops before this frame
    int last = -1;                   // the last frame asked for
    bool posted = false;             // a task is queued or running
    bool busy = false;               // the producer is in use ...
    bool busyAhead = false;          // ... by the task, making `next`
    bool stopping = false;
};

ReadAhead::ReadAhead(int frameCount, Producer produce, int depth, ThreadPool& pool)
    : state_(std::make_shared<State>(frameCount, std::move(produce), depth)), pool_(pool)
{
}

ReadAhead::~ReadAhead()
{
    std::unique_lock lock(state_->mutex);
    state_->stopping = true;
    state_->changed.wait(lock, [&] { return !state_->busy; });
    // A task still queued finds `stopping` and leaves the producer alone.
    state_->produce = nullptr;
    state_->made.clear();
}

FramePtr ReadAhead::get(int n)
{
    State& s = *state_;
    std::unique_lock lock(s.mutex);
    const bool ascending = n > s.last && n <= s.last + s.depth;
    State::Made got;
    for (;;) {
        // In ascending order the frames before n are not asked for again.
        if (ascending) s.made.erase(s.made.begin(), s.made.lower_bound(n));
        if (auto it = s.made.find(n); it != s.made.end()) {
            got = std::move(it->second);
            s.made.erase(it);
            break;
        }
        if (s.busy) {
            // Wait for a frame on its way; otherwise stop the read-ahead after the frame in hand.
            if (!(s.busyAhead && n >= s.next && n < s.end)) s.end = std::min(s.end, s.next + 1);
            s.changed.wait(lock);
            continue;
        }
        // The producer is free: n is made here, after a jump without what was made ahead.
        if (n != s.next) s.made.clear();
        s.busy = true;
        lock.unlock();
        got = s.make(n);
        lock.lock();
        s.busy = false;
        s.next = n + 1;
        s.changed.notify_all();
        break;
    }
    s.last = n;
    s.end = ascending ? std::min(n + 1 + s.depth, s.frameCount) : s.next;
    const bool pastError = !s.made.empty() && s.made.rbegin()->second.error;
    if (ascending && !s.posted && !pastError && s.next < s.end && int(s.made.size()) < s.depth) {
        s.posted = true;
        pool_.post([state = state_] { state->readAhead(); });
    }
    lock.unlock();
    if (got.error) std::rethrow_exception(got.error);
    return std::move(got.frame);
}

} // namespace asif
