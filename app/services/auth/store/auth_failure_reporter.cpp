#include "app/services/auth/store/auth_failure_reporter.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <vector>

#include "app/services/error_reporting/sentry_service.h"
#include "platform/async/best_effort.h"
#include "platform/http/vexo_exception.h"

namespace quorvane {

using Json = nlohmann::ordered_json;

namespace {

struct ExpectedRefusal {
    AuthFailureKind kind;
    int status;
    // Empty: every answer with this status is expected.
    std::vector<std::string> codes;
};

const std::vector<ExpectedRefusal>& expectedRefusals() {
    static const std::vector<ExpectedRefusal> table = {
        {AuthFailureKind::login, 401, {"invalid_grant", "password_reset_required"}},
        {AuthFailureKind::login, 429, {}},
        {AuthFailureKind::socialLogin, 401, {"invalid_token"}},
        {AuthFailureKind::socialLogin, 409, {}},
        {AuthFailureKind::socialLogin, 429, {}},
        {AuthFailureKind::tokenRefresh, 400, {"invalid_grant"}},
        {AuthFailureKind::tokenRefresh, 401, {"invalid_grant"}},
        {AuthFailureKind::logoutRevoke, 401, {}},
    };
    return table;
}

std::optional<std::string> bodyErrorCode(const Json* body) {
    if (!body || !body->is_object()) return std::nullopt;
    auto it = body->find("error");
    if (it == body->end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

std::optional<AuthFailureReason> connectionFailure(AuthFailureKind kind) {
    if (kind == AuthFailureKind::logoutRevoke) return AuthFailureReason::network;
    return std::nullopt;
}

}  // namespace

AuthFailureReporter::AuthFailureReporter()
    : sink_([](const AuthFailureSignal& signal, std::optional<StackTrace> trace) {
          SentryService::instance().captureAuthFailure(signal, std::move(trace));
      }) {}

AuthFailureReporter& AuthFailureReporter::instance() {
    static AuthFailureReporter reporter;
    return reporter;
}

void AuthFailureReporter::setSink(Sink sink) { sink_ = std::move(sink); }
void AuthFailureReporter::resetThrottle() { last_.clear(); }

void AuthFailureReporter::report(AuthFailureKind kind, AuthFailureReason reason, std::optional<int> status,
                                 std::optional<StackTrace> stackTrace) {
    platform::bestEffort("auth failure signal", [&] {
        const std::string key = std::string(wireName(kind)) + ":" + wireName(reason);
        // Monotonic: a change of the system clock neither repeats nor mutes a report.
        const platform::MonoTime now = platform::EventLoop::current().now();
        auto it = last_.find(key);
        if (it != last_.end() && now - it->second < kThrottle) return;
        last_[key] = now;
        if (sink_) sink_(AuthFailureSignal(kind, reason, status), std::move(stackTrace));
    });
}

void AuthFailureReporter::reportStatus(AuthFailureKind kind, std::optional<int> status, const Json* body) {
    if (auto reason = classifyStatus(kind, body, status)) report(kind, *reason, status);
}

void AuthFailureReporter::reportVexo(AuthFailureKind kind, const platform::VexoException& error) {
    auto reason = classifyVexo(kind, error);
    if (!reason) return;
    std::optional<int> status;
    if (error.response) status = error.response->statusCode;
    report(kind, *reason, status);
}

std::optional<AuthFailureReason> AuthFailureReporter::classifyStatus(AuthFailureKind kind, const Json* body,
                                                                     std::optional<int> status) {
    if (!status) return AuthFailureReason::unknown;
    const int s = *status;
    if (s >= 200 && s <= 299) return AuthFailureReason::malformedResponse;
    const auto code = bodyErrorCode(body);
    for (const auto& rule : expectedRefusals()) {
        if (rule.kind != kind || rule.status != s) continue;
        if (rule.codes.empty()) return std::nullopt;
        if (code && std::find(rule.codes.begin(), rule.codes.end(), *code) != rule.codes.end()) return std::nullopt;
    }
    if (s >= 500) return AuthFailureReason::serverError;
    if (s == 401) return AuthFailureReason::unexpected401;
    return AuthFailureReason::unexpectedStatus;
}

std::optional<AuthFailureReason> AuthFailureReporter::classifyVexo(AuthFailureKind kind,
                                                                   const platform::VexoException& error) {
    using T = platform::VexoExceptionType;
    switch (error.type) {
        case T::connectionTimeout:
        case T::sendTimeout:
        case T::receiveTimeout:
            return AuthFailureReason::timeout;
        case T::badCertificate:
            return AuthFailureReason::badCertificate;
        case T::badResponse:
            if (!error.response) return AuthFailureReason::unknown;
            return classifyStatus(kind, error.response->data.json(), error.response->statusCode);
        case T::cancel:
            return std::nullopt;
        case T::connectionError:
            return connectionFailure(kind);
        case T::unknown:
        case T::bodyTooLarge:
            break;
    }
    if (error.error && SentryService::isTransportError(error.error)) return connectionFailure(kind);
    return AuthFailureReason::unknown;
}

}  // namespace quorvane
