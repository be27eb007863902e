#include "app/services/auth/store/jwt_utils.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <stdexcept>

namespace quorvane {

using Json = nlohmann::ordered_json;

namespace {

int sextet(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '-' || c == '+') return 62;
    if (c == '_' || c == '/') return 63;
    return -1;
}

// base64url with or without padding; none for anything else.
std::optional<std::string> decodeBase64Url(const std::string& in) {
    std::string s = in;
    while (!s.empty() && s.back() == '=') s.pop_back();
    if (s.size() % 4 == 1) return std::nullopt;
    std::string out;
    out.reserve(s.size() * 3 / 4);
    unsigned buffer = 0;
    int bits = 0;
    for (char c : s) {
        int v = sextet(c);
        if (v < 0) return std::nullopt;
        buffer = (buffer << 6) | static_cast<unsigned>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<char>((buffer >> bits) & 0xFF));
        }
    }
    return out;
}

}  // namespace

std::optional<Json> JwtUtils::decodePayload(const std::string& token) {
    auto first = token.find('.');
    if (first == std::string::npos) return std::nullopt;
    auto second = token.find('.', first + 1);
    if (second == std::string::npos || token.find('.', second + 1) != std::string::npos) return std::nullopt;
    auto bytes = decodeBase64Url(token.substr(first + 1, second - first - 1));
    if (!bytes) return std::nullopt;
    // The parser refuses text that is not valid UTF-8.
    Json payload = Json::parse(*bytes, nullptr, false);
    if (payload.is_discarded() || !payload.is_object()) return std::nullopt;
    return payload;
}

std::optional<std::string> JwtUtils::getUserId(const std::string& token) {
    auto payload = decodePayload(token);
    if (!payload) return std::nullopt;
    auto it = payload->find("sub");
    if (it == payload->end() || it->is_null()) return std::nullopt;
    if (!it->is_string()) throw std::invalid_argument("the token's sub claim is not text");
    return it->get<std::string>();
}

std::optional<platform::DateTime> JwtUtils::getExpiration(const std::string& token) {
    auto payload = decodePayload(token);
    if (!payload) return std::nullopt;
    auto it = payload->find("exp");
    if (it == payload->end() || it->is_null()) return std::nullopt;
    if (!it->is_number_integer()) throw std::invalid_argument("the token's exp claim is not an integer");
    // Kept within the calendar's range (up to the end of year 9999).
    constexpr std::int64_t kLatest = 253402300799;
    std::int64_t seconds = 0;
    if (it->is_number_unsigned())
        seconds = it->get<std::uint64_t>() > std::uint64_t(kLatest) ? kLatest : it->get<std::int64_t>();
    else
        seconds = std::clamp<std::int64_t>(it->get<std::int64_t>(), -kLatest, kLatest);
    return platform::DateTime::fromMicrosecondsSinceEpoch(seconds * 1000000, false);
}

}  // namespace quorvane
