#include "app/api/realtime_config.h"
#include "platform/base/ascii.h"

#include <glib.h>

namespace quorvane {

std::string RealtimeConfig::toString() const {
    if (!enabled) return "RealtimeConfig(disabled)";
    return std::string("RealtimeConfig(") + (secure ? "https" : "http") + "://" + host + ":" + std::to_string(port) +
           ")";
}

std::ostream& operator<<(std::ostream& out, const RealtimeConfig& config) { return out << config.toString(); }

RealtimeConfig resolveRealtimeConfig(bool enabled, const std::string& endpoint) {
    if (!enabled) return RealtimeConfig::disabled();
    std::string text = platform::asciiTrim(endpoint);
    if (text.empty()) return RealtimeConfig::disabled();
    if (text.find("://") == std::string::npos) text = "https://" + text;

    GUri* uri = g_uri_parse(text.c_str(), G_URI_FLAGS_NONE, nullptr);
    if (!uri) return RealtimeConfig::disabled();
    RealtimeConfig out = RealtimeConfig::disabled();
    const char* host = g_uri_get_host(uri);
    const char* scheme = g_uri_get_scheme(uri);
    const char* path = g_uri_get_path(uri);
    const std::string s = platform::asciiLower(scheme ? scheme : "");
    bool ok = host && *host && (s == "https" || s == "http") && (!path || !*path || std::string(path) == "/") &&
              !g_uri_get_query(uri) && !g_uri_get_fragment(uri) && !g_uri_get_userinfo(uri);
    if (ok) {
        std::string h = host;
        if (h.size() > 2 && h.front() == '[' && h.back() == ']') h = h.substr(1, h.size() - 2);
        h = platform::asciiLower(h);
        int port = g_uri_get_port(uri);
        out.enabled = true;
        out.host = h;
        out.secure = s == "https";
        out.port = port > 0 ? port : (out.secure ? 443 : 80);
    }
    g_uri_unref(uri);
    return out;
}

}  // namespace quorvane

std::size_t std::hash<quorvane::RealtimeConfig>::operator()(const quorvane::RealtimeConfig& c) const noexcept {
    std::size_t h = std::hash<bool>{}(c.enabled);
    h = h * 31 + std::hash<std::string>{}(c.host);
    h = h * 31 + std::hash<int>{}(c.port);
    h = h * 31 + std::hash<bool>{}(c.secure);
    return h;
}
