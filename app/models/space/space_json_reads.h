#pragma once
// The strict reads the space records share: each key with its JSON type
// enforced (null reads as absent), times parsed strictly or leniently.
// Include only from the records' sources: it pulls in the full JSON header.
#include <optional>
#include <string>
#include <vector>

#include "app/utils/json_fields.h"
#include "platform/time/date_time.h"

namespace quorvane::space_json {

using json_fields::Json;
using json_fields::KeyIndex;

inline const Json* value(const KeyIndex& keys, const char* key) { return json_fields::nonNull(keys, key); }

inline std::optional<std::string> text(const KeyIndex& keys, const char* key) {
    const Json* v = value(keys, key);
    if (v == nullptr) return std::nullopt;
    return json_fields::asText(*v, key);
}

inline std::string requiredText(const KeyIndex& keys, const char* key) {
    const Json* v = value(keys, key);
    if (v == nullptr) throw json_fields::JsonTypeError(key, "present");
    return json_fields::asText(*v, key);
}

inline std::optional<bool> flag(const KeyIndex& keys, const char* key) {
    const Json* v = value(keys, key);
    if (v == nullptr) return std::nullopt;
    return json_fields::asFlag(*v, key);
}

inline std::optional<std::int64_t> integer(const KeyIndex& keys, const char* key) {
    const Json* v = value(keys, key);
    if (v == nullptr) return std::nullopt;
    return json_fields::asInteger(*v, key);
}

inline const Json* list(const KeyIndex& keys, const char* key) {
    const Json* v = value(keys, key);
    if (v != nullptr && !v->is_array()) throw json_fields::JsonTypeError(key, "a list");
    return v;
}

// Text that must be a time: anything else makes the record unreadable.
inline std::optional<platform::DateTime> strictTime(const KeyIndex& keys, const char* key) {
    auto t = text(keys, key);
    if (!t) return std::nullopt;
    auto parsed = platform::DateTime::parse(*t);
    if (!parsed) throw json_fields::JsonTypeError(key, "an ISO-8601 time");
    return parsed;
}

// Text that is not a time reads as none.
inline std::optional<platform::DateTime> lenientTime(const KeyIndex& keys, const char* key) {
    auto t = text(keys, key);
    if (!t) return std::nullopt;
    return platform::DateTime::parse(*t);
}

inline Json optionalJson(const std::optional<std::string>& v) { return v ? Json(*v) : Json(nullptr); }
inline Json optionalJson(const std::optional<platform::DateTime>& v) {
    return v ? Json(v->toIso8601()) : Json(nullptr);
}

}  // namespace quorvane::space_json
