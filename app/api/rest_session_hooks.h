#pragma once
// What the REST clients need from the session and diagnostics services.
// The container fills these in; a missing function counts as "nothing":
// no bearer, no refresh, nothing recorded.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/cancel_token.h"
#include "platform/async/future.h"
#include "platform/http/interceptor.h"

namespace quorvane {

struct RestSessionHooks {
    // Why the token refresh is reported as failed.
    enum class AuthFailure { rejectedAfterRefresh, malformedResponse };

    // The stored access token; none while absent or while the
    // displaced-session latch is set.
    std::function<std::optional<std::string>()> currentBearer;
    std::function<bool()> displacedSessionLatched;
    // One refresh through the process-wide single flight; true when a new
    // access token was stored. Never fails.
    std::function<platform::Future<bool>()> refreshThroughOutage;
    // True when the last refresh failed because the backend was unreachable.
    std::function<bool()> lastRefreshFailureUnavailable;
    // Ends the session with the default message and route stash.
    std::function<void()> clearExpiredSession;
    // Changes at every sign-in and sign-out.
    std::function<std::uint64_t()> sessionGeneration;
    // The current generation's token, cancelled when it ends (gRPC calls carry it).
    std::function<platform::CancelToken()> sessionCancelToken;
    // Reports a failed token refresh (kind token refresh) with the status.
    std::function<void(AuthFailure reason, int statusCode)> reportTokenRefreshFailure;
    // Appends to the ring of recent API errors (status 0: no response).
    std::function<void(const std::string& path, const std::string& method, const std::vector<std::string>& bodyKeys,
                       int status)>
        recordApiError;
    // The application version text once known.
    std::function<std::optional<std::string>()> appVersion;
    // A fresh start-up request counter for each client, when there is one.
    std::function<std::shared_ptr<platform::Interceptor>()> makeStartupApiCounter;
};

}  // namespace quorvane
