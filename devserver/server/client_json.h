#pragma once
// Every piece of JSON a client sends, a body or JSON carried inside one of
// its strings, is read here, with the body's limits: copying, comparing and
// writing a JSON value recurse, and a deep enough one ends the process.
#include <nlohmann/json.hpp>

#include <cstddef>
#include <optional>
#include <string_view>

namespace quorvane::devserver {

// Values nested deeper than this are refused.
inline constexpr int kMaxBodyDepth = 32;
// What a request body may hold, JSON or not.
inline constexpr std::size_t kMaxBodyBytes = 16 << 20;

enum class ClientJsonFault { none, tooLarge, tooDeep, malformed };

// `text` as JSON, or nullopt with `fault` filled when it is larger than
// kMaxBodyBytes, nests deeper than kMaxBodyDepth or is not JSON. The depth
// is counted by the JSON reader itself, so brackets in strings are text.
std::optional<nlohmann::ordered_json> parseClientJson(std::string_view text, ClientJsonFault* fault = nullptr);

}  // namespace quorvane::devserver
