#include "app/services/error_reporting/text_bounds.h"

#include <cstdint>

namespace quorvane::text_bounds {
namespace {

// Decodes the code point at `i` and its byte length; invalid bytes count as
// one unit of their own.
std::uint32_t decode(std::string_view s, std::size_t i, std::size_t& len) {
    auto c = static_cast<unsigned char>(s[i]);
    if (c < 0x80) {
        len = 1;
        return c;
    }
    std::size_t n = (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : (c & 0xF8) == 0xF0 ? 4 : 1;
    if (i + n > s.size()) n = 1;
    len = n;
    if (n == 1) return 0xFFFD;
    std::uint32_t cp = c & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3F);
    return cp;
}

bool isBlank(std::uint32_t cp) {
    switch (cp) {
        case 0x09: case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x20: case 0x85: case 0xA0: case 0x1680:
        case 0x2028: case 0x2029: case 0x202F: case 0x205F: case 0x3000: case 0xFEFF:
            return true;
        default:
            return cp >= 0x2000 && cp <= 0x200A;
    }
}

bool isLineBreak(std::uint32_t cp) { return cp == 0x0A || cp == 0x0D || cp == 0x2028 || cp == 0x2029; }

}  // namespace

std::size_t utf16Length(std::string_view text) {
    std::size_t units = 0;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t len = 0;
        std::uint32_t cp = decode(text, i, len);
        units += cp >= 0x10000 ? 2 : 1;
        i += len;
    }
    return units;
}

std::string cutUtf16(std::string_view text, std::size_t maxUnits) {
    std::size_t units = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        std::size_t len = 0;
        std::uint32_t cp = decode(text, i, len);
        std::size_t u = cp >= 0x10000 ? 2 : 1;
        if (units + u > maxUnits) break;
        units += u;
        i += len;
    }
    return std::string(text.substr(0, i));
}

std::string trim(std::string_view text) {
    std::size_t begin = 0;
    while (begin < text.size()) {
        std::size_t len = 0;
        if (!isBlank(decode(text, begin, len))) break;
        begin += len;
    }
    std::size_t end = begin;
    for (std::size_t i = begin; i < text.size();) {
        std::size_t len = 0;
        bool blank = isBlank(decode(text, i, len));
        i += len;
        if (!blank) end = i;
    }
    return std::string(text.substr(begin, end - begin));
}

std::string_view firstLine(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        std::size_t len = 0;
        if (isLineBreak(decode(text, i, len))) return text.substr(0, i);
        i += len;
    }
    return text;
}

bool hasLineBreak(std::string_view text) { return firstLine(text).size() != text.size(); }

std::size_t wordCount(std::string_view text) {
    std::size_t words = 0;
    bool inWord = false;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t len = 0;
        bool blank = isBlank(decode(text, i, len));
        i += len;
        if (!blank && !inWord) ++words;
        inWord = !blank;
    }
    return words;
}

bool containsBlank(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        std::size_t len = 0;
        if (isBlank(decode(text, i, len))) return true;
        i += len;
    }
    return false;
}

}  // namespace quorvane::text_bounds
