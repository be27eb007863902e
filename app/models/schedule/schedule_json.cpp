#include "app/models/schedule/schedule_json.h"

#include <stdexcept>

namespace quorvane::schedule_json {

const Json* find(const Json& object, const char* snake, const char* camel) {
    for (const char* key : {snake, camel}) {
        if (key == nullptr) continue;
        auto it = object.find(key);
        if (it != object.end() && !it->is_null()) return &*it;
    }
    return nullptr;
}

std::optional<std::string> text(const Json& object, const char* snake, const char* camel) {
    const Json* v = find(object, snake, camel);
    if (v == nullptr) return std::nullopt;
    if (!v->is_string()) throw std::invalid_argument(std::string("not text: ") + snake);
    return v->get<std::string>();
}

std::string requiredText(const Json& object, const char* snake, const char* camel) {
    auto v = text(object, snake, camel);
    if (!v) throw std::invalid_argument(std::string("missing: ") + snake);
    return *v;
}

bool flag(const Json& object, bool fallback, const char* snake, const char* camel) {
    const Json* v = find(object, snake, camel);
    if (v == nullptr) return fallback;
    if (!v->is_boolean()) throw std::invalid_argument(std::string("not a flag: ") + snake);
    return v->get<bool>();
}

std::optional<platform::DateTime> instant(const Json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return platform::DateTime::parse(it->get<std::string>());
}

std::optional<platform::CivilDate> writtenDate(const std::string& text) {
    if (text.size() < 10 || !platform::DateTime::parse(text)) return std::nullopt;
    return platform::CivilDate::parse(std::string_view(text).substr(0, 10));
}

Json orNull(const std::optional<std::string>& value) { return value ? Json(*value) : Json(nullptr); }

Json orNull(const std::optional<platform::DateTime>& value) {
    return value ? Json(value->toIso8601()) : Json(nullptr);
}

}  // namespace quorvane::schedule_json
