#pragma once

namespace quorvane {

// Why the last token refresh failed.
enum class TokenRefreshFailure {
    // No refresh token, a malformed answer, an unexpected status or error.
    transient,
    // 429, a status of 500 or more, or a failure of the HTTP client itself:
    // the session stays.
    unavailable,
    // The refresh token was refused, rotated away, or the stored credentials
    // now belong to another account: the session is over.
    refreshTokenRejected,
};

const char* toString(TokenRefreshFailure failure);

}  // namespace quorvane
