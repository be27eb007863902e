#include "app/services/error_reporting/route_template.h"

namespace quorvane {
namespace {

bool isLower(char c) { return c >= 'a' && c <= 'z'; }
bool isWordTail(char c) { return isLower(c) || c == '-' || c == '_'; }
bool isIdentStart(char c) { return (c >= 'A' && c <= 'Z') || isLower(c) || c == '_'; }
bool isIdentTail(char c) { return isIdentStart(c) || (c >= '0' && c <= '9'); }

bool isStaticWord(std::string_view s) {
    if (s.empty() || s.size() > 40 || !isLower(s[0])) return false;
    for (char c : s.substr(1))
        if (!isWordTail(c)) return false;
    return true;
}

bool isParameter(std::string_view s) {
    if (s.size() < 2 || s.size() > 65 || s[0] != ':' || !isIdentStart(s[1])) return false;
    for (char c : s.substr(2))
        if (!isIdentTail(c)) return false;
    return true;
}

}  // namespace

std::optional<std::string> pathTemplateOf(std::string_view text) {
    std::string_view t = text.substr(0, text.find_first_of("?#"));
    for (std::string_view scheme : {"http://", "https://"}) {
        if (t.size() >= scheme.size()) {
            bool same = true;
            for (std::size_t i = 0; i < scheme.size(); ++i)
                if ((t[i] | 0x20) != scheme[i] && t[i] != scheme[i]) same = false;
            if (same) {
                auto slash = t.find('/', scheme.size());
                t = slash == std::string_view::npos ? std::string_view("/") : t.substr(slash);
                break;
            }
        }
    }
    if (t.empty() || t[0] != '/') return std::nullopt;
    std::string out;
    std::size_t pos = 1;
    out += '/';
    while (pos <= t.size()) {
        std::size_t next = t.find('/', pos);
        std::string_view seg = t.substr(pos, next == std::string_view::npos ? std::string_view::npos : next - pos);
        if (seg.empty() || seg == "*" || isStaticWord(seg) || isParameter(seg))
            out += seg;
        else
            out += ":param";
        if (next == std::string_view::npos) break;
        out += '/';
        pos = next + 1;
    }
    return out;
}

}  // namespace quorvane
