#include "app/services/auth/store/session_refresh_coordinator.h"

#include "app/services/auth/store/token_refresh_service.h"
#include "app/api/vexo_instance.h"
#include "platform/async/combinators.h"

namespace quorvane {

using platform::Future;

Future<bool> SessionRefreshCoordinator::run(std::function<Future<bool>()> action) {
    if (pending_) return *pending_;
    platform::Promise<bool> result;
    pending_ = result.future();
    // On a later turn: a caller never sees the action run inside its own call.
    platform::EventLoop::current().post([this, action = std::move(action), result]() mutable {
        Future<bool> running;
        try {
            running = action();
        } catch (...) {
            running = Future<bool>::failed(std::current_exception());
        }
        running.onResult([this, result](const bool* value, std::exception_ptr error) mutable {
            pending_.reset();
            result.setValue(!error && value && *value);
        });
    });
    return *pending_;
}

SessionRefreshCoordinator& sessionRefreshCoordinator() {
    static SessionRefreshCoordinator coordinator;
    return coordinator;
}

Future<bool> refreshThroughOutage(std::shared_ptr<TokenRefreshService> service) {
    bool refreshed = false;
    for (int attempt = 0; attempt < 3; ++attempt) {
        Future<bool> running = sessionRefreshCoordinator().run([service] { return service->refresh(); });
        refreshed = co_await running;
        if (refreshed || !service->lastFailureUnavailable() || attempt == 2) break;
        Future<void> waiting = platform::delay(retryDelay(attempt, service->retryAfter()));
        co_await waiting;
    }
    co_return refreshed;
}

}  // namespace quorvane
