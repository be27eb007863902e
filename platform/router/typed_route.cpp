#include "platform/router/typed_route.h"

#include <cctype>
#include <limits>

#include "platform/base/ascii.h"

namespace platform {

bool convertBool(const std::string& text) {
    if (text == "true") return true;
    if (text == "false") return false;
    throw QueryConversionError("Cannot convert \"" + text + "\" into a bool.");
}

std::optional<std::int64_t> convertInt(const std::string& text) {
    std::size_t b = 0;
    std::size_t e = text.size();
    while (b < e && isAsciiSpace(text[b])) ++b;
    while (e > b && isAsciiSpace(text[e - 1])) --e;
    if (b == e) return std::nullopt;
    bool negative = false;
    if (text[b] == '+' || text[b] == '-') {
        negative = text[b] == '-';
        ++b;
    }
    int base = 10;
    if (e - b > 2 && text[b] == '0' && text[b + 1] == 'x') {
        base = 16;
        b += 2;
    }
    if (b == e) return std::nullopt;
    // Accumulate as a negative number so that the smallest value fits.
    const std::int64_t min = std::numeric_limits<std::int64_t>::min();
    std::int64_t acc = 0;
    for (std::size_t i = b; i < e; ++i) {
        char c = text[i];
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F')
            d = c - 'A' + 10;
        else
            return std::nullopt;
        if (acc < (min + d) / base) return std::nullopt;
        acc = acc * base - d;
    }
    if (negative) return acc;
    if (acc == min) return std::nullopt;
    return -acc;
}

std::optional<std::string> queryText(const RouterState& s, const std::string& key) { return s.queryParameter(key); }

std::optional<bool> queryBool(const RouterState& s, const std::string& key) {
    auto v = s.queryParameter(key);
    if (!v) return std::nullopt;
    return convertBool(*v);
}

std::optional<std::int64_t> queryInt(const RouterState& s, const std::string& key) {
    auto v = s.queryParameter(key);
    if (!v) return std::nullopt;
    return convertInt(*v);
}

std::string pathParam(const RouterState& s, const std::string& key) {
    auto v = s.pathParameter(key);
    if (!v) throw std::invalid_argument("the route has no path parameter \"" + key + "\"");
    return *v;
}

LocationBuilder& LocationBuilder::path(const std::string& fixed) {
    path_ += fixed;
    return *this;
}

LocationBuilder& LocationBuilder::segment(const std::string& value) {
    if (path_.empty() || path_.back() != '/') path_.push_back('/');
    path_ += encodeComponent(value);
    return *this;
}

LocationBuilder& LocationBuilder::query(const std::string& key, const std::optional<std::string>& value) {
    if (value) query_.emplace_back(key, *value);
    return *this;
}

LocationBuilder& LocationBuilder::query(const std::string& key, const std::optional<bool>& value) {
    if (value) query_.emplace_back(key, *value ? "true" : "false");
    return *this;
}

LocationBuilder& LocationBuilder::query(const std::string& key, const std::optional<std::int64_t>& value) {
    if (value) query_.emplace_back(key, std::to_string(*value));
    return *this;
}

std::string LocationBuilder::build() const {
    std::string p = path_.empty() ? "/" : path_;
    return Uri::fromParts(p, query_).toString();
}

}  // namespace platform
