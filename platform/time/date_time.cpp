#include "platform/time/date_time.h"

#include <glib.h>

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "platform/time/civil_date.h"

namespace platform {

namespace {

constexpr std::int64_t kUsPerSecond = 1000000;
constexpr std::int64_t kUsPerDay = 86400 * kUsPerSecond;

std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    std::int64_t q = a / b;
    if ((a % b != 0) && ((a < 0) != (b < 0))) --q;
    return q;
}

struct DateTimeDeleter {
    void operator()(GDateTime* d) const {
        if (d) g_date_time_unref(d);
    }
};
using GDateTimePtr = std::unique_ptr<GDateTime, DateTimeDeleter>;

GTimeZone* localZone() {
    // Asked each time: GLib notices a changed TZ and refreshes its cache.
    return g_time_zone_new_local();
}

// A GDateTime for the whole second that holds `us`, in the local zone.
GDateTimePtr localSecond(std::int64_t us) {
    const std::int64_t sec = floorDiv(us, kUsPerSecond);
    GDateTimePtr utc(g_date_time_new_from_unix_utc(sec));
    GTimeZone* tz = localZone();
    GDateTimePtr local(utc ? g_date_time_to_timezone(utc.get(), tz) : nullptr);
    g_time_zone_unref(tz);
    return local;
}

}  // namespace

std::int64_t DateTime::millisecondsSinceEpoch() const { return floorDiv(us_, 1000); }

DateTime DateTime::fromMicrosecondsSinceEpoch(std::int64_t us, bool isUtc) {
    DateTime d;
    d.us_ = us;
    d.utc_ = isUtc;
    return d;
}

DateTime DateTime::fromWallTime(WallClockTime t, bool isUtc) {
    return fromMicrosecondsSinceEpoch(t.time_since_epoch().count(), isUtc);
}

DateTime DateTime::fromFields(bool isUtc, int year, int month, int day, int hour, int minute, int second,
                              int microsecond) {
    // Roll months into years, then time into days, then days into the date.
    std::int64_t m0 = static_cast<std::int64_t>(month) - 1;
    const std::int64_t y = year + floorDiv(m0, 12);
    m0 -= floorDiv(m0, 12) * 12;
    const std::int64_t timeUs =
        ((static_cast<std::int64_t>(hour) * 60 + minute) * 60 + second) * kUsPerSecond + microsecond;
    const std::int64_t carryDays = floorDiv(timeUs, kUsPerDay);
    const std::int64_t restUs = timeUs - carryDays * kUsPerDay;
    const CivilDate first(static_cast<int>(y), static_cast<int>(m0) + 1, 1);
    const CivilDate date = first.addDays(static_cast<std::int64_t>(day) - 1 + carryDays);
    if (isUtc) return fromMicrosecondsSinceEpoch(date.dayNumber() * kUsPerDay + restUs, true);

    const int hh = static_cast<int>(restUs / (3600 * kUsPerSecond));
    const int mm = static_cast<int>(restUs / (60 * kUsPerSecond) % 60);
    const int ss = static_cast<int>(restUs / kUsPerSecond % 60);
    const std::int64_t frac = restUs % kUsPerSecond;
    GTimeZone* tz = localZone();
    GDateTimePtr dt(g_date_time_new(tz, date.year(), date.month(), date.day(), hh, mm, ss));
    g_time_zone_unref(tz);
    if (!dt) return fromMicrosecondsSinceEpoch(date.dayNumber() * kUsPerDay + restUs, false);
    return fromMicrosecondsSinceEpoch(g_date_time_to_unix(dt.get()) * kUsPerSecond + frac, false);
}

DateTime DateTime::utc(int year, int month, int day, int hour, int minute, int second, int microsecond) {
    return fromFields(true, year, month, day, hour, minute, second, microsecond);
}

DateTime DateTime::local(int year, int month, int day, int hour, int minute, int second, int microsecond) {
    return fromFields(false, year, month, day, hour, minute, second, microsecond);
}

std::optional<DateTime> DateTime::parse(std::string_view t) {
    std::size_t i = 0;
    auto digits = [&](std::size_t n, int& out) {
        if (i + n > t.size()) return false;
        out = 0;
        for (std::size_t k = 0; k < n; ++k) {
            const char c = t[i + k];
            if (c < '0' || c > '9') return false;
            out = out * 10 + (c - '0');
        }
        i += n;
        return true;
    };
    auto expect = [&](char c) {
        if (i < t.size() && t[i] == c) {
            ++i;
            return true;
        }
        return false;
    };

    int y, mo, d;
    if (!digits(4, y) || !expect('-') || !digits(2, mo) || !expect('-') || !digits(2, d)) return std::nullopt;
    if (!CivilDate::isValid(y, mo, d)) return std::nullopt;
    Form form;
    int h = 0, mi = 0, s = 0, us = 0;
    if (i == t.size()) {
        form.dateOnly = true;
        form.zone = Zone::None;
        DateTime out = fromFields(false, y, mo, d, 0, 0, 0, 0);
        out.form_ = form;
        return out;
    }
    if (!expect('T') && !expect('t') && !expect(' ')) return std::nullopt;
    if (!digits(2, h) || !expect(':') || !digits(2, mi)) return std::nullopt;
    form.hasSeconds = false;
    if (expect(':')) {
        if (!digits(2, s)) return std::nullopt;
        form.hasSeconds = true;
        form.fractionDigits = 0;
        if (expect('.') || expect(',')) {
            int n = 0;
            int value = 0;
            while (i < t.size() && t[i] >= '0' && t[i] <= '9') {
                if (n < 6) value = value * 10 + (t[i] - '0');
                ++n;
                ++i;
            }
            if (n == 0 || n > 9) return std::nullopt;
            for (int k = n; k < 6; ++k) value *= 10;
            us = value;
            form.fractionDigits = static_cast<std::int8_t>(n > 6 ? 6 : n);
        }
    }
    if (h > 23 || mi > 59 || s > 59) return std::nullopt;

    if (i == t.size()) {
        form.zone = Zone::None;
        DateTime out = fromFields(false, y, mo, d, h, mi, s, us);
        out.form_ = form;
        return out;
    }
    int offsetMinutes = 0;
    if (expect('Z') || expect('z')) {
        form.zone = Zone::Z;
    } else if (i < t.size() && (t[i] == '+' || t[i] == '-')) {
        const int sign = t[i] == '-' ? -1 : 1;
        ++i;
        int oh = 0, om = 0;
        if (!digits(2, oh)) return std::nullopt;
        if (expect(':')) {
            if (!digits(2, om)) return std::nullopt;
        } else if (i < t.size()) {
            if (!digits(2, om)) return std::nullopt;
        }
        if (oh > 23 || om > 59) return std::nullopt;
        offsetMinutes = sign * (oh * 60 + om);
        form.zone = Zone::Offset;
        form.offsetMinutes = static_cast<std::int16_t>(offsetMinutes);
    } else {
        return std::nullopt;
    }
    if (i != t.size()) return std::nullopt;
    DateTime out = fromFields(true, y, mo, d, h, mi, s, us);
    out.us_ -= static_cast<std::int64_t>(offsetMinutes) * 60 * kUsPerSecond;
    out.form_ = form;
    return out;
}

DateTime DateTime::toUtc() const {
    if (utc_) return *this;
    return fromMicrosecondsSinceEpoch(us_, true);
}

DateTime DateTime::toLocal() const {
    if (!utc_) return *this;
    return fromMicrosecondsSinceEpoch(us_, false);
}

DateTime::Fields DateTime::fields() const {
    Fields f{};
    const std::int64_t sec = floorDiv(us_, kUsPerSecond);
    f.microsecond = static_cast<int>(us_ - sec * kUsPerSecond);
    std::int64_t shifted = sec;
    if (!utc_) {
        GDateTimePtr local = localSecond(us_);
        f.offsetSeconds = local ? static_cast<int>(g_date_time_get_utc_offset(local.get()) / G_TIME_SPAN_SECOND) : 0;
        shifted += f.offsetSeconds;
    }
    const std::int64_t days = floorDiv(shifted, 86400);
    const std::int64_t rest = shifted - days * 86400;
    const CivilDate date = CivilDate::fromDayNumber(days);
    f.year = date.year();
    f.month = date.month();
    f.day = date.day();
    f.weekday = date.weekday();
    f.hour = static_cast<int>(rest / 3600);
    f.minute = static_cast<int>(rest / 60 % 60);
    f.second = static_cast<int>(rest % 60);
    return f;
}

int DateTime::year() const { return fields().year; }
int DateTime::month() const { return fields().month; }
int DateTime::day() const { return fields().day; }
int DateTime::hour() const { return fields().hour; }
int DateTime::minute() const { return fields().minute; }
int DateTime::second() const { return fields().second; }
int DateTime::microsecond() const { return fields().microsecond; }
int DateTime::weekday() const { return fields().weekday; }
int DateTime::utcOffsetSeconds() const { return utc_ ? 0 : fields().offsetSeconds; }

CivilDate DateTime::date() const {
    const Fields f = fields();
    return CivilDate(f.year, f.month, f.day);
}

DateTime DateTime::add(Microseconds d) const {
    DateTime out = *this;
    out.us_ += d.count();
    out.form_.dateOnly = false;
    return out;
}

DateTime DateTime::addDays(int days) const {
    if (utc_) return add(Microseconds(static_cast<std::int64_t>(days) * kUsPerDay));
    const Fields f = fields();
    DateTime out = fromFields(false, f.year, f.month, f.day + days, f.hour, f.minute, f.second, f.microsecond);
    out.form_ = form_;
    return out;
}

DateTime DateTime::localMidnight() const {
    const DateTime local = toLocal();
    const Fields f = local.fields();
    return fromFields(false, f.year, f.month, f.day, 0, 0, 0, 0);
}

std::string DateTime::toIso8601() const {
    // Which zone the text is written in, and the fields in that zone.
    Zone zone = form_.zone;
    if (zone == Zone::Default) zone = utc_ ? Zone::Z : Zone::None;
    if (zone == Zone::None && utc_) zone = Zone::Z;
    if ((zone == Zone::Z || zone == Zone::Offset) && !utc_) zone = Zone::None;
    Fields f;
    if (zone == Zone::Offset) {
        f = fromMicrosecondsSinceEpoch(us_ + static_cast<std::int64_t>(form_.offsetMinutes) * 60 * kUsPerSecond, true)
                .fields();
    } else {
        f = fields();
    }
    char buf[64];
    if (form_.dateOnly && !utc_ && f.hour == 0 && f.minute == 0 && f.second == 0 && f.microsecond == 0) {
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", f.year, f.month, f.day);
        return buf;
    }
    std::string out;
    const bool seconds = form_.hasSeconds || f.second != 0 || f.microsecond != 0;
    if (seconds)
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d:%02d", f.year, f.month, f.day, f.hour, f.minute,
                      f.second);
    else
        std::snprintf(buf, sizeof buf, "%04d-%02d-%02dT%02d:%02d", f.year, f.month, f.day, f.hour, f.minute);
    out = buf;
    if (seconds) {
        int digits = form_.fractionDigits;
        if (digits < 0) digits = (f.microsecond % 1000 == 0) ? 3 : 6;
        // Never drop precision the value has.
        int scale = 1;
        for (int k = digits; k < 6; ++k) scale *= 10;
        if (f.microsecond % scale != 0) digits = 6, scale = 1;
        if (digits > 0) {
            std::snprintf(buf, sizeof buf, ".%0*d", digits, f.microsecond / scale);
            out += buf;
        }
    }
    if (zone == Zone::Z) {
        out += 'Z';
    } else if (zone == Zone::Offset) {
        const int m = std::abs(form_.offsetMinutes);
        std::snprintf(buf, sizeof buf, "%c%02d:%02d", form_.offsetMinutes < 0 ? '-' : '+', m / 60, m % 60);
        out += buf;
    }
    return out;
}

}  // namespace platform
