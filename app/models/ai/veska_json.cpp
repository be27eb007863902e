#include "app/models/ai/veska_json.h"

#include <charconv>
#include <cmath>

namespace quorvane::veska {

bool isWhiteCodePoint(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
           c == 0x3000 || c == 0xFEFF;
}

namespace {

// The code point starting at `i` and its length in bytes; a byte that starts
// no well-formed sequence counts as itself, one byte long.
std::pair<char32_t, std::size_t> codePointAt(std::string_view s, std::size_t i) {
    const auto b = static_cast<unsigned char>(s[i]);
    if (b < 0x80) return {b, 1};
    std::size_t n = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 0;
    if (n == 0 || i + n > s.size()) return {0xFFFFFFFF, 1};
    char32_t c = b & (0x7F >> n);
    for (std::size_t k = 1; k < n; ++k) {
        const auto t = static_cast<unsigned char>(s[i + k]);
        if ((t & 0xC0) != 0x80) return {0xFFFFFFFF, 1};
        c = (c << 6) | (t & 0x3F);
    }
    return {c, n};
}

// The start of the code point that ends at `end` (exclusive).
std::size_t lastCodePointStart(std::string_view s, std::size_t end) {
    std::size_t i = end - 1;
    while (i > 0 && end - i < 4 && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) --i;
    return i;
}

}  // namespace

std::string_view trimStartView(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        auto [c, n] = codePointAt(text, i);
        if (!isWhiteCodePoint(c)) break;
        i += n;
    }
    return text.substr(i);
}

std::string_view trimEndView(std::string_view text) {
    std::size_t end = text.size();
    while (end > 0) {
        const std::size_t start = lastCodePointStart(text, end);
        auto [c, n] = codePointAt(text, start);
        if (start + n != end || !isWhiteCodePoint(c)) break;
        end = start;
    }
    return text.substr(0, end);
}

std::string_view trimView(std::string_view text) { return trimEndView(trimStartView(text)); }

const Json* field(const Json& object, const char* key) {
    if (!object.is_object()) return nullptr;
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

const Json* field(const Json& object, const char* snake, const char* camel) {
    const Json* v = field(object, snake);
    if (v == nullptr || v->is_null()) v = field(object, camel);
    return v;
}

Json objectOf(const Json* value) { return value != nullptr && value->is_object() ? *value : Json::object(); }

std::optional<std::string> textOf(const Json* value) {
    if (value == nullptr || value->is_null()) return std::nullopt;
    if (value->is_string()) return value->get<std::string>();
    return value->dump();
}

std::optional<std::string> stringOf(const Json* value) {
    if (value == nullptr || !value->is_string()) return std::nullopt;
    return value->get<std::string>();
}

std::optional<std::string> nonEmptyTrimmed(const Json* value) {
    auto text = textOf(value);
    if (!text) return std::nullopt;
    std::string t = trim(*text);
    if (t.empty()) return std::nullopt;
    return t;
}

std::int64_t intOf(const Json* value) {
    if (value == nullptr || value->is_null()) return 0;
    if (value->is_number_integer()) return value->get<std::int64_t>();
    if (value->is_number_float()) {
        const double d = value->get<double>();
        if (!std::isfinite(d) || std::fabs(d) > 9.2e18) return 0;
        return static_cast<std::int64_t>(std::trunc(d));
    }
    const std::string raw = value->is_string() ? value->get<std::string>() : value->dump();
    const std::string text = trim(raw);
    std::int64_t out = 0;
    const char* begin = text.data();
    const char* end = text.data() + text.size();
    if (begin != end && *begin == '+') ++begin;
    auto [ptr, ec] = std::from_chars(begin, end, out);
    if (ec != std::errc() || ptr != end || begin == end) return 0;
    return out;
}

}  // namespace quorvane::veska
