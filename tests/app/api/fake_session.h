#pragma once
// A stand-in for the session and diagnostics services behind the REST hooks.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/api/rest_session_hooks.h"
#include "platform/async/combinators.h"

namespace testing_api {

struct ApiErrorRecord {
    std::string path;
    std::string method;
    std::vector<std::string> keys;
    int status;
};

struct FakeSession {
    std::optional<std::string> bearer;
    bool latched = false;
    std::optional<std::string> appVersion;
    std::uint64_t generation = 1;

    // What the next refresh does.
    bool refreshSucceeds = true;
    std::optional<std::string> bearerAfterRefresh = std::string("fresh-token");
    bool refreshUnavailable = false;
    platform::Duration refreshTakes{0};
    int refreshes = 0;
    int cleared = 0;
    std::vector<std::pair<quorvane::RestSessionHooks::AuthFailure, int>> reported;
    std::vector<ApiErrorRecord> apiErrors;

    std::shared_ptr<const quorvane::RestSessionHooks> hooks() {
        auto h = std::make_shared<quorvane::RestSessionHooks>();
        h->currentBearer = [this]() -> std::optional<std::string> {
            if (latched) return std::nullopt;
            return bearer;
        };
        h->displacedSessionLatched = [this] { return latched; };
        h->refreshThroughOutage = [this]() -> platform::Future<bool> {
            ++refreshes;
            auto after = [this] {
                if (refreshSucceeds) bearer = bearerAfterRefresh;
                return refreshSucceeds;
            };
            if (refreshTakes > platform::Duration(0))
                return platform::delay(refreshTakes).then(after);
            return platform::makeReadyFuture(after());
        };
        h->lastRefreshFailureUnavailable = [this] { return !refreshSucceeds && refreshUnavailable; };
        h->clearExpiredSession = [this] {
            ++cleared;
            bearer.reset();
        };
        h->sessionGeneration = [this] { return generation; };
        h->reportTokenRefreshFailure = [this](quorvane::RestSessionHooks::AuthFailure r, int status) {
            reported.emplace_back(r, status);
        };
        h->recordApiError = [this](const std::string& path, const std::string& method,
                                   const std::vector<std::string>& keys, int status) {
            apiErrors.push_back(ApiErrorRecord{path, method, keys, status});
        };
        h->appVersion = [this] { return appVersion; };
        return h;
    }
};

}  // namespace testing_api
