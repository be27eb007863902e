#pragma once
// The bearer token and its renewal for the gRPC calls and streams, without
// a direct dependency on the session code.
#include <functional>
#include <optional>
#include <string>

#include "platform/async/future.h"
#include "platform/state/provider_types.h"

namespace quorvane {

struct RealtimeAuth {
    // The current bearer token, or none (also while the displaced-session latch is set).
    std::function<std::optional<std::string>()> token;
    // True when a new access token was obtained and stored.
    std::function<platform::Future<bool>()> refresh;
    // True when the last refresh failed because the backend was unreachable.
    std::function<bool()> refreshUnavailable;
};

// What realtimeAuth is made from: the bearer read on the preferences taken
// once, and the token refresh service read at each call.
struct RealtimeAuthSources {
    std::function<std::optional<std::string>()> currentBearer;
    struct Refresher {
        std::function<platform::Future<bool>()> refreshThroughOutage;
        std::function<bool()> lastFailureUnavailable;
    };
    std::function<Refresher()> tokenRefreshService;
};

RealtimeAuth realtimeAuth(RealtimeAuthSources sources);

// The process's RealtimeAuth over the REST session hooks, kept for the life
// of the container.
extern const platform::Provider<RealtimeAuth> realtimeAuthProvider;

}  // namespace quorvane
