#pragma once
// Readers shared by the schedule records: snake_case key first, camelCase
// only when the first is absent or null; a value of the wrong type throws
// std::invalid_argument naming the key.
#include <nlohmann/json.hpp>

#include <optional>
#include <string>

#include "platform/time/civil_date.h"
#include "platform/time/date_time.h"

namespace quorvane::schedule_json {

using Json = nlohmann::ordered_json;

const Json* find(const Json& object, const char* snake, const char* camel = nullptr);
std::optional<std::string> text(const Json& object, const char* snake, const char* camel = nullptr);
std::string requiredText(const Json& object, const char* snake, const char* camel = nullptr);
bool flag(const Json& object, bool fallback, const char* snake, const char* camel = nullptr);
// Lenient: malformed or absent text gives nothing.
std::optional<platform::DateTime> instant(const Json& object, const char* key);
// The calendar date as written at the start of an ISO-8601 text, with no
// zone conversion; nothing when the text is not ISO-8601.
std::optional<platform::CivilDate> writtenDate(const std::string& text);
Json orNull(const std::optional<std::string>& value);
Json orNull(const std::optional<platform::DateTime>& value);

}  // namespace quorvane::schedule_json
