#include "app/config/router/route_builders.h"

#include "app/config/router/router_hooks.h"

namespace quorvane {

using platform::GoRoute;
using platform::RouteContext;
using platform::RouterState;


GoRoute placeholderRoute(std::string path, std::string name, std::string page, RouteArguments args,
                         std::vector<GoRoute> children, std::optional<PageShellOptions> shell) {
    GoRoute g;
    g.path = std::move(path);
    g.name = std::move(name);
    g.routes = std::move(children);
    g.builder = [name = g.name, page, args, shell](RouteContext& ctx, const RouterState& s) -> Gtk::Widget* {
        Gtk::Widget* built = arrivedPage(ctx, s, name);
        if (!built) built = placeholderPage(page, args ? args(s) : PageArguments{});
        return shell ? inPageShell(ctx, built, *shell) : built;
    };
    return g;
}

std::string orNone(const std::optional<std::string>& v) { return v ? *v : "(none)"; }
std::string queryOrNone(const RouterState& s, const char* key) { return orNone(s.queryParameter(key)); }

std::string namedExtraText(const RouterState& s, const char* key, const char* fallback) {
    if (const auto* map = std::any_cast<std::map<std::string, std::any>>(&s.extra)) {
        auto it = map->find(key);
        if (it != map->end())
            if (const auto* text = std::any_cast<std::string>(&it->second)) return *text;
    }
    return fallback;
}

GoRoute plainRoute(std::string path, std::string name, std::string page) {
    return placeholderRoute(std::move(path), std::move(name), std::move(page));
}

Gtk::Widget* arrivedOrPlaceholder(RouteContext& ctx, const RouterState& s, const std::string& page,
                                  const PageArguments& args) {
    if (Gtk::Widget* built = arrivedPage(ctx, s, s.name)) return built;
    return placeholderPage(page, args);
}

PageArguments inShell(bool wideOnly, PageArguments args, const std::string& location) {
    args.emplace_back("shell", std::string("AppNavShell, wideOnly ") + boolText(wideOnly) +
                                   (location.empty() ? "" : ", location " + location));
    return args;
}

PageArguments keyedArguments(std::string key, PageArguments args) {
    args.emplace_back("key", std::move(key));
    return args;
}

std::string routeParam(const RouterState& s, const char* key) { return s.pathParameter(key).value_or(""); }

}  // namespace quorvane
