#include "app/repositories/credentials/vault_dates.h"

#include "platform/time/date_format.h"
#include "platform/time/date_time.h"

namespace quorvane {

std::string displayDate(const std::optional<std::string>& text, const std::string& locale) {
    if (!text || text->empty()) return "-";
    const std::optional<platform::DateTime> moment = platform::DateTime::parse(*text);
    if (!moment) return "-";
    return platform::formatDateSkeleton(*moment, "yMMMd", locale);
}

std::string formatVaultDate(const platform::CivilDate& date) { return date.toString(); }

}  // namespace quorvane
