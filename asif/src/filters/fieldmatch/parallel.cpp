/*
 * Runs numbered tasks on the calling thread and one helper thread. start() records the task under
 * the mutex, creates the helper on first use and wakes it through wake_. Both threads then take
 * indices from next_ in work(). finish() takes part in the work itself, then waits on done_ until
 * the helper has left work() and pending_ is zero. The destructor sets stop_ and joins the helper.
 */
#include "filters/fieldmatch/parallel.h"

#include <utility>

namespace asif {

WorkerPair::~WorkerPair()
{
    // A pool that never started a task has no thread to stop.
    if (!helper_.joinable()) return;
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    wake_.notify_one();
    helper_.join();
}

void WorkerPair::start(int count, const std::function<void(int)>& task)
{
    // A count of zero leaves task_ null, so finish() returns at once.
    if (count <= 0) return;
    {
        std::lock_guard lock(mutex_);
        task_ = &task;
        count_ = count;
        next_ = 0;
        pending_ = 0;
        error_ = nullptr;
        // This is set before the helper wakes, so finish() waits for the helper even if the helper
        // has not yet claimed an index.
        helperBusy_ = true;
        if (!helper_.joinable()) helper_ = std::thread([this] { helperLoop(); });
    }
    wake_.notify_one();
}

void WorkerPair::finish()
{
    {
        std::lock_guard lock(mutex_);
        if (!task_) return;
    }
    work();
    std::unique_lock lock(mutex_);
    done_.wait(lock, [this] { return !helperBusy_ && pending_ == 0; });
    task_ = nullptr;
    if (error_) std::rethrow_exception(std::exchange(error_, nullptr));
}

void WorkerPair::work()
{
    for (;;) {
        int index;
        {
            std::lock_guard lock(mutex_);
            if (!task_ || next_ >= count_) return;
            index = next_++;
            ++pending_;
        }
        std::exception_ptr error;
        try {
            (*task_)(index);
        } catch (...) {
            error = std::current_exception();
        }
        std::lock_guard lock(mutex_);
        --pending_;
        // Only the first exception is kept. The other tasks still run, so every index is claimed
        // before finish() rethrows.
        if (error && !error_) error_ = error;
    }
}

void WorkerPair::helperLoop()
{
    std::unique_lock lock(mutex_);
    for (;;) {
        // The wait also requires task_, so after finish() clears it the helper goes back to sleep
        // instead of calling work() again.
        wake_.wait(lock, [this] { return stop_ || (helperBusy_ && task_); });
        if (stop_) return;
        lock.unlock();
        work();
        lock.lock();
        helperBusy_ = false;
        done_.notify_one();
    }
}

} // namespace asif
