#include "platform/async/worker_pool.h"

namespace platform {

WorkerPool::WorkerPool(unsigned threads) {
    wanted_ = threads == 0 ? std::max(2u, std::thread::hardware_concurrency()) : threads;
    threads_.reserve(wanted_);
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    cv_.notify_all();
    // No job is enqueued any more: the list of threads no longer changes.
    for (auto& t : threads_) t.join();
}

unsigned WorkerPool::started() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<unsigned>(threads_.size());
}

void WorkerPool::enqueue(std::function<void()> job) {
    {
        std::lock_guard<std::mutex> lock(mutex_);
        jobs_.push_back(std::move(job));
        // One more thread while there are more jobs than idle threads.
        if (jobs_.size() > idle_ && threads_.size() < wanted_) threads_.emplace_back([this] { workerMain(); });
    }
    cv_.notify_one();
}

void WorkerPool::workerMain() {
    for (;;) {
        std::function<void()> job;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            ++idle_;
            cv_.wait(lock, [this] { return stopping_ || !jobs_.empty(); });
            --idle_;
            if (jobs_.empty()) return;
            job = std::move(jobs_.front());
            jobs_.pop_front();
        }
        job();
    }
}

}  // namespace platform
