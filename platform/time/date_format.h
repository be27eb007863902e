#pragma once
// Display formats of dates through ICU: a pattern ("MMM d, y") or a skeleton
// ("yMMMd", "jm") that the locale turns into its own pattern. The fields are
// those of the value's zone (UTC or local time). The "j" hour of a skeleton
// follows the locale only; times of day shown to the member go through
// formatTimeOfDay (time_of_day.h), which also honours the desktop's setting.
#include <string>
#include <string_view>

#include "platform/time/date_time.h"

namespace platform {

// `locale` empty means the default locale (from the environment).
std::string formatDatePattern(const DateTime& moment, std::string_view pattern, const std::string& locale = {});
std::string formatDateSkeleton(const DateTime& moment, std::string_view skeleton, const std::string& locale = {});

// The locale's pattern for a skeleton ("j" gives "h a" or "HH"); empty when
// ICU cannot make one.
std::string bestDatePattern(std::string_view skeleton, const std::string& locale = {});

// ICU's own answers, also for US English, which the functions above write
// without ICU (the tests hold the two equal).
std::string icuDatePattern(const DateTime& moment, std::string_view pattern, const std::string& locale);
std::string icuBestDatePattern(std::string_view skeleton, const std::string& locale);

}  // namespace platform
