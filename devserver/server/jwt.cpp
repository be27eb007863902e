#include "devserver/server/jwt.h"

#include "devserver/server/client_json.h"
#include "devserver/server/crypto.h"

namespace quorvane::devserver {
namespace {

std::optional<nlohmann::ordered_json> decodeObject(std::string_view part) {
    auto bytes = base64UrlDecode(part);
    if (!bytes) return std::nullopt;
    auto value = parseClientJson(*bytes);
    if (!value || !value->is_object()) return std::nullopt;
    return value;
}

}  // namespace

std::string signJwt(const nlohmann::ordered_json& claims, std::string_view key) {
    const nlohmann::ordered_json header = {{"alg", "HS256"}, {"typ", "JWT"}};
    std::string signingInput = base64UrlEncode(header.dump()) + "." + base64UrlEncode(claims.dump());
    return signingInput + "." + base64UrlEncode(hmacSha256(key, signingInput));
}

std::optional<nlohmann::ordered_json> verifyJwt(std::string_view token, std::string_view key) {
    std::size_t first = token.find('.');
    if (first == std::string_view::npos) return std::nullopt;
    std::size_t second = token.find('.', first + 1);
    if (second == std::string_view::npos || token.find('.', second + 1) != std::string_view::npos) {
        return std::nullopt;
    }
    // The algorithm is fixed here, never taken from the token, so "none" or
    // another algorithm in the header cannot weaken the check.
    auto header = decodeObject(token.substr(0, first));
    if (!header) return std::nullopt;
    auto alg = header->find("alg");
    if (alg == header->end() || !alg->is_string() || alg->get<std::string>() != "HS256") return std::nullopt;

    auto signature = base64UrlDecode(token.substr(second + 1));
    if (!signature) return std::nullopt;
    std::string expected = hmacSha256(key, token.substr(0, second));
    if (!constantTimeEquals(*signature, expected)) return std::nullopt;
    return decodeObject(token.substr(first + 1, second - first - 1));
}

}  // namespace quorvane::devserver
