#include "app/utils/phone_e164.h"

#include <glib.h>

#include <algorithm>

#include "app/utils/unicode_text.h"

namespace quorvane {

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// Ten digits with area code and exchange starting 2 to 9.
std::optional<std::string> nanp(const std::string& d) {
    if (d.size() != 10 || !text::isAsciiDigits(d)) return std::nullopt;
    if (d[0] < '2' || d[3] < '2') return std::nullopt;
    return "+1" + d;
}

std::optional<std::string> international(const std::string& d) {
    if (d.size() < 8 || d.size() > 15 || d[0] == '0') return std::nullopt;
    if (d[0] == '1') {
        if (d.size() != 11) return std::nullopt;
        return nanp(d.substr(1));
    }
    return "+" + d;
}

// Only digits, "+", "-", white space, parentheses and dots.
bool allowedCharacters(const std::string& s) {
    for (const char* p = s.c_str(); *p; p = g_utf8_next_char(p)) {
        const gunichar c = g_utf8_get_char(p);
        if ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '(' || c == ')' || c == '.') continue;
        if (g_unichar_isspace(c)) continue;
        return false;
    }
    return true;
}

// Drops a national trunk zero written "(0)" right after a leading country code.
std::string dropTrunkZero(const std::string& s) {
    std::size_t i = 0;
    if (s.compare(0, 1, "+") == 0)
        i = 1;
    else if (s.compare(0, 2, "00") == 0)
        i = 2;
    else
        return s;
    auto skipSpace = [&](std::size_t& k) {
        while (k < s.size() && g_ascii_isspace(s[k])) ++k;
    };
    std::size_t k = i;
    skipSpace(k);
    const std::size_t ccStart = k;
    while (k < s.size() && isDigit(s[k])) ++k;
    const std::size_t ccLen = k - ccStart;
    if (ccLen < 1 || ccLen > 3) return s;
    const std::size_t afterCode = k;
    skipSpace(k);
    if (k >= s.size() || s[k] != '(') return s;
    ++k;
    skipSpace(k);
    if (k >= s.size() || s[k] != '0') return s;
    ++k;
    skipSpace(k);
    if (k >= s.size() || s[k] != ')') return s;
    ++k;
    return s.substr(0, afterCode) + " " + s.substr(k);
}

}  // namespace

std::optional<std::string> PhoneE164::normalize(const std::optional<std::string>& in) {
    const std::string t = text::trim(in.value_or(""));
    if (t.empty()) return std::nullopt;
    if (!allowedCharacters(t)) return std::nullopt;
    const auto plus = std::count(t.begin(), t.end(), '+');
    if (plus >= 2) return std::nullopt;
    if (plus == 1 && t[0] != '+') return std::nullopt;
    const std::string digits = text::digitsOf(dropTrunkZero(t));
    if (digits.empty()) return std::nullopt;
    if (t[0] == '+') return international(digits);
    if (digits.compare(0, 2, "00") == 0) return international(digits.substr(2));
    if (digits.size() == 10) return nanp(digits);
    if (digits.size() == 11 && digits[0] == '1') return nanp(digits.substr(1));
    return std::nullopt;
}

std::string PhoneE164::display(const std::string& t) {
    const auto e164 = normalize(t);
    if (!e164) return text::trim(t);
    if (e164->size() == 12 && e164->compare(0, 2, "+1") == 0) {
        const std::string d = e164->substr(2);
        return "(" + d.substr(0, 3) + ") " + d.substr(3, 3) + "-" + d.substr(6);
    }
    return *e164;
}

bool PhoneE164::isValidOrEmpty(const std::optional<std::string>& t) {
    if (text::trim(t.value_or("")).empty()) return true;
    return normalize(t).has_value();
}

std::optional<std::string> PhoneE164::validateOptional(const std::optional<std::string>& t) {
    if (isValidOrEmpty(t)) return std::nullopt;
    return std::string("Enter a 10-digit US number, or start with + and the country code");
}

}  // namespace quorvane
