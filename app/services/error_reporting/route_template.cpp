#include "app/services/error_reporting/route_template.h"

#include <algorithm>
#include <mutex>


namespace quorvane {
namespace {

struct Segment {
    std::string prefix;  // the whole segment when fixed
    bool param = false;
    std::string suffix;
};

struct Pattern {
    std::string text;
    std::vector<Segment> segments;
    std::size_t fixed = 0;
};

bool identStart(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool identTail(char c) { return identStart(c) || (c >= '0' && c <= '9'); }

std::vector<std::string_view> split(std::string_view path) {
    std::vector<std::string_view> out;
    std::size_t pos = 1;
    while (pos <= path.size()) {
        std::size_t next = path.find('/', pos);
        out.push_back(path.substr(pos, next == std::string_view::npos ? std::string_view::npos : next - pos));
        if (next == std::string_view::npos) break;
        pos = next + 1;
    }
    return out;
}

// "" and a trailing "/" are folded as the router folds them.
std::string_view normalized(std::string_view path) {
    while (path.size() > 1 && path.back() == '/') path.remove_suffix(1);
    return path;
}

std::optional<Pattern> compile(const std::string& text) {
    if (text.empty() || text[0] != '/') return std::nullopt;
    Pattern p;
    p.text = std::string(normalized(text));
    if (p.text == "/") return p;
    for (std::string_view seg : split(p.text)) {
        Segment s;
        auto colon = seg.find(':');
        if (colon == std::string_view::npos) {
            s.prefix = seg;
            ++p.fixed;
        } else {
            std::size_t end = colon + 1;
            if (end >= seg.size() || !identStart(seg[end])) return std::nullopt;
            while (end < seg.size() && identTail(seg[end])) ++end;
            s.prefix = seg.substr(0, colon);
            s.param = true;
            s.suffix = seg.substr(end);
        }
        p.segments.push_back(std::move(s));
    }
    return p;
}

bool segmentFits(const Segment& s, std::string_view seg) {
    if (!s.param) return seg == s.prefix;
    if (seg.size() <= s.prefix.size() + s.suffix.size()) return false;
    return seg.substr(0, s.prefix.size()) == s.prefix && seg.substr(seg.size() - s.suffix.size()) == s.suffix;
}

bool fits(const Pattern& p, std::string_view path) {
    if (path == p.text) return true;
    if (p.segments.empty()) return path == "/";
    auto segs = split(path);
    if (segs.size() != p.segments.size()) return false;
    for (std::size_t i = 0; i < segs.size(); ++i)
        if (!segmentFits(p.segments[i], segs[i])) return false;
    return true;
}

struct Registry {
    std::mutex mutex;
    std::vector<Pattern> patterns;
    std::string apiHost;
    std::string reportingHost;
};

Registry& registry() {
    static Registry* r = new Registry();  // kept for the life of the process
    return *r;
}

std::string lower(std::string_view s) {
    std::string out(s);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return out;
}

// The length of "http://" or "https://" at the start, any case; 0 otherwise.
std::size_t schemeLength(std::string_view t) {
    for (std::string_view scheme : {"http://", "https://"})
        if (t.size() >= scheme.size() && lower(t.substr(0, scheme.size())) == scheme) return scheme.size();
    return 0;
}

// The host of an http(s) URL without user information and port, lower-cased.
std::string hostOf(std::string_view url) {
    std::size_t start = schemeLength(url);
    if (start == 0) return {};
    std::string_view authority = url.substr(start, url.find_first_of("/?#", start) - start);
    if (auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    if (!authority.empty() && authority[0] == '[') return lower(authority.substr(0, authority.find(']') + 1));
    return lower(authority.substr(0, authority.find(':')));
}

}  // namespace

void addRoutePatterns(const std::vector<std::string>& patterns) {
    auto& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    for (const auto& t : patterns) {
        auto p = compile(t);
        if (!p) continue;
        bool known =
            std::any_of(r.patterns.begin(), r.patterns.end(), [&](const Pattern& q) { return q.text == p->text; });
        if (!known) r.patterns.push_back(std::move(*p));
    }
}

void resetRoutePatterns() {
    auto& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.patterns.clear();
}

std::optional<std::string> knownRoutePattern(std::string_view text) {
    std::string_view path = normalized(text.substr(0, text.find_first_of("?#")));
    if (path.empty() || path[0] != '/') return std::nullopt;
    auto& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    const Pattern* best = nullptr;
    for (const auto& p : r.patterns)
        if (fits(p, path) && (!best || p.fixed > best->fixed)) best = &p;
    if (!best) return std::nullopt;
    return best->text;
}

std::optional<std::string> routeTemplateOf(std::string_view text) {
    std::string_view t = text.substr(0, text.find_first_of("?#"));
    if (std::size_t scheme = schemeLength(t)) {
        auto slash = t.find('/', scheme);
        t = slash == std::string_view::npos ? std::string_view("/") : t.substr(slash);
    }
    if (t.empty() || t[0] != '/') return std::nullopt;
    return knownRoutePattern(t).value_or(kUnmatchedRoute);
}

std::optional<std::string> urlTemplateOf(std::string_view url) {
    std::size_t scheme = schemeLength(url);
    if (scheme == 0) return std::nullopt;
    std::string host = hostOf(url);
    auto path = routeTemplateOf(url);
    if (!path) return std::nullopt;
    std::string origin = lower(url.substr(0, scheme));
    if (isReportedHost(host)) {
        // The port travels with a known host, nothing else of the authority.
        std::string_view authority = url.substr(scheme, url.find_first_of("/?#", scheme) - scheme);
        if (auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
        origin += lower(authority);
    } else {
        origin += kRedactedHost;
    }
    return origin + (path->front() == '/' ? "" : "/") + *path;
}

std::string hostOfUrl(std::string_view url) { return hostOf(url); }

void setApiHost(const std::string& host) {
    auto& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.apiHost = lower(host);
}

void setErrorReportingHost(const std::string& host) {
    auto& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    r.reportingHost = lower(host);
}

bool isReportedHost(std::string_view host) {
    if (host.empty()) return false;
    auto& r = registry();
    std::lock_guard<std::mutex> lock(r.mutex);
    std::string h = lower(host);
    return h == r.apiHost || h == r.reportingHost;
}

}  // namespace quorvane
