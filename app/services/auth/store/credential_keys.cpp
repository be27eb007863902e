#include "app/services/auth/store/credential_keys.h"

namespace quorvane {

bool isCredentialKey(std::string_view key) {
    for (const char* k : kCredentialKeys)
        if (key == k) return true;
    return false;
}

std::string tokenExpiryText(const platform::DateTime& expiry) { return expiry.toUtc().toIso8601(); }

std::optional<platform::DateTime> parseTokenExpiry(std::string_view text) { return platform::DateTime::parse(text); }

}  // namespace quorvane
