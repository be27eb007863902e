#include "app/services/auth/store/oauth2_token_response.h"

#include <nlohmann/json.hpp>

#include <cmath>
#include <limits>
#include <stdexcept>

namespace quorvane {

using Json = nlohmann::ordered_json;

namespace {

const Json& required(const Json& json, const char* key) {
    auto it = json.find(key);
    if (it == json.end()) throw std::invalid_argument(std::string("token answer without \"") + key + "\"");
    return *it;
}

std::string requiredString(const Json& json, const char* key) {
    const Json& v = required(json, key);
    if (!v.is_string()) throw std::invalid_argument(std::string("token answer's \"") + key + "\" is not text");
    return v.get<std::string>();
}

}  // namespace

OAuth2TokenResponse OAuth2TokenResponse::fromJson(const Json& json) {
    if (!json.is_object()) throw std::invalid_argument("token answer is not a JSON object");
    OAuth2TokenResponse r;
    r.accessToken = requiredString(json, "access_token");
    r.refreshToken = requiredString(json, "refresh_token");
    r.tokenType = requiredString(json, "token_type");
    const Json& expires = required(json, "expires_in");
    if (expires.is_number_integer()) {
        if (expires.is_number_unsigned() && expires.get<std::uint64_t>() > std::uint64_t(INT64_MAX))
            r.expiresIn = INT64_MAX;
        else
            r.expiresIn = expires.get<std::int64_t>();
    } else if (expires.is_number_float()) {
        double d = std::trunc(expires.get<double>());
        if (!std::isfinite(d)) throw std::invalid_argument("token answer's \"expires_in\" is not finite");
        if (d >= 9.2e18)
            r.expiresIn = INT64_MAX;
        else if (d <= -9.2e18)
            r.expiresIn = INT64_MIN;
        else
            r.expiresIn = static_cast<std::int64_t>(d);
    } else {
        throw std::invalid_argument("token answer's \"expires_in\" is not a number");
    }
    auto scope = json.find("scope");
    if (scope != json.end() && !scope->is_null()) {
        if (!scope->is_string()) throw std::invalid_argument("token answer's \"scope\" is not text");
        r.scope = scope->get<std::string>();
    }
    return r;
}

Json OAuth2TokenResponse::toJson() const {
    Json j = Json::object();
    j["access_token"] = accessToken;
    j["refresh_token"] = refreshToken;
    j["token_type"] = tokenType;
    j["expires_in"] = expiresIn;
    j["scope"] = scope ? Json(*scope) : Json(nullptr);
    return j;
}

platform::DateTime OAuth2TokenResponse::expiresAt(const platform::DateTime& now) const {
    // Clamped so an absurd answer cannot overflow the instant.
    constexpr std::int64_t kMaxSeconds = std::numeric_limits<std::int64_t>::max() / 2000000;
    std::int64_t seconds = std::max(-kMaxSeconds, std::min(expiresIn, kMaxSeconds));
    return now.toLocal().add(std::chrono::seconds(seconds));
}

}  // namespace quorvane
