#include "app/utils/date_utils.h"

#include <nlohmann/json.hpp>

#include "platform/time/civil_date.h"
#include "platform/time/date_format.h"

namespace quorvane {

using platform::DateTime;
using namespace std::chrono_literals;

std::string formatShortDate(const DateTime& when, const platform::Clock& clock, const std::string& locale) {
    const DateTime moment = when.toLocal();
    const DateTime now = clock.now().toLocal();
    const auto elapsed = now.difference(moment);
    const std::int64_t dayDifference = moment.date().daysUntil(now.date());

    if (elapsed < 0us && -elapsed < 300s) return "now";
    const bool weekOrMore = elapsed >= std::chrono::microseconds(7 * 24h);
    if (elapsed < 0us || weekOrMore) {
        return platform::formatDatePattern(moment, moment.year() == now.year() ? "MMM d" : "MMM d, y", locale);
    }
    if (dayDifference == 1) return "Yesterday";
    if (elapsed < 60s) return "now";
    if (elapsed < 3600s) return std::to_string(elapsed / 60s) + "m";
    if (dayDifference == 0) return std::to_string(elapsed / 3600s) + "h";
    return std::to_string(dayDifference) + "d";
}

int daysUntil(const DateTime& moment, const platform::Clock& clock) {
    const auto ahead = moment.difference(clock.now());
    if (ahead <= 0us) return 0;
    constexpr std::int64_t day = std::chrono::microseconds(24h).count();
    return static_cast<int>((ahead.count() + day - 1) / day);
}

namespace {
std::optional<DateTime> fromText(std::string_view text) {
    auto parsed = DateTime::parse(text);
    if (!parsed) return std::nullopt;
    return parsed->toUtc();
}
}  // namespace

std::optional<DateTime> dateTimeFromJson(const nlohmann::ordered_json& value) {
    if (value.is_null() || value.is_discarded()) return std::nullopt;
    if (value.is_string()) return fromText(value.get_ref<const std::string&>());
    return fromText(value.dump());
}

}  // namespace quorvane
