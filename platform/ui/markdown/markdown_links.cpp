#include "platform/ui/markdown/markdown_links.h"

#include <gio/gio.h>

#include <memory>

#include "platform/async/developer_lines.h"
#include "platform/state/providers.h"

namespace platform {

namespace {

struct UriPtr {
    GUri* uri = nullptr;
    explicit UriPtr(const std::string& text) {
        if (!text.empty() && text.size() <= 32768) uri = g_uri_parse(text.c_str(), G_URI_FLAGS_ENCODED, nullptr);
    }
    ~UriPtr() {
        if (uri) g_uri_unref(uri);
    }
    UriPtr(const UriPtr&) = delete;
    UriPtr& operator=(const UriPtr&) = delete;
};

bool schemeIs(GUri* uri, const char* scheme) {
    const char* s = g_uri_get_scheme(uri);
    return s && g_ascii_strcasecmp(s, scheme) == 0;
}

bool isWeb(GUri* uri) { return schemeIs(uri, "http") || schemeIs(uri, "https"); }

int effectivePort(GUri* uri) {
    int port = g_uri_get_port(uri);
    if (port > 0) return port;
    return schemeIs(uri, "https") ? 443 : 80;
}

bool sameOrigin(GUri* a, GUri* b) {
    const char* ha = g_uri_get_host(a);
    const char* hb = g_uri_get_host(b);
    return isWeb(a) && isWeb(b) && g_ascii_strcasecmp(g_uri_get_scheme(a), g_uri_get_scheme(b)) == 0 && ha && hb &&
           g_ascii_strcasecmp(ha, hb) == 0 && effectivePort(a) == effectivePort(b);
}

bool startsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

bool isInAppPath(GUri* uri) {
    const std::string path = g_uri_get_path(uri) ? g_uri_get_path(uri) : "";
    if (startsWith(path, "/@") || startsWith(path, "/%40") || startsWith(path, "/c/")) return true;
    return path == "/people" && g_uri_get_query(uri) != nullptr;
}

}  // namespace

bool isOpenableLink(const std::string& url) {
    UriPtr u(url);
    if (!u.uri) return false;
    if (isWeb(u.uri)) {
        const char* host = g_uri_get_host(u.uri);
        return host && *host;
    }
    if (schemeIs(u.uri, "mailto")) {
        const char* path = g_uri_get_path(u.uri);
        return !g_uri_get_host(u.uri) && path && *path && path[0] != '/';
    }
    return false;
}

LinkDestination linkDestination(const std::string& url, const std::string& webBase) {
    if (!isOpenableLink(url)) return LinkDestination::refused;
    UriPtr u(url);
    UriPtr base(webBase);
    if (base.uri && sameOrigin(u.uri, base.uri) && isInAppPath(u.uri)) return LinkDestination::inApp;
    return LinkDestination::browser;
}

RouteRequest inAppRequest(const std::string& url) {
    UriPtr u(url);
    RouteRequest r;
    if (!u.uri) return r;
    r.path = g_uri_get_path(u.uri) ? g_uri_get_path(u.uri) : "";
    r.query = g_uri_get_query(u.uri) ? g_uri_get_query(u.uri) : "";
    r.fragment = g_uri_get_fragment(u.uri) ? g_uri_get_fragment(u.uri) : "";
    return r;
}

LinkDestination LinkOpener::open(const std::string& url) const {
    LinkDestination where = linkDestination(url, webBase);
    if (where == LinkDestination::inApp && !(openInApp && openInApp(inAppRequest(url))))
        where = LinkDestination::browser;
    if (where == LinkDestination::browser && openInBrowser) openInBrowser(url);
    return where;
}

LinkOpener defaultLinkOpener() {
    LinkOpener o;
    o.openInApp = [](const RouteRequest& r) { return RouteRequests::dispatch(r); };
    o.openInBrowser = [](const std::string& url) {
        g_app_info_launch_default_for_uri_async(
            url.c_str(), nullptr, nullptr,
            [](GObject*, GAsyncResult* res, gpointer) {
                GError* error = nullptr;
                if (!g_app_info_launch_default_for_uri_finish(res, &error))
                    DeveloperLines::write("[links] the desktop did not open a link");
                g_clear_error(&error);
            },
            nullptr);
    };
    return o;
}

const Provider<LinkOpener> linkOpenerProvider("linkOpenerProvider", [](Ref) { return defaultLinkOpener(); });

}  // namespace platform
