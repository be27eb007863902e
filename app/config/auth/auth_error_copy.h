#pragma once
// What the sign-in, reset and invitation screens tell a member when the
// server refuses: fixed copy chosen by status and error code. Server text
// reaches the member only as a sentence about the password.
#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>

#include "app/services/error_reporting/sign_in_failure.h"

namespace platform {
class VexoException;
class ResponseData;
}  // namespace platform

namespace quorvane {

class AuthErrorCopy {
public:
    AuthErrorCopy() = delete;

    static constexpr const char* kPasswordResetRequired = "We emailed you a link to set a new password.";
    static constexpr const char* kSocialOnly = "Try Continue with Google or Apple.";
    static constexpr const char* kTooManyAttempts = "Too many attempts. Wait a minute and try again.";
    static constexpr const char* kServerTrouble = "Something went wrong on our side. Try again in a minute.";
    static constexpr const char* kSignInDefault =
        "We could not sign you in. Check your email and password, then try again.";
    static constexpr const char* kResetDefault =
        "We couldn't set that password. Check that it meets the password requirements and try again. If it keeps "
        "failing, request a new reset link.";

    // The sign-in text for an answer other than success. `status` is none
    // when no answer came.
    static std::string signIn(const std::optional<std::string>& errorCode, std::optional<int> status,
                              bool transportFailure = false);
    // The failure of a sign-in request that the HTTP client reported.
    static SignInFailure signInFailureFromVexo(const platform::VexoException& error);

    // The server's error code in a body: a JSON object's non-blank text
    // "error", trimmed. A text body counts only when it holds a JSON object.
    // A JSON string value stands for a text body.
    static std::optional<std::string> errorCodeFrom(const nlohmann::ordered_json& body);
    static std::optional<std::string> errorCodeFrom(const platform::ResponseData& body);

    // The text for a failed new password from a reset link. A null body is none.
    static std::string resetPassword(std::optional<int> status, const nlohmann::ordered_json& body);
    // The text for a failed account creation from an invitation, given the
    // server's message or code.
    static std::string registration(const std::optional<std::string>& serverText, std::optional<int> status);

    // A body's sentence about the password, when it reads as one.
    static std::optional<std::string> _passwordPolicyMessage(const nlohmann::ordered_json& body);

    // A response body as a JSON value: JSON as is, text as a JSON string,
    // anything else null.
    static nlohmann::ordered_json bodyValue(const platform::ResponseData& body);
};

}  // namespace quorvane
