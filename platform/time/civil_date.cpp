#include "platform/time/civil_date.h"

#include <cstdio>
#include <stdexcept>

#include "platform/time/date_time.h"

namespace platform {

namespace {

bool isLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Days from 1970-01-01 to a proleptic Gregorian date (H. Hinnant's algorithm).
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

}  // namespace

bool CivilDate::isValid(int year, int month, int day) {
    if (month < 1 || month > 12 || day < 1) return false;
    return day <= daysInMonth(year, month);
}

int CivilDate::daysInMonth(int year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    if (month == 2 && isLeap(year)) return 29;
    return kDays[month - 1];
}

CivilDate::CivilDate(int year, int month, int day) : year_(year), month_(month), day_(day) {
    if (!isValid(year, month, day)) throw std::invalid_argument("no such calendar date");
}

CivilDate CivilDate::fromDayNumber(std::int64_t z) {
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const std::int64_t y = static_cast<std::int64_t>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    CivilDate out;
    out.year_ = static_cast<int>(y + (m <= 2));
    out.month_ = static_cast<int>(m);
    out.day_ = static_cast<int>(d);
    return out;
}

std::optional<CivilDate> CivilDate::parse(std::string_view t) {
    if (t.size() != 10 || t[4] != '-' || t[7] != '-') return std::nullopt;
    auto digits = [&](std::size_t from, std::size_t n, int& out) {
        out = 0;
        for (std::size_t i = from; i < from + n; ++i) {
            if (t[i] < '0' || t[i] > '9') return false;
            out = out * 10 + (t[i] - '0');
        }
        return true;
    };
    int y, m, d;
    if (!digits(0, 4, y) || !digits(5, 2, m) || !digits(8, 2, d)) return std::nullopt;
    if (!isValid(y, m, d)) return std::nullopt;
    return CivilDate(y, m, d);
}

CivilDate CivilDate::fromDateTime(const DateTime& moment) {
    const DateTime local = moment.toLocal();
    return CivilDate(local.year(), local.month(), local.day());
}

std::int64_t CivilDate::dayNumber() const {
    return daysFromCivil(year_, static_cast<unsigned>(month_), static_cast<unsigned>(day_));
}

int CivilDate::weekday() const {
    // 1970-01-01 was a Thursday (4).
    const std::int64_t n = dayNumber();
    const std::int64_t w = ((n % 7) + 7 + 3) % 7;  // 0 = Monday
    return static_cast<int>(w) + 1;
}

CivilDate CivilDate::addDays(std::int64_t days) const { return fromDayNumber(dayNumber() + days); }

std::string CivilDate::toString() const {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", year_, month_, day_);
    return buf;
}

}  // namespace platform
