#pragma once
// Tolerant readers of single JSON values for records that treat a value of
// the wrong kind as absent rather than as a failed read.
#include <cstdint>
#include <optional>

#include <nlohmann/json_fwd.hpp>

#include "platform/time/date_time.h"

namespace quorvane::json_fields {

// A number as a whole number (a real number truncated toward zero); any
// other value, and a number beyond the whole-number range, gives none.
std::optional<std::int64_t> _int(const nlohmann::ordered_json* value);
// A number as a real number; any other value gives none.
std::optional<double> _double(const nlohmann::ordered_json* value);
// Text that parses as an ISO-8601 date-time, as local time; text without a
// zone is local time already. Anything else gives none.
std::optional<platform::DateTime> _date(const nlohmann::ordered_json* value);

}  // namespace quorvane::json_fields
