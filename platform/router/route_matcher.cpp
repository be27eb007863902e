#include "platform/router/route_matcher.h"

#include <cctype>
#include <set>
#include <stdexcept>

namespace platform {

namespace {

std::vector<std::string> splitRaw(const std::string& path) {
    std::vector<std::string> out;
    std::size_t start = (!path.empty() && path[0] == '/') ? 1 : 0;
    if (start >= path.size()) return out;
    while (true) {
        std::size_t end = path.find('/', start);
        if (end == std::string::npos) {
            out.push_back(path.substr(start));
            break;
        }
        out.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

bool isNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

CompiledRoute::Segment compileSegment(const std::string& seg, const std::string& where) {
    CompiledRoute::Segment out;
    std::size_t colon = seg.find(':');
    if (colon == std::string::npos) {
        out.prefix = seg;
        return out;
    }
    out.prefix = seg.substr(0, colon);
    std::size_t end = colon + 1;
    while (end < seg.size() && isNameChar(seg[end])) ++end;
    out.param = seg.substr(colon + 1, end - colon - 1);
    out.suffix = seg.substr(end);
    if (out.param.empty()) throw std::invalid_argument("route path " + where + ": parameter without a name");
    if (out.suffix.find(':') != std::string::npos)
        throw std::invalid_argument("route path " + where + ": one parameter per segment");
    return out;
}

void compileInto(const GoRoute& r, const std::string& parentFull, bool topLevel, std::set<std::string>& names,
                 std::set<std::string> paramsAbove, CompiledRoute& out) {
    if (topLevel && (r.path.empty() || r.path[0] != '/'))
        throw std::invalid_argument("top-level route path must begin with \"/\": " + r.path);
    if (!topLevel && r.path.empty()) throw std::invalid_argument("child route path is empty");
    if (!topLevel && r.path[0] == '/')
        throw std::invalid_argument("child route path must be relative: " + r.path);
    if (!r.name.empty() && !names.insert(r.name).second)
        throw std::invalid_argument("route name used twice: " + r.name);
    out.route = &r;
    std::string own = r.path;
    if (topLevel) {
        out.fullPath = normalizePath(own);
    } else if (parentFull == "/") {
        out.fullPath = "/" + own;
    } else {
        out.fullPath = parentFull + (own.empty() ? "" : "/" + own);
    }
    for (const auto& s : splitRaw(topLevel ? normalizePath(own) : own)) {
        auto seg = compileSegment(s, out.fullPath);
        if (!seg.param.empty() && !paramsAbove.insert(seg.param).second)
            throw std::invalid_argument("route path " + out.fullPath + ": parameter repeated: " + seg.param);
        out.segments.push_back(std::move(seg));
    }
    out.children.resize(r.routes.size());
    for (std::size_t i = 0; i < r.routes.size(); ++i)
        compileInto(r.routes[i], out.fullPath, false, names, paramsAbove, out.children[i]);
}

bool matchSegment(const CompiledRoute::Segment& pat, const std::string& raw, std::map<std::string, std::string>& params) {
    if (pat.param.empty()) return raw == pat.prefix;
    if (raw.size() <= pat.prefix.size() + pat.suffix.size()) return false;
    if (raw.compare(0, pat.prefix.size(), pat.prefix) != 0) return false;
    if (raw.compare(raw.size() - pat.suffix.size(), pat.suffix.size(), pat.suffix) != 0) return false;
    params[pat.param] = decodeComponent(raw.substr(pat.prefix.size(), raw.size() - pat.prefix.size() - pat.suffix.size()));
    return true;
}

bool matchFrom(const std::vector<CompiledRoute>& routes, const std::vector<std::string>& segs, std::size_t pos,
               const std::string& locationSoFar, const std::map<std::string, std::string>& paramsSoFar,
               std::vector<RouteMatch>& out) {
    for (const auto& node : routes) {
        if (pos + node.segments.size() > segs.size()) continue;
        std::map<std::string, std::string> params = paramsSoFar;
        bool ok = true;
        for (std::size_t i = 0; i < node.segments.size() && ok; ++i) ok = matchSegment(node.segments[i], segs[pos + i], params);
        if (!ok) continue;
        std::string loc = locationSoFar;
        for (std::size_t i = 0; i < node.segments.size(); ++i) {
            if (loc.empty() || loc.back() != '/') loc.push_back('/');
            loc += segs[pos + i];
        }
        if (loc.empty()) loc = "/";
        std::size_t next = pos + node.segments.size();
        out.push_back(RouteMatch{&node, loc, params});
        if (next == segs.size()) return true;
        if (matchFrom(node.children, segs, next, loc, params, out)) return true;
        out.pop_back();
    }
    return false;
}

const CompiledRoute* findIn(const std::vector<CompiledRoute>& routes, const std::string& name) {
    for (const auto& n : routes) {
        if (n.route->name == name) return &n;
        if (auto* c = findIn(n.children, name)) return c;
    }
    return nullptr;
}

}  // namespace

std::string normalizePath(const std::string& encodedPath) {
    if (encodedPath.empty()) return "/";
    std::string p = encodedPath;
    if (p[0] != '/') p.insert(p.begin(), '/');
    while (p.size() > 1 && p.back() == '/') p.pop_back();
    return p;
}

std::vector<CompiledRoute> compileRoutes(const std::vector<GoRoute>& routes) {
    std::vector<CompiledRoute> out(routes.size());
    std::set<std::string> names;
    for (std::size_t i = 0; i < routes.size(); ++i) compileInto(routes[i], "", true, names, {}, out[i]);
    return out;
}

std::optional<std::vector<RouteMatch>> matchPath(const std::vector<CompiledRoute>& routes,
                                                 const std::string& encodedPath) {
    std::vector<RouteMatch> out;
    auto segs = splitRaw(normalizePath(encodedPath));
    if (matchFrom(routes, segs, 0, "", {}, out)) return out;
    return std::nullopt;
}

const CompiledRoute* findNamed(const std::vector<CompiledRoute>& routes, const std::string& name) {
    return findIn(routes, name);
}

}  // namespace platform
