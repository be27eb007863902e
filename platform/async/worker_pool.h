#pragma once
// Worker threads for heavy work. A job is taken by value, runs on a worker
// that shares nothing with the UI, and its result is posted back to the loop.
// Threads start when jobs come (up to the pool's size), not before: a pool
// that is never used costs no thread, stack or malloc arena.
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <type_traits>
#include <vector>

#include "platform/async/future.h"

namespace platform {

class WorkerPool {
public:
    explicit WorkerPool(unsigned threads = 0);
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // Runs `job()` on a worker; the future completes on the calling loop.
    template <class F>
    auto run(F job) -> Future<std::invoke_result_t<F&>> {
        using R = std::invoke_result_t<F&>;
        EventLoop& loop = EventLoop::current();
        Promise<R> promise(loop);
        loop.beginExternalWork();
        // Through the link: a loop destroyed while the job runs is not touched.
        enqueue([job = std::move(job), promise, link = loop.threadLink()]() mutable {
            std::optional<detail::Stored<R>> value;
            std::exception_ptr error;
            try {
                if constexpr (std::is_void_v<R>) {
                    job();
                    value.emplace();
                } else {
                    value.emplace(job());
                }
            } catch (...) {
                error = std::current_exception();
            }
            link->post([promise, value = std::move(value), error]() mutable {
                (void)value;  // read below only when R is not void
                if (error)
                    promise.setError(error);
                else if constexpr (std::is_void_v<R>)
                    promise.setValue();
                else
                    promise.setValue(std::move(*value));
            });
            link->endWork();
        });
        return promise.future();
    }

    // The most threads it runs.
    unsigned size() const { return wanted_; }
    // The threads started so far.
    unsigned started() const;

private:
    void enqueue(std::function<void()> job);
    void workerMain();

    unsigned wanted_ = 0;
    unsigned idle_ = 0;
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> jobs_;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
};

}  // namespace platform
