#pragma once
// The sign-on service's token answer.
#include <nlohmann/json_fwd.hpp>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/time/date_time.h"

namespace quorvane {

struct OAuth2TokenResponse {
    std::string accessToken;
    std::string refreshToken;
    std::string tokenType;
    // Seconds; a fractional answer is truncated.
    std::int64_t expiresIn = 0;
    std::optional<std::string> scope;

    // Throws std::invalid_argument when a required field is missing or of
    // the wrong type.
    static OAuth2TokenResponse fromJson(const nlohmann::ordered_json& json);
    // All five keys; "scope" is null when absent.
    nlohmann::ordered_json toJson() const;
    // `now` (local) plus expiresIn.
    platform::DateTime expiresAt(const platform::DateTime& now) const;

    bool operator==(const OAuth2TokenResponse&) const = default;
};

}  // namespace quorvane
