#pragma once
// Setting a new password through an e-mailed reset link: the PATCH to the
// sign-on service's public reset endpoint and what each answer means for
// the page.
#include <memory>
#include <optional>
#include <string>

#include "platform/async/future.h"

namespace platform {
class Vexo;
}

namespace quorvane {

struct PasswordResetOutcome {
    bool done = false;
    // The link is spent or has run out: the page shows its expired view.
    bool linkExpired = false;
    // For the member; none when done.
    std::optional<std::string> errorMessage;
};

inline constexpr const char* kResetLinkExpiredMessage =
    "This password reset link is invalid or has expired. Please request a new one.";

// PATCH "/client/public/auth/reset/<correspondenceId>" on the public sign-on
// client with the password as given (the caller trims it). Any 2xx answer
// is success. Never fails; the password is never logged.
platform::Future<PasswordResetOutcome> resetPasswordWithLink(std::shared_ptr<platform::Vexo> publicSso,
                                                            std::string correspondenceId, std::string password);

}  // namespace quorvane
