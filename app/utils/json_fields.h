#pragma once
// Reading fields of JSON records that the backend sends in more than one
// spelling (camelCase first, snake_case as fallback) and answers that come
// bare or wrapped in "data". Include only from decoders' sources: it pulls in
// the full JSON header.
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quorvane::json_fields {

using Json = nlohmann::ordered_json;

// A field holds a value of another JSON type than its record expects.
class JsonTypeError : public std::runtime_error {
public:
    JsonTypeError(const std::string& key, const char* expected)
        : std::runtime_error("type error: \"" + key + "\" is not " + expected), key_(key) {}
    const std::string& key() const { return key_; }

private:
    std::string key_;
};

// The value under `key`, null included; nullptr when the key is absent or
// `object` is not an object.
inline const Json* find(const Json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

// The keys of one object, sorted once, for decoders that read dozens of
// fields: an ordered object's own lookup walks every key. Lives no longer
// than the object.
class KeyIndex {
public:
    explicit KeyIndex(const Json& object) {
        if (!object.is_object()) return;
        entries_.reserve(object.size());
        for (auto it = object.begin(); it != object.end(); ++it) entries_.emplace_back(it.key(), &it.value());
        std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) { return a.first < b.first; });
    }
    const Json* find(std::string_view key) const {
        auto it = std::lower_bound(entries_.begin(), entries_.end(), key,
                                   [](const Entry& e, std::string_view k) { return e.first < k; });
        return it != entries_.end() && it->first == key ? it->second : nullptr;
    }

private:
    using Entry = std::pair<std::string_view, const Json*>;
    std::vector<Entry> entries_;
};

inline const Json* find(const KeyIndex& index, const char* key) { return index.find(key); }

// The value under `key` when present and not null.
template <class Object>
const Json* nonNull(const Object& object, const char* key) {
    const Json* v = find(object, key);
    return v && !v->is_null() ? v : nullptr;
}

// The first of `keys` whose value is present and not null, with its key.
struct Found {
    const Json* value = nullptr;
    const char* key = nullptr;
    explicit operator bool() const { return value != nullptr; }
};
template <class Object>
Found firstNonNull(const Object& object, std::initializer_list<const char*> keys) {
    for (const char* k : keys) {
        if (const Json* v = nonNull(object, k)) return {v, k};
    }
    return {};
}

// The first of `keys` that is present at all (its value may be null).
template <class Object>
Found firstPresent(const Object& object, std::initializer_list<const char*> keys) {
    for (const char* k : keys) {
        if (const Json* v = find(object, k)) return {v, k};
    }
    return {};
}

template <class Object>
bool anyPresent(const Object& object, std::initializer_list<const char*> keys) {
    return static_cast<bool>(firstPresent(object, keys));
}

// Typed reads of one value; a value of another type is a JsonTypeError.
inline std::string asText(const Json& v, const char* key) {
    if (!v.is_string()) throw JsonTypeError(key, "text");
    return v.get<std::string>();
}
inline std::int64_t asInteger(const Json& v, const char* key) {
    if (!v.is_number_integer()) throw JsonTypeError(key, "a whole number");
    return v.get<std::int64_t>();
}
inline bool asFlag(const Json& v, const char* key) {
    if (!v.is_boolean()) throw JsonTypeError(key, "true or false");
    return v.get<bool>();
}

// Optional reads: absent or null gives none.
inline std::optional<std::string> optText(const Found& f) {
    return f ? std::optional<std::string>(asText(*f.value, f.key)) : std::nullopt;
}
inline std::optional<std::int64_t> optInteger(const Found& f) {
    return f ? std::optional<std::int64_t>(asInteger(*f.value, f.key)) : std::nullopt;
}
inline std::optional<bool> optFlag(const Found& f) {
    return f ? std::optional<bool>(asFlag(*f.value, f.key)) : std::nullopt;
}

// A key that must hold text; absent is a JsonTypeError too.
inline std::string requiredText(const Json& object, const char* key) {
    const Json* v = find(object, key);
    if (v == nullptr) throw JsonTypeError(key, "present");
    return asText(*v, key);
}
// Text under one key; absent or null gives none.
inline std::optional<std::string> optionalText(const Json& object, const char* key) {
    return optText(firstNonNull(object, {key}));
}

// Any JSON number under `key`, truncated towards zero; absent or null
// gives none, another type (or a number without a finite value) fails.
inline std::optional<std::int64_t> optionalTruncated(const Json& object, const char* key) {
    const Json* v = nonNull(object, key);
    if (v == nullptr) return std::nullopt;
    if (v->is_number_integer()) return v->get<std::int64_t>();
    if (v->is_number_float() && std::isfinite(v->get<double>())) return static_cast<std::int64_t>(std::trunc(v->get<double>()));
    throw JsonTypeError(key, "a number");
}

// Lenient reads for records whose backend is loose about types. Any value
// as its text form (a number as written, true as "true"); absent, null
// and the empty text give none.
inline std::optional<std::string> lenientText(const Json* v) {
    if (v == nullptr || v->is_null()) return std::nullopt;
    std::string text = v->is_string() ? v->get<std::string>() : v->dump();
    if (text.empty()) return std::nullopt;
    return text;
}
// A whole number stays, another number is truncated, text is read as a
// whole number; anything else, and text that is not one, gives none.
inline std::optional<std::int64_t> lenientInteger(const Json* v) {
    if (v == nullptr) return std::nullopt;
    if (v->is_number_integer()) return v->get<std::int64_t>();
    if (v->is_number_float()) {
        const double d = v->get<double>();
        if (!std::isfinite(d)) return std::nullopt;
        return static_cast<std::int64_t>(std::trunc(d));
    }
    if (!v->is_string()) return std::nullopt;
    const std::string& text = v->get_ref<const std::string&>();
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    errno = 0;
    const long long n = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || end != text.c_str() + text.size()) return std::nullopt;
    return n;
}
// A number as a real number, text read as one; anything else, and text
// that is not a number, gives none.
inline std::optional<double> lenientReal(const Json* v) {
    if (v == nullptr) return std::nullopt;
    if (v->is_number()) return v->get<double>();
    if (!v->is_string()) return std::nullopt;
    const std::string& text = v->get_ref<const std::string&>();
    if (text.empty()) return std::nullopt;
    char* end = nullptr;
    const double d = std::strtod(text.c_str(), &end);
    if (end != text.c_str() + text.size() || !std::isfinite(d)) return std::nullopt;
    return d;
}

// A REST answer bare or wrapped in {"data": ...}: the wrapped value when the
// body is an object holding "data", else the body itself.
inline const Json& dataOrBare(const Json& body) {
    if (const Json* d = find(body, "data")) return *d;
    return body;
}

}  // namespace quorvane::json_fields
