#pragma once
// How the credential vault writes dates ("yyyy-MM-dd") and shows them.
#include <optional>
#include <string>

#include "platform/time/civil_date.h"

namespace quorvane {

// "Feb 12, 2026" in the local format; "-" for a missing, empty or unreadable
// text. A date with a time is shown by its day.
std::string displayDate(const std::optional<std::string>& text, const std::string& locale = {});
std::string formatVaultDate(const platform::CivilDate& date);

}  // namespace quorvane
