#include "app/config/auth/auth_error_copy.h"

#include <nlohmann/json.hpp>

#include "app/utils/unicode_text.h"
#include "platform/http/vexo_exception.h"

namespace quorvane {

using nlohmann::ordered_json;

namespace {

constexpr std::size_t kPolicySentenceLimit = 200;

bool contains(const std::string& s, const char* word) { return s.find(word) != std::string::npos; }

bool mentionsPassword(const std::string& s) { return contains(text::toLower(s), "password"); }

std::string normalizedCode(const std::optional<std::string>& code) {
    return code ? text::toLower(text::trim(*code)) : std::string();
}

}  // namespace

std::string AuthErrorCopy::signIn(const std::optional<std::string>& errorCode, std::optional<int> status,
                                  bool transportFailure) {
    const std::string code = normalizedCode(errorCode);
    if (code == "password_reset_required") return kPasswordResetRequired;
    if (code == "social_only") return kSocialOnly;
    if (status == 429) return kTooManyAttempts;
    if (code == "rate_limited") return kTooManyAttempts;
    if (status && *status >= 500) return kServerTrouble;
    if (code == "temporarily_unavailable" || code == "server_error") return kServerTrouble;
    if (transportFailure && !status) return kServerTrouble;
    return kSignInDefault;
}

SignInFailure AuthErrorCopy::signInFailureFromVexo(const platform::VexoException& error) {
    std::optional<int> status;
    std::optional<std::string> code;
    if (error.response) {
        status = error.response->statusCode;
        code = errorCodeFrom(error.response->data);
    }
    using platform::VexoExceptionType;
    const bool transport = error.type != VexoExceptionType::badResponse && error.type != VexoExceptionType::cancel;
    return SignInFailure(signIn(code, status, transport), status.value_or(0), code);
}

std::optional<std::string> AuthErrorCopy::errorCodeFrom(const ordered_json& body) {
    const ordered_json* object = &body;
    ordered_json decoded;
    if (body.is_string()) {
        std::string trimmed = text::trim(body.get_ref<const std::string&>());
        if (trimmed.empty() || trimmed.front() != '{') return std::nullopt;
        decoded = ordered_json::parse(trimmed, nullptr, /*allow_exceptions=*/false);
        if (decoded.is_discarded()) return std::nullopt;
        object = &decoded;
    }
    if (!object->is_object()) return std::nullopt;
    auto it = object->find("error");
    if (it == object->end() || !it->is_string()) return std::nullopt;
    std::string code = text::trim(it->get_ref<const std::string&>());
    if (code.empty()) return std::nullopt;
    return code;
}

std::optional<std::string> AuthErrorCopy::errorCodeFrom(const platform::ResponseData& body) {
    return errorCodeFrom(bodyValue(body));
}

ordered_json AuthErrorCopy::bodyValue(const platform::ResponseData& body) {
    if (const ordered_json* json = body.json()) return *json;
    if (const std::string* text = body.text()) return *text;
    return nullptr;
}

std::optional<std::string> AuthErrorCopy::_passwordPolicyMessage(const ordered_json& body) {
    std::string candidate;
    if (body.is_string()) {
        candidate = body.get<std::string>();
    } else if (body.is_object()) {
        bool found = false;
        for (const char* key : {"message", "error_description", "error"}) {
            auto it = body.find(key);
            if (it != body.end() && it->is_string() && mentionsPassword(it->get_ref<const std::string&>())) {
                candidate = it->get<std::string>();
                found = true;
                break;
            }
        }
        if (!found) return std::nullopt;
    } else {
        return std::nullopt;
    }
    std::string sentence = text::trim(candidate);
    if (sentence.empty() || text::utf16Length(sentence) > kPolicySentenceLimit) return std::nullopt;
    if (!mentionsPassword(sentence) || !contains(sentence, " ")) return std::nullopt;
    return sentence;
}

std::string AuthErrorCopy::resetPassword(std::optional<int> status, const ordered_json& body) {
    if (status == 429) return kTooManyAttempts;
    if (!status || *status >= 500) return kServerTrouble;
    if (auto sentence = _passwordPolicyMessage(body)) return *sentence;
    return kResetDefault;
}

std::string AuthErrorCopy::registration(const std::optional<std::string>& serverText, std::optional<int> status) {
    const std::string s = normalizedCode(serverText);
    auto is = [&s](std::initializer_list<const char*> words) {
        for (const char* w : words)
            if (s == w) return true;
        return false;
    };
    auto has = [&s](std::initializer_list<const char*> words) {
        for (const char* w : words)
            if (contains(s, w)) return true;
        return false;
    };
    if (status == 429 || is({"rate_limited"})) return kTooManyAttempts;
    if (is({"account_exists", "email_taken"}) || (contains(s, "already exists") && contains(s, "account")))
        return "You already have a Quorvane account with this email. Sign in instead.";
    if (is({"terms_not_accepted"})) return "Accept the Terms of Service and Privacy Policy to create your account.";
    if (is({"social_email_mismatch"}) || has({"email does not match"}))
        return "This invite was sent to a different email. Use the email address the invite was sent to.";
    if (is({"social_signin_disabled"}))
        return "Google and Apple sign-in are not available right now. Create a password instead.";
    if (is({"social_link_expired"}))
        return "Your Google or Apple sign-in timed out. Continue with Google or Apple again, or create a password.";
    if (is({"domain_not_allowed"}) || has({"approved institution email", "email domain"}))
        return "This email domain is not allowed for this invite. Use your school or practice email.";
    if (is({"email is required"})) return "Enter your email address.";
    if (contains(s, "npi") && contains(s, "already"))
        return "That NPI is already linked to another Quorvane account. Check the number or leave it blank.";
    if (status == 410 || is({"invite_expired", "invite_invalid"}) ||
        has({"invite has expired", "invite not found", "invalid invite", "already been accepted", "has been declined"}))
        return "This invite is no longer valid. Ask the person who invited you to send a new one.";
    if (is({"weak_password"})) return "Choose a stronger password that meets the password requirements.";
    if (serverText) {
        if (auto sentence = _passwordPolicyMessage(ordered_json(text::trim(*serverText)))) return *sentence;
    }
    if (status && *status >= 400 && *status <= 499)
        return "We couldn't create your account with these details. Check your entries and try again.";
    return kServerTrouble;
}

}  // namespace quorvane
