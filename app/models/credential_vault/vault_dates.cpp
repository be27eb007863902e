#include "app/models/credential_vault/vault_dates.h"

#include <cmath>
#include <cstdio>

#include "platform/time/date_format.h"

namespace quorvane {

std::optional<platform::DateTime> parseVaultDate(const std::optional<std::string>& text) {
    if (!text || text->empty()) return std::nullopt;
    return platform::DateTime::parse(*text);
}

std::string formatVaultDate(const platform::CivilDate& date) {
    char buffer[32];
    std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d", date.year(), date.month(), date.day());
    return buffer;
}

std::string formatHours(double hours) {
    if (!std::isfinite(hours)) return "0";
    if (hours == std::floor(hours) && std::fabs(hours) < 1e15) return std::to_string(static_cast<long long>(hours));
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.2f", hours);
    std::string s = buffer;
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    if (s == "-0") s = "0";
    return s;
}

std::string displayDate(const std::optional<std::string>& text, const std::string& locale) {
    const std::optional<platform::DateTime> moment = parseVaultDate(text);
    if (!moment) return "-";
    return platform::formatDateSkeleton(*moment, "yMMMd", locale);
}

}  // namespace quorvane
