#include "app/views/auth/password/email_password_reset.h"

#include <nlohmann/json.hpp>

#include "app/api/endpoints.h"
#include "app/config/auth/auth_error_copy.h"
#include "app/core/errors/user_message.h"
#include "app/services/error_reporting/sentry_service.h"
#include "app/utils/unicode_text.h"
#include "platform/async/best_effort.h"
#include "platform/http/vexo.h"
#include "platform/sentry/stack_trace.h"

namespace quorvane {

using nlohmann::ordered_json;

namespace {

// The trimmed "error", else "message", of a JSON object body, taken only
// when it reads as a sentence: a machine code ("expired_link") is not for
// the member.
std::optional<std::string> serverMessage(const ordered_json& body) {
    if (!body.is_object()) return std::nullopt;
    for (const char* key : {"error", "message"}) {
        auto it = body.find(key);
        if (it == body.end() || !it->is_string()) continue;
        std::string text = text::trim(it->get<std::string>());
        if (text.find(' ') != std::string::npos && !looksTechnical(text)) return text;
    }
    return std::nullopt;
}

PasswordResetOutcome failedWith(std::string message, bool expired = false) {
    return PasswordResetOutcome{false, expired, std::move(message)};
}

PasswordResetOutcome outcomeOfStatus(std::optional<int> status, const ordered_json& body) {
    if (!status) return failedWith(AuthErrorCopy::resetPassword(std::nullopt, body));
    const int s = *status;
    if (s == 400) return failedWith(AuthErrorCopy::resetPassword(400, body));
    if (s == 403) return failedWith(serverMessage(body).value_or(kResetLinkExpiredMessage), true);
    if (s == 404) return failedWith("Reset link not found. It may have already been used or expired.");
    if (s == 429 || s >= 500) return failedWith(AuthErrorCopy::resetPassword(s, body));
    return failedWith("Failed to reset password. Please try again or request a new reset link.");
}

ordered_json bodyOf(const platform::Response& response) {
    if (const ordered_json* json = response.data.json()) return *json;
    return ordered_json();
}

}  // namespace

platform::Future<PasswordResetOutcome> resetPasswordWithLink(std::shared_ptr<platform::Vexo> publicSso,
                                                            std::string correspondenceId, std::string password) {
    std::exception_ptr unexpected;
    try {
        ordered_json body = {{"password", password}};
        std::string path = "/client/public/auth/reset/" + Endpoints::seg(correspondenceId);
        platform::Future<platform::Response> sent = publicSso->patch(path, body);
        platform::Response response = co_await std::move(sent);
        // Any 2xx: the server changed the password.
        if (response.statusCode >= 200 && response.statusCode <= 299) co_return PasswordResetOutcome{true, false, {}};
        co_return outcomeOfStatus(response.statusCode, bodyOf(response));
    } catch (const platform::VexoException& error) {
        const std::exception_ptr failure = std::current_exception();
        platform::bestEffort("password reset failure report", [&] {
            SentryService::instance().captureTransportFailure(failure, "_resetPassword()", "EmailPasswordResetPage",
                                                              platform::sentry::captureStackTrace());
        });
        std::optional<int> status;
        ordered_json body;
        if (error.response) {
            status = error.response->statusCode;
            body = bodyOf(*error.response);
        }
        co_return outcomeOfStatus(status, body);
    } catch (...) {
        unexpected = std::current_exception();
    }
    platform::bestEffort("password reset failure report",
                         [&] { SentryService::instance().captureException(unexpected); });
    co_return failedWith("An unexpected error occurred. Please try again.");
}

}  // namespace quorvane
