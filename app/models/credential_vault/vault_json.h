#pragma once
// Tolerant readers of the vault's answers: a missing or mistyped value gives
// the reader's default, never an error.
#include <nlohmann/json.hpp>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quorvane::vault_json {

using Json = nlohmann::ordered_json;

// The value under `key`, or null when `json` is no object or lacks it.
const Json& at(const Json& json, const char* key);

// None for null or an empty text form; else the value's text form.
std::optional<std::string> str(const Json& value);
// str, or `fallback` when it gives none.
std::string strOr(const Json& value, std::string fallback = {});
// The value's text form whenever present (an id), else `fallback`.
std::string idOr(const Json& value, std::string fallback = {});
// True only for true or the text "true".
bool boolean(const Json& value);
std::optional<bool> boolOrNull(const Json& value);
// True when missing or null, else boolean().
bool boolOrTrue(const Json& value);
// A number, or a text that reads wholly as one.
std::optional<double> number(const Json& value);
double num(const Json& value);
// An integer; another number truncated; a text of decimal digits.
std::optional<int> intOrNull(const Json& value);
// An object as itself, anything else as an empty object.
Json map(const Json& value);
// The objects of a list, in order.
std::vector<Json> mapList(const Json& value);
// The text form of every non-null element of a list.
std::vector<std::string> stringList(const Json& value);
// The record an answer carries: its only key "data" when that holds an
// object, else the answer; an empty object for anything but an object.
Json unwrap(const Json& body);

template <class T, class Reader>
std::vector<T> list(const Json& value, Reader reader) {
    std::vector<T> out;
    for (const Json& element : mapList(value)) out.push_back(reader(element));
    return out;
}

}  // namespace quorvane::vault_json
