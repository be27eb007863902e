#include "platform/router/router.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cxxabi.h>
#include <stdexcept>
#include "platform/async/combinators.h"
#include "platform/async/developer_lines.h"
#include "platform/async/errors.h"
#include "platform/state/providers.h"

namespace platform {

const Provider<bool> imperativePushBecomesLocationProvider("imperativePushBecomesLocationProvider",
                                                           [](Ref) { return false; }, Lifetime::kept);

namespace {

Uri normalized(const std::string& location) {
    Uri u = Uri::parse(location);
    return u.withPath(normalizePath(u.path()));
}

bool redirectsElsewhere(const std::optional<std::string>& next, const Uri& current) {
    return next && normalized(*next).toString() != current.toString();
}

// A redirect or guard that does not answer within the limit is reported and
// answers `fallback`; its late answer is dropped.
template <class T>
Future<T> withinLimit(Future<T> f, Duration limit, T fallback, std::string what) {
    return timeout(std::move(f), limit).catchError([fallback, what, limit](std::exception_ptr e) -> T {
        try {
            std::rethrow_exception(e);
        } catch (const TimeoutError&) {
            DeveloperLines::write("[router] " + what + " did not answer within " +
                                  std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(limit).count()) +
                                  " ms; going on without it");
            reportUnhandledError(e, "router time limit");
            return fallback;
        }
    });
}

}  // namespace

namespace {
std::string typeName(const std::type_info& t) {
    if (t == typeid(void)) return "nothing";
    int status = 0;
    char* name = abi::__cxa_demangle(t.name(), nullptr, nullptr, &status);
    std::string out = status == 0 && name ? name : t.name();
    std::free(name);
    return out;
}
}  // namespace

RouteExtraError::RouteExtraError(const std::string& route, const std::type_info& held, const std::type_info& wanted)
    : std::logic_error("the extra of route " + route + " holds " + typeName(held) + ", not " + typeName(wanted)) {
    DeveloperLines::write(std::string("[router] ") + what());
}

ProviderContainer& RouteContext::container() const {
    if (!container_) throw std::logic_error("no provider container is attached to the router");
    return *container_;
}

PageInfo PageEntry::info() const {
    PageInfo p;
    p.name = state.name;
    p.location = state.uri.toString();
    p.fullPath = state.fullPath;
    p.pageKey = state.pageKey;
    p.imperative = imperative;
    if (page) p.name = page->name;
    return p;
}

namespace {

// A parent page of a chain is reported at the location it matched.
PageInfo infoAt(const std::vector<PageEntry>& stack, std::size_t i) {
    PageInfo p = stack[i].info();
    if (!stack[i].imperative && i + 1 < stack.size() && !stack[i + 1].imperative && stack[i].route)
        p.location = stack[i].state.matchedLocation;
    return p;
}

}  // namespace

// ---------------------------------------------------------------------------
// BackDispatcher

BackDispatcher::Registration BackDispatcher::takePriority(std::function<bool()> handler) {
    std::uint64_t id = nextId_++;
    priorities_.push_back(Priority{id, std::move(handler)});
    auto alive = lifetime_.token();
    return Registration([this, alive, id]() {
        if (!alive) return;
        std::erase_if(priorities_, [id](const Priority& p) { return p.id == id; });
    });
}

BackDispatcher::Registration BackDispatcher::addPopScope(std::string pageKey, std::function<bool()> canPop,
                                                         std::function<void()> onPopRefused) {
    std::uint64_t id = nextId_++;
    scopes_.push_back(Scope{id, std::move(pageKey), std::move(canPop), std::move(onPopRefused)});
    auto alive = lifetime_.token();
    return Registration([this, alive, id]() {
        if (!alive) return;
        std::erase_if(scopes_, [id](const Scope& s) { return s.id == id; });
    });
}

bool BackDispatcher::handleBack() {
    auto priorities = priorities_;
    for (auto it = priorities.rbegin(); it != priorities.rend(); ++it)
        if (it->handler && it->handler()) return true;
    const PageEntry* top = router_->top();
    if (top) {
        auto scopes = scopes_;
        for (auto it = scopes.rbegin(); it != scopes.rend(); ++it) {
            if (it->pageKey != top->state.pageKey) continue;
            if (it->canPop && !it->canPop()) {
                if (it->onPopRefused) it->onPopRefused();
                return true;
            }
        }
    }
    if (router_->canPop()) {
        router_->pop();
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Router


std::shared_ptr<Router> Router::create(RouterConfig config) {
    return std::shared_ptr<Router>(new Router(std::move(config)));
}

Router::Router(RouterConfig config) : config_(std::move(config)), back_(*this) {
    compiled_ = compileRoutes(config_.routes);
}

// Pending push answers are dropped, not completed: the loop may already be
// gone (routers can live until the process exits), and a waiter whose answer
// never comes is unwound with its future.
Router::~Router() = default;

void Router::start() {
    if (started_) return;
    started_ = true;
    if (!asked_) go(config_.initialLocation);
}

void Router::enqueue(Request r) {
    asked_ = true;
    r.fromErrorHandler = inErrorHandler_;
    queue_.push_back(std::move(r));
    if (running_) return;
    running_ = true;
    runQueue(shared_from_this()).ignore();
}

void Router::go(const std::string& location, std::any extra) {
    enqueue(Request{Kind::go, location, std::move(extra), std::nullopt, {}, false});
}

Future<std::any> Router::push(const std::string& location, std::any extra) {
    Promise<std::any> p;
    enqueue(Request{Kind::push, location, std::move(extra), p, {}, false});
    return p.future();
}

Future<std::any> Router::pushReplacement(const std::string& location, std::any extra) {
    Promise<std::any> p;
    enqueue(Request{Kind::pushReplacement, location, std::move(extra), p, {}, false});
    return p.future();
}

Future<std::any> Router::pushPage(PageRoute page) {
    if (!page.builder) throw std::invalid_argument("a pushed page needs a builder");
    Promise<std::any> p;
    Request r{Kind::pushPage, {}, {}, p, {}, false};
    r.page = std::make_shared<const PageRoute>(std::move(page));
    enqueue(std::move(r));
    return p.future();
}

void Router::pop(std::any value) {
    if (!canPop()) throw std::logic_error("there is no page to pop");
    enqueue(Request{Kind::pop, {}, {}, std::nullopt, std::move(value), false});
}

std::string Router::namedLocation(const std::string& name, const std::map<std::string, std::string>& pathParameters,
                                  const QueryPairs& queryParameters) const {
    const CompiledRoute* node = findNamed(compiled_, name);
    if (!node) throw std::invalid_argument("no route named \"" + name + "\"");
    std::string path;
    std::size_t start = 1;
    const std::string& full = node->fullPath;
    while (start <= full.size()) {
        std::size_t end = full.find('/', start);
        if (end == std::string::npos) end = full.size();
        std::string seg = full.substr(start, end - start);
        std::size_t colon = seg.find(':');
        if (colon != std::string::npos) {
            std::size_t nameEnd = colon + 1;
            while (nameEnd < seg.size() && (std::isalnum(static_cast<unsigned char>(seg[nameEnd])) || seg[nameEnd] == '_'))
                ++nameEnd;
            std::string param = seg.substr(colon + 1, nameEnd - colon - 1);
            auto it = pathParameters.find(param);
            if (it == pathParameters.end())
                throw std::invalid_argument("route \"" + name + "\" needs the parameter \"" + param + "\"");
            seg = seg.substr(0, colon) + encodeComponent(it->second) + seg.substr(nameEnd);
        }
        if (!seg.empty()) path += "/" + seg;
        start = end + 1;
    }
    if (path.empty()) path = "/";
    return Uri::fromParts(path, queryParameters).toString();
}

void Router::goNamed(const std::string& name, const std::map<std::string, std::string>& pathParameters,
                     const QueryPairs& queryParameters, std::any extra) {
    go(namedLocation(name, pathParameters, queryParameters), std::move(extra));
}

Future<std::any> Router::pushNamed(const std::string& name, const std::map<std::string, std::string>& pathParameters,
                                   const QueryPairs& queryParameters, std::any extra) {
    return push(namedLocation(name, pathParameters, queryParameters), std::move(extra));
}

bool Router::matches(const std::string& location) const {
    return matchPath(compiled_, normalized(location).path()).has_value();
}

std::vector<std::string> Router::routePatterns() const {
    std::vector<std::string> out;
    std::function<void(const std::vector<CompiledRoute>&)> walk = [&](const std::vector<CompiledRoute>& routes) {
        for (const auto& r : routes) {
            out.push_back(r.fullPath);
            walk(r.children);
        }
    };
    walk(compiled_);
    return out;
}

std::string Router::location() const {
    if (stack_.empty()) return "";
    if (container_ && read(*container_, imperativePushBecomesLocationProvider))
        return stack_.back().state.uri.toString();
    for (auto it = stack_.rbegin(); it != stack_.rend(); ++it)
        if (!it->imperative) return it->state.uri.toString();
    return stack_.back().state.uri.toString();
}

BackDispatcher::Registration Router::addLocationListener(Listener listener) {
    std::uint64_t id = nextListenerId_++;
    locationListeners_.emplace_back(id, std::move(listener));
    std::weak_ptr<Router> weak = weak_from_this();
    return BackDispatcher::Registration([weak, id]() {
        if (auto self = weak.lock())
            std::erase_if(self->locationListeners_, [id](const auto& p) { return p.first == id; });
    });
}

BackDispatcher::Registration Router::addStackListener(std::function<void()> listener) {
    std::uint64_t id = nextListenerId_++;
    stackListeners_.emplace_back(id, std::move(listener));
    std::weak_ptr<Router> weak = weak_from_this();
    return BackDispatcher::Registration([weak, id]() {
        if (auto self = weak.lock())
            std::erase_if(self->stackListeners_, [id](const auto& p) { return p.first == id; });
    });
}

Future<void> Router::idle() {
    if (!running_ && queue_.empty()) return makeReadyFuture();
    Promise<void> p;
    idleWaiters_.push_back(p);
    return p.future();
}

RouterState Router::stateFor(const Uri& uri, const RouteMatch& m, const std::any& extra) const {
    RouterState s;
    s.uri = uri;
    s.matchedLocation = m.matchedLocation;
    s.fullPath = m.node->fullPath;
    s.name = m.node->route->name;
    s.pathParameters = m.pathParameters;
    s.extra = extra;
    s.pageKey = m.matchedLocation;
    return s;
}

RouterState Router::globalState(const Uri& uri, const std::optional<std::vector<RouteMatch>>& matches,
                                const std::any& extra) const {
    if (matches && !matches->empty()) return stateFor(uri, matches->back(), extra);
    RouterState s;
    s.uri = uri;
    s.matchedLocation = uri.path();
    s.extra = extra;
    return s;
}

PageEntry Router::errorEntry(const Uri& uri, const std::string& error, const std::any& extra) const {
    PageEntry e;
    e.state.uri = uri;
    e.state.matchedLocation = uri.path();
    e.state.extra = extra;
    e.state.error = error;
    e.state.pageKey = "!error " + uri.toString();
    return e;
}

std::vector<PageEntry> Router::entriesFor(const Resolution& res, const std::any& extra) const {
    std::vector<PageEntry> out;
    if (!res.error.empty() || !res.matches) {
        out.push_back(errorEntry(res.uri, res.error, extra));
        return out;
    }
    for (const auto& m : *res.matches) {
        PageEntry e;
        e.route = m.node->route;
        e.state = stateFor(res.uri, m, extra);
        out.push_back(std::move(e));
    }
    return out;
}

Future<void> Router::runQueue(std::shared_ptr<Router> self) {
    while (!self->queue_.empty()) {
        Request r = std::move(self->queue_.front());
        self->queue_.erase(self->queue_.begin());
        bool failed = false;
        std::exception_ptr error;
        try {
            auto pendingPerform = perform(self, r);
            co_await std::move(pendingPerform);
        } catch (...) {
            failed = true;
            error = std::current_exception();
        }
        if (failed) {
            if (r.result) r.result->setValue(std::any{});
            reportUnhandledError(error, "router navigation");
        }
    }
    self->running_ = false;
    auto waiters = std::move(self->idleWaiters_);
    self->idleWaiters_.clear();
    for (auto& w : waiters) w.setValue();
}

Future<Router::Resolution> Router::resolve(std::shared_ptr<Router> self, std::string location, std::any extra) {
    RouteContext ctx = self->context();
    int redirects = 0;
    while (true) {
        Uri uri = normalized(location);
        auto matches = matchPath(self->compiled_, uri.path());
        std::optional<std::string> next;
        std::string failure;
        try {
            if (self->config_.redirect) {
                RouterState st = self->globalState(uri, matches, extra);
                auto pendingRedirect = withinLimit(self->config_.redirect(ctx, st), self->config_.guardTimeLimit,
                                                   std::optional<std::string>(), "the global redirect");
                next = co_await std::move(pendingRedirect);
            }
            if (!redirectsElsewhere(next, uri) && matches) {
                next.reset();
                for (const auto& m : *matches) {
                    if (!m.node->route->redirect) continue;
                    RouterState st = self->stateFor(uri, m, extra);
                    auto pendingRedirect =
                        withinLimit(m.node->route->redirect(ctx, st), self->config_.guardTimeLimit,
                                    std::optional<std::string>(), "the redirect of " + m.node->fullPath);
                    auto r = co_await std::move(pendingRedirect);
                    if (redirectsElsewhere(r, uri)) {
                        next = r;
                        break;
                    }
                }
            }
        } catch (...) {
            failure = "redirect failed: " + platform::describeError(std::current_exception());
        }
        if (!failure.empty()) co_return Resolution{uri, std::nullopt, failure};
        if (!redirectsElsewhere(next, uri)) {
            if (matches) {
                for (const auto& m : *matches) {
                    if (!m.node->route->check) continue;
                    try {
                        m.node->route->check(self->stateFor(uri, m, extra));
                    } catch (...) {
                        failure = platform::describeError(std::current_exception());
                    }
                    if (!failure.empty()) co_return Resolution{uri, std::nullopt, failure};
                }
            }
            co_return Resolution{uri, std::move(matches), ""};
        }
        if (++redirects > self->config_.redirectLimit)
            co_return Resolution{uri, std::nullopt, "too many redirects (" + std::to_string(redirects) + ")"};
        location = *next;
    }
}

Future<bool> Router::confirmExit(std::shared_ptr<Router> self, std::vector<PageEntry> leaving) {
    RouteContext ctx = self->context();
    for (auto it = leaving.rbegin(); it != leaving.rend(); ++it) {
        if (it->page && it->page->onExit) {
            bool kept = true;
            try {
                auto asking = it->page->onExit();
                kept = !(co_await std::move(asking));
            } catch (...) {
                reportUnhandledError(std::current_exception(), "page exit guard");
            }
            if (kept) co_return false;
            continue;
        }
        if (!it->route || !it->route->onExit) continue;
        bool ok = false;
        try {
            auto answer = it->route->onExit(ctx, it->state);
            auto pendingOk = it->route->onExitAsksUser
                                 ? std::move(answer)
                                 : withinLimit(std::move(answer), self->config_.guardTimeLimit, false,
                                               "the exit guard of " + it->state.fullPath);
            ok = co_await std::move(pendingOk);
        } catch (...) {
            reportUnhandledError(std::current_exception(), "route exit guard");
            ok = false;
        }
        if (!ok) co_return false;
    }
    co_return true;
}

Future<void> Router::perform(std::shared_ptr<Router> self, Request r) {
    if (r.kind == Kind::pop) {
        if (self->stack_.size() <= 1) co_return;
        PageEntry popped = self->stack_.back();
        std::vector<PageEntry> leavingTop;
        leavingTop.push_back(popped);
        auto pendingOk = confirmExit(self, std::move(leavingTop));
        bool ok = co_await std::move(pendingOk);
        if (!ok || self->stack_.empty() || self->stack_.back().state.pageKey != popped.state.pageKey) co_return;
        std::vector<PageEntry> next(self->stack_.begin(), self->stack_.end() - 1);
        if (!popped.imperative && !next.empty() && !next.back().imperative) {
            // The parent of the chain is now the leaf: its location is what it matched.
            next.back().state.uri = Uri::parse(next.back().state.matchedLocation);
        }
        auto it = self->pending_.find(popped.state.pageKey);
        if (it != self->pending_.end()) {
            it->second.setValue(r.popValue);
            self->pending_.erase(it);
        }
        self->commit(std::move(next), Kind::pop);
        co_return;
    }

    if (r.kind == Kind::pushPage) {
        PageEntry entry;
        entry.page = r.page;
        entry.imperative = true;
        if (!self->stack_.empty()) {
            // It stands over the current page and reports that page's location.
            entry.state.uri = self->stack_.back().state.uri;
            entry.state.matchedLocation = self->stack_.back().state.matchedLocation;
        }
        entry.state.name = r.page->name;
        entry.state.pageKey = "!page " + r.page->name + "-p" + std::to_string(++self->pushCount_);
        std::vector<PageEntry> next = self->stack_;
        next.push_back(entry);
        if (r.result) self->pending_.emplace(entry.state.pageKey, *r.result);
        self->commit(std::move(next), Kind::push);
        co_return;
    }

    auto pendingResolution = resolve(self, r.location, r.extra);
    Resolution res = co_await std::move(pendingResolution);
    if (res.error.empty() && !res.matches) {
        if (self->config_.onException && !r.fromErrorHandler) {
            RouterState st = self->globalState(res.uri, std::nullopt, r.extra);
            st.error = "no route for location: " + res.uri.path();
            RouteContext ctx = self->context();
            self->inErrorHandler_ = true;
            try {
                self->config_.onException(ctx, st, *self);
            } catch (...) {
                reportUnhandledError(std::current_exception(), "router error handler");
            }
            self->inErrorHandler_ = false;
            if (r.result) r.result->setValue(std::any{});
            co_return;
        }
        res.error = "no route for location: " + res.uri.path();
    }

    std::vector<PageEntry> next;
    std::vector<PageEntry> leaving;
    std::vector<PageEntry> fresh = self->entriesFor(res, r.extra);
    if (r.kind == Kind::go) {
        next = std::move(fresh);
        for (const auto& old : self->stack_) {
            bool kept = std::any_of(next.begin(), next.end(),
                                    [&](const PageEntry& n) { return n.state.pageKey == old.state.pageKey; });
            if (!kept) leaving.push_back(old);
        }
    } else {
        PageEntry leaf = fresh.back();
        leaf.imperative = true;
        leaf.state.pageKey = leaf.state.matchedLocation + "-p" + std::to_string(++self->pushCount_);
        next = self->stack_;
        if (r.kind == Kind::pushReplacement && !next.empty()) {
            leaving.push_back(next.back());
            next.pop_back();
        }
        next.push_back(std::move(leaf));
    }
    auto pendingAllowed = confirmExit(self, leaving);
    bool ok = co_await std::move(pendingAllowed);
    if (!ok) {
        if (r.result) r.result->setValue(std::any{});
        co_return;
    }
    for (const auto& gone : leaving) {
        auto it = self->pending_.find(gone.state.pageKey);
        if (it != self->pending_.end()) {
            it->second.setValue(std::any{});
            self->pending_.erase(it);
        }
    }
    if (r.result && r.kind != Kind::go) self->pending_.emplace(next.back().state.pageKey, *r.result);
    self->commit(std::move(next), r.kind);
}

void Router::commit(std::vector<PageEntry> next, Kind kind) {
    std::vector<PageEntry> old = std::move(stack_);
    stack_ = std::move(next);

    auto notify = [&](auto f) {
        auto observers = config_.observers;
        for (auto& o : observers) {
            try {
                f(*o);
            } catch (...) {
                reportUnhandledError(std::current_exception(), "navigator observer");
            }
        }
    };
    switch (kind) {
        case Kind::push:
        case Kind::pushPage: {
            PageInfo route = infoAt(stack_, stack_.size() - 1);
            std::optional<PageInfo> prev;
            if (stack_.size() > 1) prev = infoAt(stack_, stack_.size() - 2);
            notify([&](NavigatorObserver& o) { o.didPush(route, prev ? &*prev : nullptr); });
            break;
        }
        case Kind::pop: {
            PageInfo route = infoAt(old, old.size() - 1);
            std::optional<PageInfo> prev;
            if (!stack_.empty()) prev = infoAt(stack_, stack_.size() - 1);
            notify([&](NavigatorObserver& o) { o.didPop(route, prev ? &*prev : nullptr); });
            break;
        }
        case Kind::pushReplacement: {
            PageInfo route = infoAt(stack_, stack_.size() - 1);
            if (old.size() >= stack_.size() && !old.empty()) {
                PageInfo oldRoute = infoAt(old, old.size() - 1);
                notify([&](NavigatorObserver& o) { o.didReplace(route, oldRoute); });
            } else {
                std::optional<PageInfo> prev;
                if (stack_.size() > 1) prev = infoAt(stack_, stack_.size() - 2);
                notify([&](NavigatorObserver& o) { o.didPush(route, prev ? &*prev : nullptr); });
            }
            break;
        }
        case Kind::go: {
            std::size_t common = 0;
            while (common < old.size() && common < stack_.size() &&
                   old[common].state.pageKey == stack_[common].state.pageKey)
                ++common;
            for (std::size_t i = old.size(); i > common; --i) {
                PageInfo route = infoAt(old, i - 1);
                std::optional<PageInfo> prev;
                if (i >= 2) prev = infoAt(old, i - 2);
                notify([&](NavigatorObserver& o) { o.didRemove(route, prev ? &*prev : nullptr); });
            }
            for (std::size_t i = common; i < stack_.size(); ++i) {
                PageInfo route = infoAt(stack_, i);
                std::optional<PageInfo> prev;
                if (i >= 1) prev = infoAt(stack_, i - 1);
                notify([&](NavigatorObserver& o) { o.didPush(route, prev ? &*prev : nullptr); });
            }
            break;
        }
    }

    auto stackListeners = stackListeners_;
    for (auto& [id, f] : stackListeners) {
        if (std::none_of(stackListeners_.begin(), stackListeners_.end(), [id = id](const auto& p) { return p.first == id; }))
            continue;
        try {
            f();
        } catch (...) {
            reportUnhandledError(std::current_exception(), "router stack listener");
        }
    }
    Uri loc = locationUri();
    auto listeners = locationListeners_;
    for (auto& [id, f] : listeners) {
        if (std::none_of(locationListeners_.begin(), locationListeners_.end(),
                         [id = id](const auto& p) { return p.first == id; }))
            continue;
        try {
            f(loc);
        } catch (...) {
            reportUnhandledError(std::current_exception(), "router location listener");
        }
    }
}

}  // namespace platform
