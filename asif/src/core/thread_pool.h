#pragma once
#include <condition_variable>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace asif {

// Worker threads shared by every filter and job of the process. Work is handed
// over in batches of indexed tasks; the thread that waits for a batch runs its
// unclaimed tasks itself, so a task may wait for a batch of its own without
// starving the pool, and then sleeps until the rest are done. It never takes
// up other work while it waits: with several jobs, a job thread that ran
// another job's read-ahead would keep its own job waiting long after its
// batch was done, and the other job waiting for the frames it decodes.
class ThreadPool {
public:
    // `workers` threads besides the callers' own (at least one).
    explicit ThreadPool(int workers);
    ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    // The engine's pool: together with a calling thread, one thread per core.
    static ThreadPool& shared();

    int workerCount() const { return int(threads_.size()); }
    // Threads that can work on one batch at once: the workers and the caller.
    int parallelism() const { return workerCount() + 1; }

    // Calls task(0) ... task(count - 1), each once, spread over the pool and
    // the calling thread; returns when all are done and rethrows the first
    // exception a task threw.
    void run(int count, const std::function<void(int)>& task);

    // Queues `task` to run once on a worker and returns at once. Nobody waits
    // for it: it owns what it uses and its errors are its own (an exception it
    // lets out is dropped).
    void post(std::function<void()> task);

private:
    friend class TaskBatch;
    struct Batch {
        const std::function<void(int)>* task = nullptr;
        std::function<void(int)> owned; // a posted task, which task points to
        int count = 0;
        int next = 0;       // first unclaimed index
        int unfinished = 0; // claimed or unclaimed tasks not yet done
        std::exception_ptr error;
    };
    using BatchPtr = std::shared_ptr<Batch>;

    void submit(const BatchPtr& batch);
    void wait(const BatchPtr& batch);
    // Claims the next index of `batch` (lock held); drops it from the queue once all are claimed.
    int claim(const BatchPtr& batch);
    // Runs task `index` of `batch` with the lock released; the lock is held again on return.
    void runClaimed(std::unique_lock<std::mutex>& lock, const BatchPtr& batch, int index);
    void workerLoop();

    std::mutex mutex_;
    std::condition_variable changed_; // work queued, a task finished, or stopping
    std::deque<BatchPtr> queue_;      // batches with unclaimed tasks, oldest first
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

// One batch at a time on the shared pool, in two steps: start hands the tasks
// to the pool and returns at once, so that the caller can do other work (such
// as decoding the next frame); finish runs the tasks still waiting on the
// calling thread and returns when all are done. Used by one thread at a time.
class TaskBatch {
public:
    explicit TaskBatch(ThreadPool& pool = ThreadPool::shared()) : pool_(pool) {}
    ~TaskBatch();
    TaskBatch(const TaskBatch&) = delete;
    TaskBatch& operator=(const TaskBatch&) = delete;

    void run(int count, const std::function<void(int)>& task)
    {
        start(count, task);
        finish();
    }
    // `task` must live until finish returns.
    void start(int count, const std::function<void(int)>& task);
    // Rethrows the first exception a task threw.
    void finish();
    // Runs callerWork on the calling thread while the started tasks run, then
    // finishes them. When callerWork throws, the tasks (which may use what the
    // caller is about to unwind) are finished before its error goes on.
    void finishAfter(const std::function<void()>& callerWork);

private:
    ThreadPool& pool_;
    ThreadPool::BatchPtr batch_;
};

} // namespace asif
