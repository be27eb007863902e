#pragma once
// Typed route records: a small immutable value per page that holds its path
// parameters, query parameters and optional extra, turns itself into a
// location, navigates there, and builds its page when the router reaches it.
//
//   struct CaseRoute : TypedRoute {
//       std::string caseId;
//       std::optional<bool> showFeedback;
//       static CaseRoute fromState(const RouterState& s);
//       std::string location() const override;
//       Gtk::Widget* build(RouteContext& ctx, const RouterState& s) const;
//   };
//   typedGoRoute<CaseRoute>("case/:caseId", "case")
//
// A record may also declare
//   Future<std::optional<std::string>> redirect(RouteContext&, const RouterState&) const;
//   Future<bool> onExit(RouteContext&, const RouterState&) const;
// and, for an exit guard that asks the person, so has no time limit,
//   static constexpr bool exitGuardAsksUser = true;
// fromState() is run when the location is reached; when it throws (a query
// value that does not convert) the navigation ends on the error page.
#include <any>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/router/route.h"
#include "platform/router/router.h"

namespace platform {

// A query value that does not convert to the parameter's type.
class QueryConversionError : public std::invalid_argument {
public:
    explicit QueryConversionError(const std::string& what) : std::invalid_argument(what) {}
};

// "true" or "false", exactly; anything else throws QueryConversionError
// ("Cannot convert \"yes\" into a bool.").
bool convertBool(const std::string& text);
// An optional sign and decimal digits, or the sign, "0x" and hexadecimal
// digits; surrounding white space ignored. Anything else (or a value beyond
// 64 bits) is nothing.
std::optional<std::int64_t> convertInt(const std::string& text);

// Query readers: an absent key is always nothing.
std::optional<std::string> queryText(const RouterState& s, const std::string& key);
std::optional<bool> queryBool(const RouterState& s, const std::string& key);  // throws on a bad value
std::optional<std::int64_t> queryInt(const RouterState& s, const std::string& key);
// The path parameter; throws std::invalid_argument when the route has none of that name.
std::string pathParam(const RouterState& s, const std::string& key);

// Builds "path?query" with the query values that are present, in the order added.
class LocationBuilder {
public:
    LocationBuilder& path(const std::string& fixed);          // appended as written
    LocationBuilder& segment(const std::string& value);       // appended as one encoded component
    LocationBuilder& query(const std::string& key, const std::optional<std::string>& value);
    LocationBuilder& query(const std::string& key, const std::optional<bool>& value);
    LocationBuilder& query(const std::string& key, const std::optional<std::int64_t>& value);
    std::string build() const;

private:
    std::string path_;
    QueryPairs query_;
};

class TypedRoute {
public:
    virtual ~TypedRoute() = default;
    virtual std::string location() const = 0;
    // The in-memory argument passed along with push or go; never in the location.
    virtual std::any extra() const { return {}; }

    void go(Router& router) const { router.go(location(), extra()); }
    Future<std::any> push(Router& router) const { return router.push(location(), extra()); }
    Future<std::any> pushReplacement(Router& router) const { return router.pushReplacement(location(), extra()); }
};

template <class R>
GoRoute typedGoRoute(std::string path, std::string name, std::vector<GoRoute> routes = {}) {
    GoRoute g;
    g.path = std::move(path);
    g.name = std::move(name);
    g.routes = std::move(routes);
    g.check = [](const RouterState& s) { (void)R::fromState(s); };
    g.builder = [](RouteContext& ctx, const RouterState& s) -> Gtk::Widget* { return R::fromState(s).build(ctx, s); };
    if constexpr (requires(const R& r, RouteContext& c, const RouterState& s) { r.redirect(c, s); }) {
        g.redirect = [](RouteContext& ctx, const RouterState& s) -> Future<std::optional<std::string>> {
            std::optional<R> record;
            try {
                record.emplace(R::fromState(s));
            } catch (const QueryConversionError&) {
                return noRedirect();  // check() turns it into the error page
            }
            return record->redirect(ctx, s);
        };
    }
    if constexpr (requires(const R& r, RouteContext& c, const RouterState& s) { r.onExit(c, s); }) {
        g.onExit = [](RouteContext& ctx, const RouterState& s) { return R::fromState(s).onExit(ctx, s); };
        if constexpr (requires { R::exitGuardAsksUser; }) g.onExitAsksUser = R::exitGuardAsksUser;
    }
    return g;
}

}  // namespace platform
