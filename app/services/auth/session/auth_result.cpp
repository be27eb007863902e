#include "app/services/auth/session/auth_result.h"

#include "app/services/auth/store/oauth2_token_response.h"

namespace quorvane {

AuthResult AuthResult::fromJwt(const OAuth2TokenResponse& response, std::string memberId,
                               const platform::DateTime& now) {
    return AuthResult{std::move(memberId), response.accessToken, response.expiresAt(now), response.refreshToken};
}

}  // namespace quorvane
