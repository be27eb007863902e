#include "app/views/settings/credentials/bulk/ce_task_queue.h"

namespace quorvane {

void CeTaskQueue::pump(const std::shared_ptr<State>& state) {
    while (state->running < state->limit && !state->waiting.empty()) {
        auto start = std::move(state->waiting.front());
        state->waiting.pop_front();
        ++state->running;
        platform::Future<void> finished = start();
        finished.onResult([state](const auto*, std::exception_ptr) {
            --state->running;
            pump(state);
        });
    }
}

}  // namespace quorvane
