/*
 * Hands one task at a time to a waiting thread through task_, guarded by mutex_ and signalled by
 * wake_.
 */
#include "platform/widgetd/RoundThread.h"

#include <system_error>
#include <utility>

namespace widgetd {

void RoundThread::stop() {
    {
        std::lock_guard lock(mutex_);
        ending_ = true;
    }
    wake_.notify_one();
    if (thread_.joinable()) {
        thread_.join();
    }
    // Cleared after the join so that a later run can start a new thread.
    ending_ = false;
}

void RoundThread::run(std::function<void()> task) {
    if (!thread_.joinable()) {
        try {
            thread_ = std::thread(&RoundThread::loop, this);
        } catch (const std::system_error&) {
            task();
            return;
        }
    }
    {
        std::lock_guard lock(mutex_);
        task_ = std::move(task);
    }
    wake_.notify_one();
}

void RoundThread::loop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        wake_.wait(lock, [this] { return ending_ || task_; });
        // Looked at before ending_, so a task given before stop still runs.
        if (task_) {
            auto task = std::move(*task_);
            task_.reset();
            lock.unlock();
            task();
            lock.lock();
        } else {
            return;
        }
    }
}

}  // namespace widgetd
