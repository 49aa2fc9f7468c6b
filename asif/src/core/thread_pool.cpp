/*
 * Runs batches of indexed tasks on fixed workers that share one mutex, condition variable and
 * queue. The workers and the waiting caller each claim the next index under the lock, run it
 * unlocked, then count it done. wait helps only its own batch, sleeps until it is finished and
 * rethrows its first error; TaskBatch splits this into start and finish.
 */
#include "core/thread_pool.h"

#include <algorithm>
#include <utility>

namespace asif {

ThreadPool::ThreadPool(int workers)
{
    // At least one worker, so posted tasks, which nobody waits for, still run.
    workers = std::max(workers, 1);
    threads_.reserve(size_t(workers));
    for (int i = 0; i < workers; ++i) threads_.emplace_back([this] { workerLoop(); });
}

ThreadPool::~ThreadPool()
{
    {
        std::lock_guard lock(mutex_);
        // Set under the lock so that a worker between its predicate check and its wait cannot miss
        // it; batches still queued are not run after this.
        stopping_ = true;
    }
    changed_.notify_all();
    for (std::thread& t : threads_) t.join();
}

ThreadPool& ThreadPool::shared()
{
    // Never destroyed: filters held by static objects may still use it at exit.
    static ThreadPool* pool = new ThreadPool(int(std::max(2u, std::thread::hardware_concurrency())) - 1);
    return *pool;
}

void ThreadPool::run(int count, const std::function<void(int)>& task)
{
    if (count <= 0) return;
    // A single task runs inline, with no batch and no locking.
    if (count == 1) {
        task(0);
        return;
    }
    auto batch = std::make_shared<Batch>();
    batch->task = &task;
    batch->count = batch->unfinished = count;
    submit(batch);
    wait(batch);
}

void ThreadPool::post(std::function<void()> task)
{
    auto batch = std::make_shared<Batch>();
    batch->owned = [task = std::move(task)](int) { task(); };
    // The batch owns the posted function so task can point at it; the queue's shared_ptr, then the
    // running worker's, keeps the batch alive.
    batch->task = &batch->owned;
    batch->count = batch->unfinished = 1;
    submit(batch);
}

void ThreadPool::submit(const BatchPtr& batch)
{
    {
        std::lock_guard lock(mutex_);
        queue_.push_back(batch);
    }
    changed_.notify_all();
}

void ThreadPool::wait(const BatchPtr& batch)
{
    std::unique_lock lock(mutex_);
    while (batch->unfinished > 0) {
        if (batch->next < batch->count) runClaimed(lock, batch, claim(batch));
        else changed_.wait(lock); // never another caller's work: it could keep us long after ours is done
    }
    // exchange clears the stored error so that it is thrown only once.
    if (batch->error) std::rethrow_exception(std::exchange(batch->error, nullptr));
}

int ThreadPool::claim(const BatchPtr& batch)
{
    int index = batch->next++;
    // Dropped once its last index is claimed rather than when done, so a worker never picks a
    // batch with nothing left to claim.
    if (batch->next == batch->count) {
        auto it = std::find(queue_.begin(), queue_.end(), batch);
        if (it != queue_.end()) queue_.erase(it);
    }
    return index;
}

void ThreadPool::runClaimed(std::unique_lock<std::mutex>& lock, const BatchPtr& batch, int index)
{
    lock.unlock();
    std::exception_ptr error;
    try {
        (*batch->task)(index);
    } catch (...) {
        error = std::current_exception();
    }
    lock.lock();
    // Only the first error is kept; later ones are dropped.
    if (error && !batch->error) batch->error = error;
    if (--batch->unfinished == 0) changed_.notify_all();
}

void ThreadPool::workerLoop()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        changed_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
        if (stopping_) return;
        // The wait predicate has ensured the queue is not empty; the oldest batch goes first.
        BatchPtr batch = queue_.front();
        runClaimed(lock, batch, claim(batch));
    }
}

TaskBatch::~TaskBatch()
{
    if (!batch_) return;
    try {
        finish();
    } catch (...) {
        // The tasks' error was for the caller that never came back for it.
    }
}

void TaskBatch::start(int count, const std::function<void(int)>& task)
{
    // A batch still open is finished first, so only one is ever outstanding.
    if (batch_) finish();
    if (count <= 0) return;
    batch_ = std::make_shared<ThreadPool::Batch>();
    batch_->task = &task;
    batch_->count = batch_->unfinished = count;
    pool_.submit(batch_);
}

void TaskBatch::finish()
{
    if (!batch_) return;
    // batch_ is cleared before waiting, so if wait throws, the destructor does not wait on the
    // same batch again.
    ThreadPool::BatchPtr batch = std::move(batch_);
    pool_.wait(batch);
}

void TaskBatch::finishAfter(const std::function<void()>& callerWork)
{
    try {
        callerWork();
    } catch (...) {
        try {
            finish();
        } catch (...) {
            // The caller's own error is the one to report.
        }
        throw;
    }
    finish();
}

} // namespace asif
