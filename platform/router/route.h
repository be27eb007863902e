#pragma once
// Route declarations and the state a matched route sees.
//
//   GoRoute{.path = "/", .name = "main", .builder = ..., .routes = {
//       GoRoute{.path = "case/:caseId", .name = "case", .builder = ...},
//   }}
//
// Top-level paths begin with "/", child paths are relative to their parent.
// A segment may hold one parameter after a fixed prefix ("@:handle").
// Siblings are tried in declaration order, depth first.
#include <any>
#include <functional>
#include <map>
#include <optional>
#include <stdexcept>
#include <typeinfo>
#include <string>
#include <vector>

#include "platform/async/future.h"
#include "platform/router/uri.h"

namespace Gtk {
class Widget;
}

namespace platform {

class ProviderContainer;
class Router;

// A navigation's extra read as the wrong type: a developer error with both
// type names, caught by the navigator (the error page), never a crash.
class RouteExtraError : public std::logic_error {
public:
    RouteExtraError(const std::string& route, const std::type_info& held, const std::type_info& wanted);
};

// What a matched route (or a redirect) sees of the navigation.
struct RouterState {
    Uri uri;                      // the whole location
    std::string matchedLocation;  // the part matched by this route, e.g. "/case/a%2Fb"
    std::string fullPath;         // the route's full pattern, e.g. "/case/:caseId"
    std::string name;             // the route's name, may be empty
    std::map<std::string, std::string> pathParameters;  // decoded
    std::any extra;               // the navigation's in-memory argument
    std::string pageKey;          // the page's identity in the stack
    std::string error;            // set on the router's own error page

    const std::string& path() const { return uri.path(); }
    std::optional<std::string> queryParameter(const std::string& key) const { return uri.queryParameter(key); }
    std::optional<std::string> pathParameter(const std::string& key) const {
        auto it = pathParameters.find(key);
        if (it == pathParameters.end()) return std::nullopt;
        return it->second;
    }
    // The navigation's extra as a T; nothing when there is none. An extra of
    // another type throws RouteExtraError.
    template <class T>
    std::optional<T> extraAs() const {
        if (!extra.has_value()) return std::nullopt;
        if (const T* v = std::any_cast<T>(&extra)) return *v;
        throw RouteExtraError(fullPath.empty() ? name : fullPath, extra.type(), typeid(T));
    }
    // As extraAs(), and RouteExtraError when there is none.
    template <class T>
    T requireExtra() const {
        if (!extra.has_value()) throw RouteExtraError(fullPath.empty() ? name : fullPath, typeid(void), typeid(T));
        return *extraAs<T>();
    }
};

// Handed to builders, redirects and guards: the router and, when one is
// attached, the provider container the application runs under.
class RouteContext {
public:
    RouteContext(Router& router, ProviderContainer* container) : router_(&router), container_(container) {}
    Router& router() const { return *router_; }
    bool hasContainer() const { return container_ != nullptr; }
    // Throws std::logic_error when no container is attached.
    ProviderContainer& container() const;

private:
    Router* router_;
    ProviderContainer* container_;
};

// Answers the location to go to instead, or nothing to stay.
using Redirect = std::function<Future<std::optional<std::string>>(RouteContext&, const RouterState&)>;
// Answers whether the page may be left.
using ExitGuard = std::function<Future<bool>(RouteContext&, const RouterState&)>;
// Builds the page widget (owned by the navigator from then on).
using PageBuilder = std::function<Gtk::Widget*(RouteContext&, const RouterState&)>;
// Called when a location matches no route; it may navigate elsewhere.
using ErrorHandler = std::function<void(RouteContext&, const RouterState&, Router&)>;

struct GoRoute {
    std::string path{};
    std::string name{};
    PageBuilder builder{};
    Redirect redirect{};
    ExitGuard onExit{};
    // The guard asks the person ("Discard changes?"): it has no time limit,
    // since they answer when they choose.
    bool onExitAsksUser = false;
    // Throws when the matched state cannot be read (a query value that does
    // not convert); the navigation then ends on the error page.
    std::function<void(const RouterState&)> check{};
    std::vector<GoRoute> routes{};
};

// Ready-made answers for redirects that need not wait.
inline Future<std::optional<std::string>> noRedirect() {
    return Future<std::optional<std::string>>::ready(std::nullopt);
}
inline Future<std::optional<std::string>> redirectTo(std::string location) {
    return Future<std::optional<std::string>>::ready(std::optional<std::string>(std::move(location)));
}

}  // namespace platform
