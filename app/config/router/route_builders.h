#pragma once
// Small helpers the route tables share: a route whose page is the arrived
// one (by route name) or a placeholder naming its arguments, optionally in
// the page shell; path parameters, query values and extras read leniently.
#include <any>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/config/router/records/feature_locations.h"
#include "app/widgets/shared/placeholder_page.h"
#include "platform/router/route.h"
#include "platform/router/typed_route.h"

namespace quorvane {

// The placeholder page's arguments (its PageArguments), spelled out so the
// route tables' headers need no view's header.
using RouteArguments = std::function<std::vector<std::pair<std::string, std::string>>(const platform::RouterState&)>;

platform::GoRoute placeholderRoute(std::string path, std::string name, std::string page, RouteArguments args = nullptr,
                                   std::vector<platform::GoRoute> children = {},
                                   std::optional<PageShellOptions> shell = std::nullopt);

// A route of a page that takes no arguments.
platform::GoRoute plainRoute(std::string path, std::string name, std::string page);

// The page that has arrived under the route's name; until then one that
// names it and its arguments.
Gtk::Widget* arrivedOrPlaceholder(platform::RouteContext& ctx, const platform::RouterState& s, const std::string& page,
                                  const PageArguments& args = {});

// The navigation shell around pages outside the main page comes with the
// page shell; until then the page names it.
PageArguments inShell(bool wideOnly, PageArguments args, const std::string& location = {});

// The arguments with the page's key (the id that makes it a page of its own).
PageArguments keyedArguments(std::string key, PageArguments args);

// The path parameter, or "" when the route has none of that name.
std::string routeParam(const platform::RouterState& s, const char* key);

// A typed route under the name its record declares.
template <class R>
platform::GoRoute typedRoute(std::string path, std::vector<platform::GoRoute> children = {}) {
    return platform::typedGoRoute<R>(std::move(path), R::kName, std::move(children));
}

// The query value, or "(none)" when it is missing.
std::string queryOrNone(const platform::RouterState& s, const char* key);
std::string orNone(const std::optional<std::string>& v);

// The text under `key` when the navigation's extra is a map of named values
// (the dean's pages pass names so); `fallback` otherwise.
std::string namedExtraText(const platform::RouterState& s, const char* key, const char* fallback);

// The navigation's extra when it is a T; nothing for none or another type.
template <class T>
std::optional<T> extraIf(const platform::RouterState& s) {
    if (const T* v = std::any_cast<T>(&s.extra)) return *v;
    return std::nullopt;
}

}  // namespace quorvane
