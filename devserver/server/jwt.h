#pragma once
// JSON Web Tokens signed with HMAC-SHA256 (RFC 7519, "HS256" only).
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <string_view>

namespace quorvane::devserver {

std::string signJwt(const nlohmann::ordered_json& claims, std::string_view key);

// The claims of a token whose header names HS256 and whose signature matches
// the key; nullopt for anything else. Expiry is the caller's business.
std::optional<nlohmann::ordered_json> verifyJwt(std::string_view token, std::string_view key);

}  // namespace quorvane::devserver
