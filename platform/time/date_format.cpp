#include "platform/time/date_format.h"

#include <unicode/udat.h>
#include <unicode/udatpg.h>
#include <unicode/ustring.h>

#include <cstdio>
#include <cstdlib>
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

}  // namespace

std::string formatDatePattern(const DateTime& moment, std::string_view pattern, const std::string& locale) {
    return formatWith(moment, toUtf16(pattern), locale);
}

std::string bestDatePattern(std::string_view skeleton, const std::string& locale) {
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

std::string formatDateSkeleton(const DateTime& moment, std::string_view skeleton, const std::string& locale) {
    const std::string pattern = bestDatePattern(skeleton, locale);
    if (pattern.empty()) return {};
    return formatWith(moment, toUtf16(pattern), locale);
}

}  // namespace platform
