#pragma once
// How the vault writes dates ("yyyy-MM-dd") and hours, reads dates back and
// shows them.
#include <optional>
#include <string>

#include "platform/time/civil_date.h"
#include "platform/time/date_time.h"

namespace quorvane {

// None for none, empty or unreadable text; a bare date is local midnight.
std::optional<platform::DateTime> parseVaultDate(const std::optional<std::string>& text);
// The date's own calendar fields, the year padded to four digits.
std::string formatVaultDate(const platform::CivilDate& date);
// 12 for 12.0; else two decimals without trailing zeros (1.5, 0.33, 2).
std::string formatHours(double hours);
// "Feb 12, 2026" in the locale's "yMMMd"; "-" for what parseVaultDate refuses.
std::string displayDate(const std::optional<std::string>& text, const std::string& locale = {});

}  // namespace quorvane
