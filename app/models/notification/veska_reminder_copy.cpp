#include "app/models/notification/veska_reminder_copy.h"

#include <cctype>
#include <optional>
#include <vector>

#include "platform/time/clock.h"
#include "platform/time/date_format.h"

namespace quorvane {

namespace {

constexpr const char* kSeeCredentials = "Tap to see what you need in Credentials & CE.";

std::vector<std::string> reminderParts(const std::string& key) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const std::size_t colon = key.find(':', start);
        parts.push_back(key.substr(start, colon == std::string::npos ? std::string::npos : colon - start));
        if (colon == std::string::npos) return parts;
        start = colon + 1;
    }
}

std::optional<std::string> reminderDate(const std::vector<std::string>& parts, std::size_t index,
                                        const platform::DateTime& now) {
    if (index >= parts.size()) return std::nullopt;
    const auto date = platform::DateTime::parse(parts[index]);
    if (!date) return std::nullopt;
    return platform::formatDateSkeleton(*date, date->year() == now.year() ? "MMMd" : "yMMMd");
}

// "m" followed by a whole number of days.
std::optional<std::string> daysLeft(const std::string& part) {
    if (part.size() < 2 || part[0] != 'm') return std::nullopt;
    std::string digits = part.substr(1);
    std::size_t i = (digits[0] == '+' || digits[0] == '-') ? 1 : 0;
    if (i == digits.size()) return std::nullopt;
    for (std::size_t j = i; j < digits.size(); ++j)
        if (!std::isdigit(static_cast<unsigned char>(digits[j]))) return std::nullopt;
    // Written back in its plain form ("m007" gives 7).
    std::size_t firstDigit = digits.find_first_not_of('0', i);
    std::string number = firstDigit == std::string::npos ? "0" : digits.substr(firstDigit);
    if (digits[0] == '-' && number != "0") number = "-" + number;
    return number;
}

}  // namespace

VeskaReminderCopy veskaReminderCopy(const std::string& referenceId) {
    return veskaReminderCopy(referenceId, platform::Clock::system().now());
}

VeskaReminderCopy veskaReminderCopy(const std::string& referenceId, const platform::DateTime& now) {
    const std::vector<std::string> parts = reminderParts(referenceId);
    const std::string& kind = parts[0];
    auto dated = [&](std::size_t index, const std::string& before, const std::string& after, const char* undated,
                     const char* body) {
        const auto date = reminderDate(parts, index, now);
        return VeskaReminderCopy{date ? before + *date + after : undated, body};
    };
    if (kind == "renewal_due")
        return dated(1, "License renewal due ", "", "Your license renewal is coming up", kSeeCredentials);
    if (kind == "license_void")
        return dated(1, "Your license lapses on ", " without renewal", "Your license lapses soon without renewal",
                     "Renew now to keep practicing. Tap to see what you need in Credentials & CE.");
    if (kind == "ce_year_end")
        return dated(1, "CE hours due by ", "", "CE hours are due soon",
                     "You're still short on CE hours. Tap to see what's left.");
    if (kind == "csrs_registered")
        return dated(1, "Controlled substance registration due ", "", "Controlled substance registration is due soon",
                     kSeeCredentials);
    if (kind == "practice_item") {
        constexpr const char* kBody = "Tap to review your practice's compliance dates.";
        if (parts.size() >= 4 && parts[3] == "overdue") return {"A practice compliance date is overdue", kBody};
        return dated(2, "A practice compliance date is due ", "", "A practice compliance date is coming up", kBody);
    }
    if (parts.size() == 2) {
        if (parts[1] == "expired")
            return {"One of your credentials has expired", "Renew it or upload the new one in Credentials & CE."};
        if (auto days = daysLeft(parts[1])) return {"A credential expires within " + *days + " days", kSeeCredentials};
    }
    return {"Reminder from your assistant", kSeeCredentials};
}

}  // namespace quorvane
