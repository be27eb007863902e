#include "platform/time/date_format.h"

#include <unicode/udat.h>
#include <unicode/udatpg.h>
#include <unicode/uloc.h>
#include <unicode/ustring.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

namespace {

std::u16string toUtf16(std::string_view s) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t len = 0;
    u_strFromUTF8(nullptr, 0, &len, s.data(), static_cast<int32_t>(s.size()), &status);
    std::u16string out(static_cast<std::size_t>(len), u'\0');
    status = U_ZERO_ERROR;
    u_strFromUTF8(reinterpret_cast<UChar*>(out.data()), len, nullptr, s.data(), static_cast<int32_t>(s.size()),
                  &status);
    if (U_FAILURE(status)) return {};
    return out;
}

std::string toUtf8(const UChar* s, int32_t n) {
    UErrorCode status = U_ZERO_ERROR;
    int32_t len = 0;
    u_strToUTF8(nullptr, 0, &len, s, n, &status);
    std::string out(static_cast<std::size_t>(len), '\0');
    status = U_ZERO_ERROR;
    u_strToUTF8(out.data(), len, nullptr, s, n, &status);
    if (U_FAILURE(status)) return {};
    return out;
}

// A fixed-offset zone equal to the value's own zone at its instant.
std::u16string zoneOf(const DateTime& moment) {
    if (moment.isUtc()) return u"UTC";
    const int off = moment.utcOffsetSeconds();
    const int m = std::abs(off) / 60;
    char buf[32];
    std::snprintf(buf, sizeof buf, "GMT%c%02d:%02d", off < 0 ? '-' : '+', m / 60, m % 60);
    return toUtf16(buf);
}

// Opening a formatter parses the pattern and loads the locale's data: a feed
// formats thousands of dates with a handful of patterns, so each thread keeps
// the formatters it opened (a formatter is not shared between threads).
class FormatterCache {
public:
    ~FormatterCache() { clear(); }
    UDateFormat* get(const std::u16string& pattern, const std::string& locale, const std::u16string& zone) {
        std::u16string key = pattern;
        key.push_back(u'\x1f');
        key.append(zone);
        key.push_back(u'\x1f');
        key.append(locale.begin(), locale.end());
        for (auto& [k, f] : open_)
            if (k == key) return f;
        UErrorCode status = U_ZERO_ERROR;
        UDateFormat* fmt = udat_open(UDAT_PATTERN, UDAT_PATTERN, locale.empty() ? nullptr : locale.c_str(),
                                     reinterpret_cast<const UChar*>(zone.data()), static_cast<int32_t>(zone.size()),
                                     reinterpret_cast<const UChar*>(pattern.data()),
                                     static_cast<int32_t>(pattern.size()), &status);
        if (U_FAILURE(status) || !fmt) {
            if (fmt) udat_close(fmt);
            return nullptr;
        }
        if (open_.size() >= kMax) clear();
        open_.emplace_back(std::move(key), fmt);
        return fmt;
    }

private:
    static constexpr std::size_t kMax = 16;
    void clear() {
        for (auto& [k, f] : open_) udat_close(f);
        open_.clear();
    }
    std::vector<std::pair<std::u16string, UDateFormat*>> open_;
};

std::string formatWith(const DateTime& moment, const std::u16string& pattern, const std::string& locale) {
    thread_local FormatterCache formatters;
    UDateFormat* fmt = formatters.get(pattern, locale, zoneOf(moment));
    if (!fmt) return {};
    const UDate when = static_cast<UDate>(moment.millisecondsSinceEpoch());
    std::vector<UChar> buf(128);
    UErrorCode status = U_ZERO_ERROR;
    int32_t n = udat_format(fmt, when, buf.data(), static_cast<int32_t>(buf.size()), nullptr, &status);
    if (status == U_BUFFER_OVERFLOW_ERROR) {
        buf.resize(static_cast<std::size_t>(n) + 1);
        status = U_ZERO_ERROR;
        n = udat_format(fmt, when, buf.data(), static_cast<int32_t>(buf.size()), nullptr, &status);
    }
    if (U_FAILURE(status)) return {};
    return toUtf8(buf.data(), n);
}

// US English is written here without ICU: opening a formatter maps several
// megabytes of ICU's locale data, and the main page formats its first dates
// as it appears. Anything else goes to ICU.
bool isPlainEnglish(const std::string& locale) {
    const std::string_view id = locale.empty() ? std::string_view(uloc_getDefault()) : std::string_view(locale);
    return id == "en_US" || id == "en_US_POSIX";
}

std::optional<std::string> plainEnglishSkeleton(std::string_view skeleton) {
    struct Entry {
        std::string_view skeleton;
        std::string_view pattern;
    };
    // What ICU 72 answers for US English ("\u202f" before the day period).
    static constexpr std::array<Entry, 8> kPatterns{{
        {"yMMMd", "MMM d, y"},
        {"MMMd", "MMM d"},
        {"EEEMMMd", "EEE, MMM d"},
        {"jm", "h:mm\u202fa"},
        {"hm", "h:mm\u202fa"},
        {"Hm", "HH:mm"},
        {"j", "h\u202fa"},
        {"H", "HH"},
    }};
    for (const auto& e : kPatterns)
        if (e.skeleton == skeleton) return std::string(e.pattern);
    return std::nullopt;
}

void appendNumber(std::string& out, int value, int width) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*d", width, value);
    out += buf;
}

// The pattern's fields in US English, or nothing when the pattern has a
// field or quote this does not write.
std::optional<std::string> plainEnglishFormat(const DateTime& moment, std::string_view pattern) {
    static constexpr std::array<std::string_view, 12> kMonths{"January", "February", "March",     "April",
                                                              "May",     "June",     "July",      "August",
                                                              "September", "October", "November", "December"};
    static constexpr std::array<std::string_view, 7> kDays{"Monday", "Tuesday",  "Wednesday", "Thursday",
                                                           "Friday", "Saturday", "Sunday"};
    const int year = moment.year();
    // Before the Gregorian switch ICU counts Julian dates.
    if (year < 1600 || year > 9999) return std::nullopt;
    std::string out;
    for (std::size_t i = 0; i < pattern.size();) {
        const char c = pattern[i];
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (!letter) {
            if (c == '\'') return std::nullopt;
            out += c;
            ++i;
            continue;
        }
        std::size_t n = 1;
        while (i + n < pattern.size() && pattern[i + n] == c) ++n;
        i += n;
        const int count = static_cast<int>(n);
        switch (c) {
            case 'y':
                if (count == 2) appendNumber(out, year % 100, 2);
                else appendNumber(out, year, count);
                break;
            case 'M': {
                const std::string_view name = kMonths[static_cast<std::size_t>(moment.month() - 1)];
                if (count <= 2) appendNumber(out, moment.month(), count);
                else if (count == 3) out += name.substr(0, 3);
                else if (count == 4) out += name;
                else out += name.substr(0, 1);
                break;
            }
            case 'd':
                if (count > 2) return std::nullopt;
                appendNumber(out, moment.day(), count);
                break;
            case 'E': {
                const std::string_view name = kDays[static_cast<std::size_t>(moment.weekday() - 1)];
                if (count <= 3) out += name.substr(0, 3);
                else if (count == 4) out += name;
                else if (count == 5) out += name.substr(0, 1);
                else return std::nullopt;
                break;
            }
            case 'h':
                if (count > 2) return std::nullopt;
                appendNumber(out, moment.hour() % 12 == 0 ? 12 : moment.hour() % 12, count);
                break;
            case 'H':
                if (count > 2) return std::nullopt;
                appendNumber(out, moment.hour(), count);
                break;
            case 'm':
                if (count > 2) return std::nullopt;
                appendNumber(out, moment.minute(), count);
                break;
            case 'a':
                if (count > 3) return std::nullopt;
                out += moment.hour() < 12 ? "AM" : "PM";
                break;
            default: return std::nullopt;
        }
    }
    return out;
}

}  // namespace

std::string formatDatePattern(const DateTime& moment, std::string_view pattern, const std::string& locale) {
    if (isPlainEnglish(locale))
        if (auto plain = plainEnglishFormat(moment, pattern)) return std::move(*plain);
    return formatWith(moment, toUtf16(pattern), locale);
}

std::string icuDatePattern(const DateTime& moment, std::string_view pattern, const std::string& locale) {
    return formatWith(moment, toUtf16(pattern), locale);
}

std::string icuBestDatePattern(std::string_view skeleton, const std::string& locale) {
    UErrorCode status = U_ZERO_ERROR;
    UDateTimePatternGenerator* gen = udatpg_open(locale.empty() ? nullptr : locale.c_str(), &status);
    if (U_FAILURE(status) || !gen) return {};
    const std::u16string sk = toUtf16(skeleton);
    std::vector<UChar> best(128);
    int32_t n = udatpg_getBestPattern(gen, reinterpret_cast<const UChar*>(sk.data()), static_cast<int32_t>(sk.size()),
                                      best.data(), static_cast<int32_t>(best.size()), &status);
    udatpg_close(gen);
    if (U_FAILURE(status)) return {};
    return toUtf8(best.data(), n);
}

std::string bestDatePattern(std::string_view skeleton, const std::string& locale) {
    if (isPlainEnglish(locale))
        if (auto plain = plainEnglishSkeleton(skeleton)) return std::move(*plain);
    return icuBestDatePattern(skeleton, locale);
}

std::string formatDateSkeleton(const DateTime& moment, std::string_view skeleton, const std::string& locale) {
    const std::string pattern = bestDatePattern(skeleton, locale);
    if (pattern.empty()) return {};
    return formatDatePattern(moment, pattern, locale);
}

}  // namespace platform
