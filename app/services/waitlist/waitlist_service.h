#pragma once
// The applicant's side of the waiting list, on an HTTP client of its own
// (no session, no retries): whether an e-mail address may still apply, and
// activating an approved application with its e-mailed token.
#include <nlohmann/json_fwd.hpp>

#include <memory>
#include <optional>
#include <string>

#include "platform/async/future.h"

namespace platform {
class Vexo;
}

namespace quorvane {

// The answer to an activation.
struct WaitlistApplicationResponse {
    bool success = false;
    std::optional<std::string> message;
    std::optional<std::string> userId;  // none when missing or empty
    std::optional<std::string> email;   // trimmed; none when blank
    static WaitlistApplicationResponse fromJson(const nlohmann::ordered_json& json);
};

class WaitlistService {
public:
    // The client on `apiBaseUrl`: JSON, 10-second connect and receive limits.
    explicit WaitlistService(std::string apiBaseUrl);

    // True when the address may be used to apply, and also when the outcome
    // cannot be told (the applicant is never blocked by a failed check);
    // false when it is taken. The address is trimmed once. Never fails.
    platform::Future<bool> checkEmailAvailability(std::string email);

    // POST "/api/waitlist/activate". A 400 or 404 answers an unsuccessful
    // response carrying the server's sentence or a fixed text; other
    // failures throw. The password is never logged.
    platform::Future<WaitlistApplicationResponse> activateAccount(std::string token, std::string password);
    // POST "/public/waitlist/resend-activation" with the trimmed address:
    // true only for a 2xx answer; false for any other answer or none.
    platform::Future<bool> requestActivationResend(std::string email);

    // The body's trimmed "error" when it reads as a sentence, else `fallback`.
    static std::string activationErrorMessage(const nlohmann::ordered_json& body, const std::string& fallback);
    static bool isInvalidActivationLinkMessage(const std::optional<std::string>& message);

    static constexpr const char* kActivation400 =
        "We couldn't activate your account with those details. Check your email and password and try again.";
    static constexpr const char* kActivation404 =
        "We couldn't find an approved application for that email. Use the email you applied with.";

    // Asked after a 404 from the main check.
    static constexpr const char* kCheckEmailFallbackPath = "/public/waitlist/check-email";

private:
    std::shared_ptr<platform::Vexo> client_;
};

}  // namespace quorvane
