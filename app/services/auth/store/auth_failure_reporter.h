#pragma once
// Reports authentication failures as classified signals: expected refusals
// (a wrong password, a refused refresh token) are not reported, and each
// kind and reason pair at most once every 5 minutes for the process.
#include <nlohmann/json_fwd.hpp>

#include <functional>
#include <map>
#include <optional>
#include <string>

#include "app/services/auth/store/auth_failure_signal.h"
#include "platform/async/event_loop.h"
#include "platform/sentry/event.h"

namespace platform {
class VexoException;
}

namespace quorvane {

class AuthFailureReporter {
public:
    using StackTrace = platform::sentry::StackTrace;
    // Where a signal goes; by default the error-reporting service.
    using Sink = std::function<void(const AuthFailureSignal&, std::optional<StackTrace>)>;

    static constexpr platform::Duration kThrottle = std::chrono::minutes(5);

    // The process's reporter.
    static AuthFailureReporter& instance();

    // Never fails.
    void report(AuthFailureKind kind, AuthFailureReason reason, std::optional<int> status = std::nullopt,
                std::optional<StackTrace> stackTrace = std::nullopt);
    // `body` may be null (no decoded body).
    void reportStatus(AuthFailureKind kind, std::optional<int> status, const nlohmann::ordered_json* body);
    void reportVexo(AuthFailureKind kind, const platform::VexoException& error);

    static std::optional<AuthFailureReason> classifyStatus(AuthFailureKind kind, const nlohmann::ordered_json* body,
                                                           std::optional<int> status);
    static std::optional<AuthFailureReason> classifyVexo(AuthFailureKind kind, const platform::VexoException& error);

    // Tests: a sink of their own, and a fresh throttle.
    void setSink(Sink sink);
    void resetThrottle();

private:
    AuthFailureReporter();
    Sink sink_;
    // "kind:reason" to the monotonic time of its last report.
    std::map<std::string, platform::MonoTime> last_;
};

}  // namespace quorvane
