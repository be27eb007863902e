#pragma once
// Classified authentication failures: which operation failed (kind) and why
// (reason), each with the snake_case wire name used in tags and keys.
// Header-only, so error reporting can recognise the signal without linking
// the session code.
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quorvane {

enum class AuthFailureKind { login, socialLogin, tokenRefresh, logoutRevoke };

enum class AuthFailureReason {
    timeout,
    badCertificate,
    network,
    serverError,
    unexpected401,
    unexpectedStatus,
    malformedResponse,
    rejectedAfterRefresh,
    unknown,
};

constexpr const char* wireName(AuthFailureKind kind) {
    switch (kind) {
        case AuthFailureKind::login: return "login";
        case AuthFailureKind::socialLogin: return "social_login";
        case AuthFailureKind::tokenRefresh: return "token_refresh";
        case AuthFailureKind::logoutRevoke: return "logout_revoke";
    }
    return "unknown";
}

constexpr const char* wireName(AuthFailureReason reason) {
    switch (reason) {
        case AuthFailureReason::timeout: return "timeout";
        case AuthFailureReason::badCertificate: return "bad_certificate";
        case AuthFailureReason::network: return "network";
        case AuthFailureReason::serverError: return "server_error";
        case AuthFailureReason::unexpected401: return "unexpected_401";
        case AuthFailureReason::unexpectedStatus: return "unexpected_status";
        case AuthFailureReason::malformedResponse: return "malformed_response";
        case AuthFailureReason::rejectedAfterRefresh: return "rejected_after_refresh";
        case AuthFailureReason::unknown: return "unknown";
    }
    return "unknown";
}

class AuthFailureSignal : public std::runtime_error {
public:
    AuthFailureSignal(AuthFailureKind kind, AuthFailureReason reason, std::optional<int> status = std::nullopt)
        : AuthFailureSignal(wireName(kind), wireName(reason), status) {}
    // By wire names, as they travel in reports.
    AuthFailureSignal(std::string kindName, std::string reasonName, std::optional<int> status = std::nullopt)
        : std::runtime_error(textOf(kindName, reasonName, status)),
          kind_(std::move(kindName)),
          reason_(std::move(reasonName)),
          status_(status) {}

    const std::string& kindName() const { return kind_; }
    const std::string& reasonName() const { return reason_; }
    const std::optional<int>& status() const { return status_; }

    // "AuthFailure(" kind "): " reason, then " (status: " N ")" when known.
    static std::string textOf(const std::string& kind, const std::string& reason, const std::optional<int>& status) {
        std::string s = "AuthFailure(" + kind + "): " + reason;
        if (status) s += " (status: " + std::to_string(*status) + ")";
        return s;
    }

private:
    std::string kind_;
    std::string reason_;
    std::optional<int> status_;
};

}  // namespace quorvane
