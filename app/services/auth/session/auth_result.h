#pragma once
// The outcome of a successful sign-in.
#include <string>

#include "platform/time/date_time.h"

namespace quorvane {

struct OAuth2TokenResponse;

struct AuthResult {
    // The `sub` claim of the access token.
    std::string authenticatedUserId;
    std::string authenticatedUserToken;
    platform::DateTime authenticatedUserTokenExpiresAt;
    std::string authenticatedUserRefreshToken;

    // The tokens of the answer, the expiry `now` plus "expires_in" (the
    // token's own `exp` is not used here).
    static AuthResult fromJwt(const OAuth2TokenResponse& response, std::string memberId, const platform::DateTime& now);

    bool operator==(const AuthResult&) const = default;
};

}  // namespace quorvane
