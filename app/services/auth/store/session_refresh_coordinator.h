#pragma once
// One token refresh at a time for the whole process: callers that arrive
// while one is in flight share its result.
#include <functional>
#include <memory>
#include <optional>

#include "platform/async/future.h"

namespace quorvane {

class TokenRefreshService;

class SessionRefreshCoordinator {
public:
    // Runs `action` on a later turn of the loop, unless a run is in flight:
    // then answers that run's result and drops `action`. A failed action
    // answers false.
    platform::Future<bool> run(std::function<platform::Future<bool>()> action);
    bool inFlight() const { return pending_.has_value(); }
    // Forgets the run in flight (tests whose loop ends before it does).
    void reset() { pending_.reset(); }

private:
    std::optional<platform::Future<bool>> pending_;
};

// The process's coordinator.
SessionRefreshCoordinator& sessionRefreshCoordinator();

// Up to three coordinated refreshes while the backend is unavailable, waiting
// the answer's Retry-After or 250 ms and then 500 ms between them. True when
// a new access token was stored.
platform::Future<bool> refreshThroughOutage(std::shared_ptr<TokenRefreshService> service);

}  // namespace quorvane
