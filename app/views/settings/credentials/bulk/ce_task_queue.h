#pragma once
// A first-in-first-out queue of asynchronous tasks, at most `limit` of them
// running at once: the CE capture's backend sequences (reads and saves)
// share one, so no more than three are in flight.
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <type_traits>

#include "platform/async/future.h"

namespace quorvane {

class CeTaskQueue {
public:
    explicit CeTaskQueue(std::size_t limit = 3) : state_(std::make_shared<State>(limit)) {}

    // The task's outcome, once it has had its turn and finished.
    template <class T>
    platform::Future<T> add(std::function<platform::Future<T>()> task) {
        platform::Promise<T> promise;
        state_->waiting.push_back([task = std::move(task), promise]() mutable {
            platform::Promise<void> finished;
            platform::Future<T> started;
            try {
                started = task();
            } catch (...) {
                started = platform::Future<T>::failed(std::current_exception());
            }
            started.onResult([promise, finished](auto* value, std::exception_ptr error) mutable {
                if (error) promise.setError(error);
                else if constexpr (std::is_void_v<T>) promise.setValue();
                else promise.setValue(*value);
                finished.setValue();
            });
            return finished.future();
        });
        pump(state_);
        return promise.future();
    }

    std::size_t running() const { return state_->running; }
    std::size_t waiting() const { return state_->waiting.size(); }

private:
    struct State {
        explicit State(std::size_t l) : limit(l) {}
        std::size_t limit;
        std::size_t running = 0;
        std::deque<std::function<platform::Future<void>()>> waiting;
    };
    static void pump(const std::shared_ptr<State>& state);

    std::shared_ptr<State> state_;
};

}  // namespace quorvane
