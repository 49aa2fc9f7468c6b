#pragma once
#include <condition_variable>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>

namespace asif {

// Spreads independent pieces of pixel work over the calling thread and one
// helper thread that lives as long as the pool. Used by one thread at a time.
class WorkerPair {
public:
    WorkerPair() = default;
    ~WorkerPair();
    WorkerPair(const WorkerPair&) = delete;
    WorkerPair& operator=(const WorkerPair&) = delete;

    // Calls task(0) ... task(count - 1), each once, on both threads; returns
    // when all are done. The first exception a task throws is rethrown here.
    void run(int count, const std::function<void(int)>& task)
    {
        start(count, task);
        finish();
    }

    // The same in two steps: start hands the tasks to the helper thread and
    // returns at once, so that the caller can do other work (such as
    // decoding the next frame); finish takes the tasks still waiting on the
    // calling thread and returns when all are done. `task` must live until then.
    void start(int count, const std::function<void(int)>& task);
    void finish();

private:
    void helperLoop();
    void work();

    std::thread helper_;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    const std::function<void(int)>* task_ = nullptr;
    int count_ = 0;
    int next_ = 0;
    int pending_ = 0;       // tasks started but not finished
    bool helperBusy_ = false;
    bool stop_ = false;
    std::exception_ptr error_;
};

} // namespace asif
