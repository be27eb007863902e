#pragma once
// Short dates and day counts against an injected clock, and dates read from
// JSON records.
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "platform/time/clock.h"
#include "platform/time/date_time.h"

namespace quorvane {

// "now", "5m", "3h", "Yesterday", "2d", "Mar 4" or "Mar 4, 2023".
std::string formatShortDate(const platform::DateTime& moment, const platform::Clock& clock = platform::Clock::system(),
                            const std::string& locale = {});
// Whole days from now until `moment`, rounded up; 0 when it is now or past.
int daysUntil(const platform::DateTime& moment, const platform::Clock& clock = platform::Clock::system());
// The date of a record field, in UTC; nothing when the field is missing, null
// or not a date, so that the screen shows the date as unknown.
std::optional<platform::DateTime> dateTimeFromJson(const nlohmann::ordered_json& value);
inline std::optional<platform::DateTime> dateTimeFromJson(const platform::DateTime& value) { return value; }

}  // namespace quorvane
