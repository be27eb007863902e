#pragma once
// The session's credential keys and the plain keys of the credential store,
// and the stored form of the token expiry.
#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "platform/time/date_time.h"

namespace quorvane {

inline constexpr const char* kAuthenticatedUserToken = "AUTHENTICATED_USER_TOKEN";
inline constexpr const char* kAuthenticatedUserRefreshToken = "AUTHENTICATED_USER_REFRESH_TOKEN";
inline constexpr const char* kAuthenticatedUserTokenExpiresAt = "AUTHENTICATED_USER_TOKEN_EXPIRES_AT";
inline constexpr const char* kAuthenticatedUserId = "AUTHENTICATED_USER_ID";

// Plain preferences of the credential store.
inline constexpr const char* kIsJwtToken = "IS_JWT_TOKEN";
inline constexpr const char* kSecureCredentialsInstallMarker = "SECURE_CREDENTIALS_INSTALL_MARKER";
inline constexpr const char* kSecureCredentialsPendingDelete = "SECURE_CREDENTIALS_PENDING_DELETE";

// The four credential keys in the order the store visits them when it opens.
inline constexpr std::array<const char*, 4> kCredentialKeys = {
    kAuthenticatedUserToken, kAuthenticatedUserRefreshToken, kAuthenticatedUserTokenExpiresAt, kAuthenticatedUserId};

bool isCredentialKey(std::string_view key);

// The expiry as stored: UTC with "Z", so a change of zone or daylight-saving
// time cannot move it.
std::string tokenExpiryText(const platform::DateTime& expiry);
// Reads the stored expiry; text without a zone (the form older versions
// wrote) is local time. None when unreadable.
std::optional<platform::DateTime> parseTokenExpiry(std::string_view text);

}  // namespace quorvane
