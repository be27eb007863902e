#include "app/utils/text_formatter.h"

#include <algorithm>
#include <array>
#include <vector>

#include "app/utils/unicode_text.h"

namespace quorvane {

namespace {

template <std::size_t N>
bool contains(const std::array<std::string_view, N>& list, std::string_view word) {
    return std::find(list.begin(), list.end(), word) != list.end();
}

constexpr std::array<std::string_view, 26> kSmallWords = {
    "a", "an", "and", "as", "at", "but", "by", "for", "from", "in", "into", "nor", "of",
    "on", "or", "per", "the", "to", "up", "via", "with", "yet", "over", "under", "than", "off",
};

constexpr std::array<std::string_view, 31> kAddressAbbreviations = {
    "PO", "APT", "STE", "FL", "BLDG", "RM", "HWY", "RD", "ST", "AVE", "BLVD", "DR", "LN", "CT", "PL", "SQ",
    "TER", "WAY", "NE", "NW", "SE", "SW", "N", "S", "E", "W", "3B", "2A", "1C", "4D", "5E",
};

constexpr std::array<std::string_view, 56> kCredentials = {
    "MD", "DO", "DDS", "DMD", "PHD", "DPM", "DVM", "OD", "DC", "PHARMD", "ND", "NP", "RN", "LPN",
    "CNP", "CRNA", "DNP", "FNP", "ANP", "CNS", "CNM", "MS", "MA", "MBA", "JD", "LLD", "EDD", "PSYD",
    "THD", "DD", "DSC", "DBA", "II", "III", "IV", "V", "JR", "SR", "USA", "LLC", "PC", "PLLC", "PA", "SC",
    "PS", "LLP", "LP", "FACP", "FACS", "FACOG", "FACC", "FAPA", "FAAP", "FAAN", "FACR", "FAAOS",
};

constexpr std::array<std::string_view, 4> kCompanyWords = {"INC", "CORP", "CO", "LTD"};

constexpr std::array<std::string_view, 56> kStateCodes = {
    "AL", "AK", "AZ", "AR", "CA", "CO", "CT", "DE", "FL", "GA", "HI", "ID", "IL", "IN", "IA", "KS", "KY", "LA", "ME",
    "MD", "MA", "MI", "MN", "MS", "MO", "MT", "NE", "NV", "NH", "NJ", "NM", "NY", "NC", "ND", "OH", "OK", "OR", "PA",
    "RI", "SC", "SD", "TN", "TX", "UT", "VT", "VA", "WA", "WV", "WI", "WY", "DC", "PR", "VI", "GU", "AS", "MP",
};

bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

// Digits followed by one of the given two-letter endings (as typed).
bool isOrdinal(std::string_view word, bool anyCase) {
    std::size_t i = 0;
    while (i < word.size() && isAsciiDigit(word[i])) ++i;
    if (i == 0 || word.size() != i + 2) return false;
    std::string suffix(word.substr(i));
    if (anyCase) suffix = text::toLower(suffix);
    static constexpr std::array<std::string_view, 4> kLower = {"st", "nd", "rd", "th"};
    static constexpr std::array<std::string_view, 4> kUpper = {"ST", "ND", "RD", "TH"};
    return anyCase ? contains(kLower, suffix) : contains(kUpper, suffix);
}

// Digits followed by exactly one ASCII letter.
bool isDigitsAndLetter(std::string_view word) {
    if (word.size() < 2) return false;
    const char last = word.back();
    if (!((last >= 'a' && last <= 'z') || (last >= 'A' && last <= 'Z'))) return false;
    return text::isAsciiDigits(word.substr(0, word.size() - 1));
}

template <class F>
std::string mapWords(std::string_view t, F&& f) {
    std::vector<std::string> words = text::splitWords(t);
    for (std::size_t i = 0; i < words.size(); ++i) words[i] = f(words[i], i == 0);
    return text::join(words, " ");
}

}  // namespace

std::string TextFormatter::_capitalizeWord(std::string_view w) {
    if (w.empty()) return std::string(w);
    const std::vector<std::string> cps = text::codePoints(w);
    if (cps.size() == 1) return text::toUpper(w);
    std::string rest;
    for (std::size_t i = 1; i < cps.size(); ++i) rest += cps[i];
    return text::toUpper(cps[0]) + text::toLower(rest);
}

bool TextFormatter::_isAllCaps(std::string_view t) {
    int letters = 0, capitals = 0;
    for (char c : t) {
        if (c >= 'A' && c <= 'Z') ++letters, ++capitals;
        else if (c >= 'a' && c <= 'z') ++letters;
    }
    if (letters == 0) return false;
    return static_cast<double>(capitals) / letters > 0.8;
}

std::string TextFormatter::_toTitleCase(std::string_view t) {
    return mapWords(t, [](const std::string& w, bool first) {
        const std::string lower = text::toLower(w);
        if (!first && contains(kSmallWords, lower)) return lower;
        return _capitalizeWord(w);
    });
}

std::string TextFormatter::_formatCity(std::string_view t) {
    return mapWords(t, [](const std::string& w, bool first) {
        const std::string lower = text::toLower(w);
        const bool small = contains(kSmallWords, lower);
        if (!first && small) return lower;
        if (!small && w.find('-') != std::string::npos) {
            std::vector<std::string> parts = text::split(w, '-');
            for (auto& p : parts) p = _capitalizeWord(p);
            return text::join(parts, "-");
        }
        return _capitalizeWord(w);
    });
}

std::string TextFormatter::_formatState(std::string_view t) {
    const std::string trimmed = text::trim(t);
    const std::string upper = text::toUpper(trimmed);
    if (contains(kStateCodes, upper)) return upper;
    return _toTitleCase(trimmed);
}

std::string TextFormatter::_formatAddress(std::string_view t) {
    return mapWords(t, [](const std::string& w, bool) {
        const std::string upper = text::toUpper(w);
        if (contains(kAddressAbbreviations, upper)) return upper;
        if (text::isAsciiDigits(w)) return w;
        if (w.find('#') != std::string::npos) return upper;
        if (isDigitsAndLetter(w)) return upper;
        if (isOrdinal(w, true)) return text::toLower(w);
        return _capitalizeWord(w);
    });
}

std::string TextFormatter::_formatBusinessName(std::string_view t) {
    return mapWords(t, [](const std::string& w, bool first) {
        const std::string upper = text::toUpper(w);
        if (contains(kCredentials, upper) || contains(kCompanyWords, upper)) return upper;
        const std::string lower = text::toLower(w);
        if (!first && contains(kSmallWords, lower)) return lower;
        if (w.find('&') != std::string::npos) return w;
        return _capitalizeWord(w);
    });
}

std::string TextFormatter::_formatMcMacName(std::string_view w, std::string_view prefix) {
    const std::vector<std::string> cps = text::codePoints(w);
    std::string rest;
    for (std::size_t i = prefix.size(); i < cps.size(); ++i) rest += cps[i];
    return std::string(prefix) + _capitalizeWord(rest);
}

std::string TextFormatter::_formatApostropheName(std::string_view w) {
    const std::vector<std::string> parts = text::split(w, '\'');
    if (parts.size() == 2) return _capitalizeWord(parts[0]) + "'" + _capitalizeWord(parts[1]);
    return _capitalizeWord(w);
}

std::string TextFormatter::_formatName(std::string_view t) {
    return mapWords(t, [](const std::string& w, bool) {
        const std::string upper = text::toUpper(w);
        if (contains(kCredentials, upper)) return upper;
        if (isOrdinal(upper, false)) return upper;
        const std::string lower = text::toLower(w);
        const std::size_t len = text::codePointCount(w);
        if (lower.rfind("mc", 0) == 0 && len >= 3) return _formatMcMacName(w, "Mc");
        if (lower.rfind("mac", 0) == 0 && len >= 4) return _formatMcMacName(w, "Mac");
        if (w.find('-') != std::string::npos) {
            std::vector<std::string> parts = text::split(w, '-');
            for (auto& p : parts) p = _capitalizeWord(p);
            return text::join(parts, "-");
        }
        if (w.find('\'') != std::string::npos) return _formatApostropheName(w);
        return _capitalizeWord(w);
    });
}

std::string TextFormatter::formatNPIText(const std::string& t, TextFieldType type) {
    if (t.empty()) return t;
    if (type == TextFieldType::state) return _formatState(t);
    if (!_isAllCaps(t)) return text::trim(t);
    switch (type) {
        case TextFieldType::name: return _formatName(t);
        case TextFieldType::businessName: return _formatBusinessName(t);
        case TextFieldType::address: return _formatAddress(t);
        case TextFieldType::city: return _formatCity(t);
        case TextFieldType::state: break;
    }
    return _formatState(t);
}

std::optional<std::string> TextFormatter::formatNPIText(const std::optional<std::string>& t, TextFieldType type) {
    if (!t) return t;
    return formatNPIText(*t, type);
}

std::optional<std::string> TextFormatter::cleanZipCode(const std::optional<std::string>& t) {
    if (!t || t->empty()) return t;
    const std::string digits = text::digitsOf(*t);
    if (digits.size() == 9) return digits.substr(0, 5);
    const std::size_t dash = t->find('-');
    if (dash != std::string::npos) return text::trim(std::string_view(*t).substr(0, dash));
    if (digits.size() <= 5) return digits;
    return digits.substr(0, 5);
}

std::string TextFormatter::formatPhoneNumberAsYouType(std::string_view t) {
    const std::string digits = text::digitsOf(t);
    if (digits.empty()) return {};
    std::string out;
    const std::size_t n = std::min<std::size_t>(digits.size(), 10);
    for (std::size_t i = 0; i < n; ++i) {
        if (i == 0) out += '(';
        if (i == 3) out += ") ";
        if (i == 6) out += '-';
        out += digits[i];
    }
    if (digits.size() == 3) out += ')';
    return out;
}

}  // namespace quorvane
