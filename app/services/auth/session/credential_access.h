#pragma once
// The credential keys and the latch-aware reads the session code uses.
#include <optional>
#include <string>

namespace platform {
class Preferences;
}

namespace quorvane {

inline constexpr const char* kTokenKey = "AUTHENTICATED_USER_TOKEN";
inline constexpr const char* kRefreshTokenKey = "AUTHENTICATED_USER_REFRESH_TOKEN";
inline constexpr const char* kUserIdKey = "AUTHENTICATED_USER_ID";
inline constexpr const char* kExpiresAtKey = "AUTHENTICATED_USER_TOKEN_EXPIRES_AT";
inline constexpr const char* kIsJwtTokenKey = "IS_JWT_TOKEN";

// Until the credential store lands: the latch as the session code sees it.
namespace session_credentials {
bool latched();
void setLatch(bool set);
}  // namespace session_credentials

}  // namespace quorvane
