#include "platform/router/uri.h"

#include <cctype>

namespace platform {

namespace {

bool isSchemeStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) != 0; }
bool isSchemeChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '+' || c == '-' || c == '.';
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string decode(const std::string& text, bool plusIsSpace) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c == '%' && i + 2 < text.size()) {
            int hi = hexValue(text[i + 1]);
            int lo = hexValue(text[i + 2]);
            if (hi >= 0 && lo >= 0) {
                out.push_back(static_cast<char>(hi * 16 + lo));
                i += 2;
                continue;
            }
        }
        if (c == '+' && plusIsSpace) {
            out.push_back(' ');
            continue;
        }
        out.push_back(c);
    }
    return out;
}

}  // namespace

std::string encodeComponent(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        if (std::isalnum(c) != 0 || c == '-' || c == '.' || c == '_' || c == '~') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(hex[c >> 4]);
            out.push_back(hex[c & 0x0F]);
        }
    }
    return out;
}

std::string decodeComponent(const std::string& text) { return decode(text, false); }
std::string decodeQueryComponent(const std::string& text) { return decode(text, true); }

std::string encodeQuery(const QueryPairs& pairs) {
    std::string out;
    for (const auto& [k, v] : pairs) {
        if (!out.empty()) out.push_back('&');
        out += encodeComponent(k);
        out.push_back('=');
        out += encodeComponent(v);
    }
    return out;
}

Uri Uri::parse(const std::string& text) {
    Uri u;
    std::size_t pos = 0;
    // scheme ":" -- only when the text starts with a scheme and the colon
    // comes before any "/", "?" or "#".
    if (!text.empty() && isSchemeStart(text[0])) {
        std::size_t i = 1;
        while (i < text.size() && isSchemeChar(text[i])) ++i;
        if (i < text.size() && text[i] == ':') {
            u.scheme_ = text.substr(0, i);
            pos = i + 1;
        }
    }
    if (text.compare(pos, 2, "//") == 0) {
        std::size_t end = text.find_first_of("/?#", pos + 2);
        if (end == std::string::npos) end = text.size();
        u.hasAuthority_ = true;
        u.authority_ = text.substr(pos + 2, end - pos - 2);
        pos = end;
    }
    std::size_t pathEnd = text.find_first_of("?#", pos);
    if (pathEnd == std::string::npos) pathEnd = text.size();
    u.path_ = text.substr(pos, pathEnd - pos);
    pos = pathEnd;
    if (pos < text.size() && text[pos] == '?') {
        std::size_t end = text.find('#', pos + 1);
        if (end == std::string::npos) end = text.size();
        u.hasQuery_ = true;
        u.query_ = text.substr(pos + 1, end - pos - 1);
        pos = end;
    }
    if (pos < text.size() && text[pos] == '#') {
        u.hasFragment_ = true;
        u.fragment_ = text.substr(pos + 1);
    }
    return u;
}

Uri Uri::fromParts(std::string path, const QueryPairs& query, std::string fragment) {
    Uri u;
    u.path_ = std::move(path);
    u = u.withQuery(query);
    if (!fragment.empty()) {
        u.hasFragment_ = true;
        u.fragment_ = std::move(fragment);
    }
    return u;
}

std::vector<std::string> Uri::decodedPathSegments() const {
    std::vector<std::string> out;
    std::size_t start = 0;
    if (!path_.empty() && path_[0] == '/') start = 1;
    if (start >= path_.size()) return out;
    while (true) {
        std::size_t end = path_.find('/', start);
        if (end == std::string::npos) {
            out.push_back(decodeComponent(path_.substr(start)));
            break;
        }
        out.push_back(decodeComponent(path_.substr(start, end - start)));
        start = end + 1;
    }
    return out;
}

QueryPairs Uri::queryPairs() const {
    QueryPairs out;
    if (query_.empty()) return out;
    std::size_t start = 0;
    while (start <= query_.size()) {
        std::size_t end = query_.find('&', start);
        if (end == std::string::npos) end = query_.size();
        std::string part = query_.substr(start, end - start);
        if (!part.empty()) {
            std::size_t eq = part.find('=');
            if (eq == std::string::npos)
                out.emplace_back(decodeQueryComponent(part), "");
            else
                out.emplace_back(decodeQueryComponent(part.substr(0, eq)), decodeQueryComponent(part.substr(eq + 1)));
        }
        start = end + 1;
    }
    return out;
}

std::map<std::string, std::string> Uri::queryParameters() const {
    std::map<std::string, std::string> out;
    for (auto& [k, v] : queryPairs()) out[k] = v;
    return out;
}

std::optional<std::string> Uri::queryParameter(const std::string& key) const {
    std::optional<std::string> found;
    for (auto& [k, v] : queryPairs())
        if (k == key) found = v;
    return found;
}

bool Uri::hasQueryKey(const std::string& key) const { return queryParameter(key).has_value(); }

Uri Uri::withPath(std::string encodedPath) const {
    Uri u = *this;
    u.path_ = std::move(encodedPath);
    return u;
}

Uri Uri::withQuery(const QueryPairs& pairs) const {
    Uri u = *this;
    u.query_ = encodeQuery(pairs);
    u.hasQuery_ = !pairs.empty();
    return u;
}

Uri Uri::withoutQuery() const {
    Uri u = *this;
    u.query_.clear();
    u.hasQuery_ = false;
    return u;
}

Uri Uri::withoutFragment() const {
    Uri u = *this;
    u.fragment_.clear();
    u.hasFragment_ = false;
    return u;
}

std::string Uri::toString() const {
    std::string out;
    if (!scheme_.empty()) {
        out += scheme_;
        out.push_back(':');
    }
    if (hasAuthority_) {
        out += "//";
        out += authority_;
    }
    out += path_;
    if (hasQuery_) {
        out.push_back('?');
        out += query_;
    }
    if (hasFragment_) {
        out.push_back('#');
        out += fragment_;
    }
    return out;
}

std::string Uri::pathAndQuery() const {
    std::string out = path_;
    if (hasQuery_ && !query_.empty()) {
        out.push_back('?');
        out += query_;
    }
    return out;
}

}  // namespace platform
