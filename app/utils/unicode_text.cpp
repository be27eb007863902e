#include "app/utils/unicode_text.h"

#include <glib.h>
#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include <memory>

namespace quorvane::text {

namespace {

std::string fromGlib(gchar* s) {
    std::string out = s ? s : "";
    g_free(s);
    return out;
}

// A valid UTF-8 copy: invalid bytes become U+FFFD so GLib never sees them.
std::string valid(std::string_view s) {
    if (g_utf8_validate(s.data(), static_cast<gssize>(s.size()), nullptr)) return std::string(s);
    return fromGlib(g_utf8_make_valid(s.data(), static_cast<gssize>(s.size())));
}

bool isSpace(gunichar c) { return g_unichar_isspace(c) || c == 0xFEFF || c == 0x85 || c == 0x200B; }

}  // namespace

std::string trim(std::string_view in) {
    const std::string s = valid(in);
    const char* begin = s.c_str();
    const char* end = begin + s.size();
    while (begin < end && isSpace(g_utf8_get_char(begin))) begin = g_utf8_next_char(begin);
    while (end > begin) {
        const char* prev = g_utf8_find_prev_char(begin, end);
        if (!prev || !isSpace(g_utf8_get_char(prev))) break;
        end = prev;
    }
    return std::string(begin, end);
}

bool isBlank(std::string_view s) { return trim(s).empty(); }

std::string toUpper(std::string_view in) {
    const std::string s = valid(in);
    return fromGlib(g_utf8_strup(s.data(), static_cast<gssize>(s.size())));
}

std::string toLower(std::string_view in) {
    const std::string s = valid(in);
    return fromGlib(g_utf8_strdown(s.data(), static_cast<gssize>(s.size())));
}

std::size_t utf16Length(std::string_view in) {
    const std::string s = valid(in);
    std::size_t n = 0;
    for (const char* p = s.c_str(); *p; p = g_utf8_next_char(p)) n += g_utf8_get_char(p) > 0xFFFF ? 2 : 1;
    return n;
}

std::size_t codePointCount(std::string_view in) {
    const std::string s = valid(in);
    return static_cast<std::size_t>(g_utf8_strlen(s.data(), static_cast<gssize>(s.size())));
}

std::vector<std::string> codePoints(std::string_view in) {
    const std::string s = valid(in);
    std::vector<std::string> out;
    for (const char* p = s.c_str(); *p;) {
        const char* next = g_utf8_next_char(p);
        out.emplace_back(p, next);
        p = next;
    }
    return out;
}

std::string firstGrapheme(std::string_view in) {
    const std::string s = valid(in);
    if (s.empty()) return {};
    UErrorCode status = U_ZERO_ERROR;
    const icu::UnicodeString u = icu::UnicodeString::fromUTF8(s);
    std::unique_ptr<icu::BreakIterator> it(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    if (U_FAILURE(status) || !it) return codePoints(s).front();
    it->setText(u);
    const int32_t end = it->following(0);
    std::string out;
    u.tempSubString(0, end == icu::BreakIterator::DONE ? u.length() : end).toUTF8String(out);
    return out;
}

std::vector<std::string> splitWords(std::string_view in) {
    const std::string s = valid(in);
    std::vector<std::string> out;
    std::string current;
    for (const char* p = s.c_str(); *p;) {
        const char* next = g_utf8_next_char(p);
        if (isSpace(g_utf8_get_char(p))) {
            if (!current.empty()) out.push_back(std::move(current));
            current.clear();
        } else {
            current.append(p, next);
        }
        p = next;
    }
    if (!current.empty()) out.push_back(std::move(current));
    return out;
}

std::vector<std::string> split(std::string_view s, char sep) {
    std::vector<std::string> out;
    std::size_t start = 0;
    for (;;) {
        const std::size_t at = s.find(sep, start);
        if (at == std::string_view::npos) {
            out.emplace_back(s.substr(start));
            return out;
        }
        out.emplace_back(s.substr(start, at - start));
        start = at + 1;
    }
}

std::string join(const std::vector<std::string>& parts, std::string_view sep) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) out += sep;
        out += parts[i];
    }
    return out;
}

std::string digitsOf(std::string_view s) {
    std::string out;
    for (char c : s)
        if (c >= '0' && c <= '9') out += c;
    return out;
}

bool isAsciiDigits(std::string_view s) {
    if (s.empty()) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

std::string upperFirst(std::string_view in) {
    const std::string s = valid(in);
    if (s.empty()) return s;
    const char* next = g_utf8_next_char(s.c_str());
    const std::size_t firstLen = static_cast<std::size_t>(next - s.c_str());
    return toUpper(std::string_view(s).substr(0, firstLen)) + s.substr(firstLen);
}

}  // namespace quorvane::text
