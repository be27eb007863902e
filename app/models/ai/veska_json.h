#pragma once
// The reading rules the assistant's records share: white space as the
// assistant's frames define it, and tolerant reads of JSON values that fall
// back instead of failing.
#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quorvane::veska {

using Json = nlohmann::ordered_json;

// U+0009..U+000D, U+0020, U+0085, U+00A0, U+1680, U+2000..U+200A, U+2028,
// U+2029, U+202F, U+205F, U+3000 and U+FEFF.
bool isWhiteCodePoint(char32_t c);
std::string_view trimView(std::string_view text);
std::string_view trimStartView(std::string_view text);
std::string_view trimEndView(std::string_view text);
inline std::string trim(std::string_view text) { return std::string(trimView(text)); }
inline bool isBlank(std::string_view text) { return trimView(text).empty(); }

// The value under `key`, or null when the key is absent or `object` is no object.
const Json* field(const Json& object, const char* key);
// The snake_case key, else the camelCase one when the first is absent or null.
const Json* field(const Json& object, const char* snake, const char* camel);
// A JSON object copied; anything else gives an empty object.
Json objectOf(const Json* value);
// None for absent or null; a text as it is; other values in their text form.
std::optional<std::string> textOf(const Json* value);
// Only a JSON text value.
std::optional<std::string> stringOf(const Json* value);
// The trimmed text, or none when that is empty.
std::optional<std::string> nonEmptyTrimmed(const Json* value);
// An integer unchanged, other numbers truncated toward zero, anything else
// parsed as decimal text; 0 otherwise.
std::int64_t intOf(const Json* value);

}  // namespace quorvane::veska
