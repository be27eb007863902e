#pragma once
// Reads the claims of a JWT without checking its signature.
#include <nlohmann/json_fwd.hpp>

#include <optional>
#include <string>

#include "platform/time/date_time.h"

namespace quorvane {

class JwtUtils {
public:
    // The payload as a JSON object; none for anything that is not three
    // dot-separated parts with a base64url JSON object in the middle.
    static std::optional<nlohmann::ordered_json> decodePayload(const std::string& token);
    // The `sub` claim; none when the token or the claim is missing. Throws
    // std::invalid_argument when the claim is not a string.
    static std::optional<std::string> getUserId(const std::string& token);
    // The `exp` claim (seconds since the epoch) as local time; none when the
    // token or the claim is missing. Throws std::invalid_argument when the
    // claim is not an integer.
    static std::optional<platform::DateTime> getExpiration(const std::string& token);
};

}  // namespace quorvane
