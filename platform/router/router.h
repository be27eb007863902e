#pragma once
// The declarative URL router and its page stack.
//
// A navigation resolves its location first: the global redirect runs (also
// for a location that matches no route), then the redirects of the matched
// routes from the top-level route down; each redirect restarts resolution at
// the new location, at most `redirectLimit` times in a row. A location that
// still matches no route goes to the error handler (which may navigate
// elsewhere) or, without one, to the router's error page. Exceeding the
// redirect limit or a failing redirect shows the error page.
//
// Navigations run one at a time in the order they were asked for; redirects
// and exit guards may wait. Pages being left ask their route's exit guard;
// one that answers false cancels the navigation.
//
// go() replaces the stack with the matched routes, one page each (so the
// parent routes of a location are the pages below it). push() puts the
// matched leaf on top and answers, when that page is popped, the value it
// was popped with (an empty std::any when it was popped without one or
// taken away by another navigation).
#include <any>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/future.h"
#include "platform/router/back_dispatcher.h"
#include "platform/router/navigator_observer.h"
#include "platform/router/route.h"
#include "platform/router/route_matcher.h"
#include "platform/state/provider_types.h"

namespace platform {

// Whether a pushed page's location becomes the reported current location
// (off: the location of the last page reached by go). Read from the
// router's container; off for a router without one. Kept.
extern const Provider<bool> imperativePushBecomesLocationProvider;

struct RouterConfig {
    std::vector<GoRoute> routes{};
    std::string initialLocation = "/";
    Redirect redirect{};  // global; runs first on every navigation
    ErrorHandler onException{};
    int redirectLimit = 5;
    std::vector<std::shared_ptr<NavigatorObserver>> observers{};
    // The page shown for the router's own errors (state.error says which);
    // the navigator has a plain one when this is empty.
    PageBuilder errorBuilder{};
    // How long a redirect or an exit guard may take. One that has not
    // answered by then is reported and counts as no redirect / "stay", so a
    // future that never completes cannot stall every later navigation. A
    // guard that asks the person (`GoRoute::onExitAsksUser`) has no limit.
    Duration guardTimeLimit = std::chrono::seconds(10);
};

// A page without a route of its own (a primer, a gallery, an editor), pushed
// on the back stack over the current page. Escape and Back pop it with no value.
struct PageRoute {
    std::string name{};  // for observers and logs
    std::function<Gtk::Widget*(RouteContext&)> builder{};
    // Shown as a full-screen dialog (the navigator gives it no chrome of its own).
    bool fullscreenDialog = false;
    // Asked before the page is popped (Back, Escape, pop); false keeps it.
    // It may ask the person, so it has no time limit.
    std::function<Future<bool>()> onExit{};
};

// One page of the stack.
struct PageEntry {
    const GoRoute* route = nullptr;  // null for the router's error page and route-less pages
    RouterState state;
    bool imperative = false;
    // Set for a page pushed without a route.
    std::shared_ptr<const PageRoute> page;
    PageInfo info() const;
};

class Router : public std::enable_shared_from_this<Router> {
public:
    // Throws std::invalid_argument for a malformed route tree.
    static std::shared_ptr<Router> create(RouterConfig config);
    ~Router();
    Router(const Router&) = delete;
    Router& operator=(const Router&) = delete;

    // The container redirects, guards and builders read providers from.
    void attachContainer(ProviderContainer* container) { container_ = container; }
    ProviderContainer* container() const { return container_; }
    // The route tree as configured.
    const std::vector<GoRoute>& routes() const { return config_.routes; }
    RouteContext context() { return RouteContext(*this, container_); }

    // Navigates to the initial location once, unless a navigation was asked
    // for before. The navigator widget calls it when it is first shown.
    void start();
    bool started() const { return started_; }

    void go(const std::string& location, std::any extra = {});
    Future<std::any> push(const std::string& location, std::any extra = {});
    // Replaces the top page; answers like push().
    Future<std::any> pushReplacement(const std::string& location, std::any extra = {});
    // Pushes a page that has no route over the current one; answers the value
    // it is popped with (nothing for Escape or Back). The reported location
    // stays the one below it.
    Future<std::any> pushPage(PageRoute page);
    // Pops the top page (after its exit guard), answering `value` to its push.
    // Throws std::logic_error when there is nothing to pop.
    void pop(std::any value = {});
    bool canPop() const { return stack_.size() > 1; }

    // By route name: the location of the named route with its parameters.
    // Throws std::invalid_argument for an unknown name or a missing parameter.
    std::string namedLocation(const std::string& name, const std::map<std::string, std::string>& pathParameters = {},
                              const QueryPairs& queryParameters = {}) const;
    void goNamed(const std::string& name, const std::map<std::string, std::string>& pathParameters = {},
                 const QueryPairs& queryParameters = {}, std::any extra = {});
    Future<std::any> pushNamed(const std::string& name, const std::map<std::string, std::string>& pathParameters = {},
                               const QueryPairs& queryParameters = {}, std::any extra = {});

    // Whether the location's path matches a declared route (no redirect runs).
    bool matches(const std::string& location) const;
    // The full pattern of every declared route, parents before their children.
    std::vector<std::string> routePatterns() const;

    // The reported current location, with query and fragment; "" before the
    // first navigation landed.
    std::string location() const;
    Uri locationUri() const { return Uri::parse(location()); }
    const std::vector<PageEntry>& pages() const { return stack_; }
    const PageEntry* top() const { return stack_.empty() ? nullptr : &stack_.back(); }
    bool isNavigating() const { return running_; }

    // Fires after every navigation that changed the stack, with the reported
    // location. Closing the registration (or dropping it) removes it.
    using Listener = std::function<void(const Uri&)>;
    [[nodiscard]] BackDispatcher::Registration addLocationListener(Listener listener);
    // Fires after every change of the stack (pages added, removed or given a new state).
    [[nodiscard]] BackDispatcher::Registration addStackListener(std::function<void()> listener);
    void addObserver(std::shared_ptr<NavigatorObserver> observer) { config_.observers.push_back(std::move(observer)); }

    BackDispatcher& backDispatcher() { return back_; }
    const PageBuilder& errorBuilder() const { return config_.errorBuilder; }

    // Completes once every navigation asked for so far has been handled.
    Future<void> idle();

private:
    explicit Router(RouterConfig config);

    enum class Kind { go, push, pushReplacement, pop, pushPage };
    struct Request {
        Kind kind;
        std::string location;
        std::any extra;
        std::optional<Promise<std::any>> result;
        std::any popValue;
        bool fromErrorHandler = false;
        std::shared_ptr<const PageRoute> page{};
    };
    struct Resolution {
        Uri uri;
        std::optional<std::vector<RouteMatch>> matches;
        std::string error;  // set: show the error page
    };

    void enqueue(Request r);
    static Future<void> runQueue(std::shared_ptr<Router> self);
    static Future<Resolution> resolve(std::shared_ptr<Router> self, std::string location, std::any extra);
    static Future<void> perform(std::shared_ptr<Router> self, Request r);
    static Future<bool> confirmExit(std::shared_ptr<Router> self, std::vector<PageEntry> leaving);

    RouterState stateFor(const Uri& uri, const RouteMatch& m, const std::any& extra) const;
    RouterState globalState(const Uri& uri, const std::optional<std::vector<RouteMatch>>& matches,
                            const std::any& extra) const;
    std::vector<PageEntry> entriesFor(const Resolution& res, const std::any& extra) const;
    PageEntry errorEntry(const Uri& uri, const std::string& error, const std::any& extra) const;
    void commit(std::vector<PageEntry> next, Kind kind);

    RouterConfig config_;
    std::vector<CompiledRoute> compiled_;
    ProviderContainer* container_ = nullptr;
    std::vector<PageEntry> stack_;
    std::map<std::string, Promise<std::any>> pending_;  // push answers by page key
    std::vector<Request> queue_;
    bool running_ = false;
    bool started_ = false;
    bool asked_ = false;
    std::uint64_t pushCount_ = 0;
    std::vector<Promise<void>> idleWaiters_;
    std::vector<std::pair<std::uint64_t, Listener>> locationListeners_;
    std::vector<std::pair<std::uint64_t, std::function<void()>>> stackListeners_;
    std::uint64_t nextListenerId_ = 1;
    bool inErrorHandler_ = false;
    BackDispatcher back_;
};

}  // namespace platform
