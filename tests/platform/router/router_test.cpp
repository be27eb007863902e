#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/async/combinators.h"
#include "platform/async/test_event_loop.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"

using namespace platform;

namespace {

std::vector<GoRoute> appRoutes() {
    return {
        GoRoute{.path = "/", .name = "main", .routes = {
            GoRoute{.path = "account", .name = "profile", .routes = {
                GoRoute{.path = "settings", .name = "profile-settings"},
            }},
            GoRoute{.path = "case/:caseId", .name = "case", .routes = {
                GoRoute{.path = "edit", .name = "edit-case"},
            }},
            GoRoute{.path = "chat/:chatId", .name = "chat"},
        }},
        GoRoute{.path = "/login", .name = "login"},
        GoRoute{.path = "/not-found", .name = "not-found"},
    };
}

std::vector<std::string> keys(const Router& r) {
    std::vector<std::string> out;
    for (const auto& p : r.pages()) out.push_back(p.state.pageKey);
    return out;
}

struct Recorder : NavigatorObserver {
    std::vector<std::string> events;
    void didPush(const PageInfo& r, const PageInfo* prev) override {
        events.push_back("push " + r.location + (prev ? " over " + prev->location : ""));
    }
    void didPop(const PageInfo& r, const PageInfo* prev) override {
        events.push_back("pop " + r.location + (prev ? " to " + prev->location : ""));
    }
    void didReplace(const PageInfo& n, const PageInfo& o) override {
        events.push_back("replace " + o.location + " with " + n.location);
    }
    void didRemove(const PageInfo& r, const PageInfo*) override { events.push_back("remove " + r.location); }
};

}  // namespace

class RouterTest : public ::testing::Test {
protected:
    TestEventLoop loop;
    // A container where a pushed page's location is the location.
    std::unique_ptr<ProviderContainer> pushedIsLocation() {
        ProviderContainer::Options options;
        options.overrides.push_back(imperativePushBecomesLocationProvider.overrideWithValue(true));
        return std::make_unique<ProviderContainer>(std::move(options));
    }
};

TEST_F(RouterTest, StartGoesToTheInitialLocationOnce) {
    auto r = Router::create(RouterConfig{.routes = appRoutes(), .initialLocation = "/login"});
    EXPECT_EQ(r->location(), "");
    r->start();
    loop.runUntilIdle();
    EXPECT_EQ(r->location(), "/login");
    r->go("/");
    loop.runUntilIdle();
    r->start();
    loop.runUntilIdle();
    EXPECT_EQ(r->location(), "/");
}

TEST_F(RouterTest, AGoBeforeStartWinsOverTheInitialLocation) {
    auto r = Router::create(RouterConfig{.routes = appRoutes(), .initialLocation = "/login"});
    r->go("/account");
    r->start();
    loop.runUntilIdle();
    EXPECT_EQ(r->location(), "/account");
    EXPECT_EQ(r->pages().size(), 2u);
}

TEST_F(RouterTest, GoStacksTheParentRoutesBelowTheLeaf) {
    auto r = Router::create(RouterConfig{.routes = appRoutes()});
    r->go("/case/a%2Fb/edit?x=1#part");
    loop.runUntilIdle();
    EXPECT_EQ(keys(*r), (std::vector<std::string>{"/", "/case/a%2Fb", "/case/a%2Fb/edit"}));
    const PageEntry* top = r->top();
    ASSERT_NE(top, nullptr);
    EXPECT_EQ(top->state.name, "edit-case");
    EXPECT_EQ(top->state.pathParameters.at("caseId"), "a/b");
    EXPECT_EQ(top->state.queryParameter("x"), "1");
    EXPECT_EQ(top->state.uri.fragment(), "part");
    EXPECT_EQ(r->location(), "/case/a%2Fb/edit?x=1#part");
    EXPECT_TRUE(r->canPop());
}

TEST_F(RouterTest, PopOfAParentChainReportsTheParentsLocation) {
    auto r = Router::create(RouterConfig{.routes = appRoutes()});
    r->go("/account/settings?initial-tab-index=2");
    loop.runUntilIdle();
    r->pop();
    loop.runUntilIdle();
    EXPECT_EQ(r->location(), "/account");
    r->pop();
    loop.runUntilIdle();
    EXPECT_EQ(r->location(), "/");
    EXPECT_FALSE(r->canPop());
    EXPECT_THROW(r->pop(), std::logic_error);
}

TEST_F(RouterTest, PageKeysFollowTheMatchedLocation) {
    auto r = Router::create(RouterConfig{.routes = appRoutes()});
    r->go("/?tab=feed");
    loop.runUntilIdle();
    auto first = keys(*r);
    r->go("/?tab=messages");
    loop.runUntilIdle();
    EXPECT_EQ(keys(*r), first);  // same page, new state
    EXPECT_EQ(r->top()->state.queryParameter("tab"), "messages");
    r->go("/case/1");
    loop.runUntilIdle();
    auto one = keys(*r);
    r->go("/case/2");
    loop.runUntilIdle();
    EXPECT_NE(keys(*r).back(), one.back());  // another id, a fresh page
    EXPECT_EQ(keys(*r).front(), one.front());
}

TEST_F(RouterTest, PushAnswersThePoppedValue) {
    auto r = Router::create(RouterConfig{.routes = appRoutes()});
    r->go("/");
    loop.runUntilIdle();
    Future<std::any> answer = r->push("/chat/7");
    loop.runUntilIdle();
    EXPECT_EQ(r->pages().size(), 2u);
    EXPECT_TRUE(r->top()->imperative);
    EXPECT_FALSE(answer.isReady());
    r->pop(std::string("sent"));
    loop.runUntilIdle();
    ASSERT_TRUE(answer.isReady());
    EXPECT_EQ(std::any_cast<std::string>(answer.get()), "sent");
    EXPECT_EQ(r->pages().size(), 1u);
}

TEST_F(RouterTest, TwoPushesOfOneLocationGetTwoPages) {
    auto r = Router::create(RouterConfig{.routes = appRoutes()});
    r->go("/");
    r->push("/chat/7").ignore();
    r->push("/chat/7").ignore();
    loop.runUntilIdle();
    ASSERT_EQ(r->pages().size(), 3u);
    EXPECT_NE(r->pages()[1].state.pageKey, r->pages()[2].state.pageKey);
}

TEST_F(RouterTest, PushReplacementReplacesTheTopAndReleasesItsWaiter) {
    auto rec = std::make_shared<Recorder>();
    auto r = Router::create(RouterConfig{.routes = appRoutes(), .observers = {rec}});
    r->go("/");
    Future<std::any> first = r->push("/chat/1");
    loop.runUntilIdle();
    Future<std::any> second = r->pushReplacement("/chat/2");
    loop.runUntilIdle();
    ASSERT_TRUE(first.isReady());
    EXPECT_FALSE(first.get().has_value());
    EXPECT_EQ(r->pages().size(), 2u);
    EXPECT_EQ(r->top()->state.pathParameters.at("chatId"), "2");
    EXPECT_EQ(rec->events.back(), "replace /chat/1 with /chat/2");
    r->pop(42);
    loop.runUntilIdle();
    EXPECT_EQ(std::any_cast<int>(second.get()), 42);
}

TEST_F(RouterTest, GoTakesPushedPagesAwayAndTheirWaitersGetNothing) {
    auto r = Router::create(RouterConfig{.routes = appRoutes()});
    r->go("/");
    Future<std::any> answer = r->push("/chat/1");
    loop.runUntilIdle();
    r->go("/account");
    loop.runUntilIdle();
    ASSERT_TRUE(answer.isReady());
    EXPECT_FALSE(answer.get().has_value());
    EXPECT_EQ(keys(*r), (std::vector<std::string>{"/", "/account"}));
}

TEST_F(RouterTest, ReportedLocationFollowsPushesOnlyWithTheOption) {
    auto r = Router::create(RouterConfig{.routes = appRoutes()});
    r->go("/?tab=messages");
    r->push("/chat/3?focus=1").ignore();
    loop.runUntilIdle();
    EXPECT_EQ(r->location(), "/?tab=messages");
    auto container = pushedIsLocation();
    r->attachContainer(container.get());
    EXPECT_EQ(r->location(), "/chat/3?focus=1");
    r->pop();
    loop.runUntilIdle();
    EXPECT_EQ(r->location(), "/?tab=messages");
}

TEST_F(RouterTest, LocationListenerHearsEveryNavigationWithItsQuery) {
    auto container = pushedIsLocation();
    auto r = Router::create(RouterConfig{.routes = appRoutes()});
    r->attachContainer(container.get());
    std::vector<std::string> heard;
    auto reg = r->addLocationListener([&](const Uri& u) { heard.push_back(u.toString()); });
    r->go("/?tab=feed");
    r->go("/?tab=feed");
    r->push("/chat/1").ignore();
    loop.runUntilIdle();
    r->pop();
    loop.runUntilIdle();
    EXPECT_EQ(heard, (std::vector<std::string>{"/?tab=feed", "/?tab=feed", "/chat/1", "/?tab=feed"}));
    reg.close();
    r->go("/account");
    loop.runUntilIdle();
    EXPECT_EQ(heard.size(), 4u);
}

TEST_F(RouterTest, ObserversHearPushPopAndRemove) {
    auto rec = std::make_shared<Recorder>();
    auto r = Router::create(RouterConfig{.routes = appRoutes(), .observers = {rec}});
    r->go("/");
    r->push("/chat/1").ignore();
    loop.runUntilIdle();
    r->pop();
    loop.runUntilIdle();
    r->go("/account/settings");
    loop.runUntilIdle();
    r->go("/login");
    loop.runUntilIdle();
    EXPECT_EQ(rec->events, (std::vector<std::string>{
                               "push /",
                               "push /chat/1 over /",
                               "pop /chat/1 to /",
                               "push /account over /",
                               "push /account/settings over /account",
                               "remove /account/settings",
                               "remove /account",
                               "remove /",
                               "push /login",
                           }));
}

TEST_F(RouterTest, GlobalRedirectRunsFirstAndMayWait) {
    std::vector<std::string> seen;
    RouterConfig cfg{.routes = appRoutes()};
    cfg.redirect = [&](RouteContext&, const RouterState& s) -> Future<std::optional<std::string>> {
        seen.push_back(s.uri.toString());
        std::string path = s.path();
        co_await delay(50ms);
        if (path == "/account") co_return std::string("/login");
        co_return std::nullopt;
    };
    auto r = Router::create(cfg);
    r->go("/account");
    loop.runUntilIdle();
    EXPECT_EQ(r->location(), "");  // still waiting
    loop.advance(50ms);
    EXPECT_EQ(r->location(), "");
    loop.advance(50ms);
    EXPECT_EQ(r->location(), "/login");
    EXPECT_EQ(seen, (std::vector<std::string>{"/account", "/login"}));
}

TEST_F(RouterTest, GlobalRedirectAlsoSeesUnmatchedLocations) {
    RouterConfig cfg{.routes = appRoutes()};
    cfg.redirect = [](RouteContext&, const RouterState& s) {
        return s.path() == "/old" ? redirectTo("/account") : noRedirect();
    };
    auto r = Router::create(cfg);
    r->go("/old");
    loop.runUntilIdle();
    EXPECT_EQ(r->location(), "/account");
}

TEST_F(RouterTest, NavigationsRunInTheOrderTheyWereAsked) {
    RouterConfig cfg{.routes = appRoutes()};
    cfg.redirect = [](RouteContext&, const RouterState& s) -> Future<std::optional<std::string>> {
        if (s.path() == "/account") co_await delay(1s);
        co_return std::nullopt;
    };
    auto r = Router::create(cfg);
    r->go("/account");
    r->go("/login");
    loop.runUntilIdle();
    EXPECT_TRUE(r->isNavigating());
    loop.advance(1s);
    EXPECT_EQ(r->location(), "/login");
    EXPECT_FALSE(r->isNavigating());
}

namespace {
const Provider<std::string> targetProvider("targetProvider", [](Ref) { return std::string("/login"); }, Lifetime::kept);
}

TEST_F(RouterTest, RouteRedirectsRunParentFirstAndReadProviders) {
    std::vector<std::string> order;
    auto routes = appRoutes();
    routes[0].routes[0].redirect = [&](RouteContext& ctx, const RouterState& s) -> Future<std::optional<std::string>> {
        order.push_back("account sees " + s.matchedLocation + " of " + s.path());
        if (s.path() == "/account") co_return read(ctx.container(), targetProvider);
        co_return std::nullopt;
    };
    routes[0].routes[0].routes[0].redirect = [&](RouteContext&, const RouterState& s) {
        order.push_back("settings sees " + s.matchedLocation);
        return noRedirect();
    };
    ProviderContainer container;
    auto r = Router::create(RouterConfig{.routes = routes});
    r->attachContainer(&container);
    r->go("/account/settings");
    loop.runUntilIdle();
    EXPECT_EQ(r->location(), "/account/settings");
    r->go("/account");
    loop.runUntilIdle();
    EXPECT_EQ(r->location(), "/login");
    EXPECT_EQ(order, (std::vector<std::string>{"account sees /account of /account/settings",
                                               "settings sees /account/settings",
                                               "account sees /account of /account"}));
}

TEST_F(RouterTest, RedirectLimitShowsTheErrorPage) {
    auto make = [&](int hops) {
        RouterConfig cfg{.routes = appRoutes()};
        cfg.routes.push_back(GoRoute{.path = "/hop/:n"});
        cfg.redirect = [hops](RouteContext&, const RouterState& s) {
            auto n = s.pathParameter("n");
            if (!n) return noRedirect();
            int i = std::stoi(*n);
            return i < hops ? redirectTo("/hop/" + std::to_string(i + 1)) : redirectTo("/login");
        };
        return Router::create(cfg);
    };
    auto ok = make(4);  // 0->1->2->3->4->/login: five redirects
    ok->go("/hop/0");
    loop.runUntilIdle();
    EXPECT_EQ(ok->location(), "/login");
    auto tooMany = make(5);
    tooMany->go("/hop/0");
    loop.runUntilIdle();
    ASSERT_NE(tooMany->top(), nullptr);
    EXPECT_EQ(tooMany->top()->route, nullptr);
    EXPECT_NE(tooMany->top()->state.error.find("too many redirects"), std::string::npos);
}

TEST_F(RouterTest, RedirectLoopEndsOnTheErrorPage) {
    RouterConfig cfg{.routes = appRoutes()};
    cfg.redirect = [](RouteContext&, const RouterState& s) {
        return redirectTo(s.path() == "/login" ? "/account" : "/login");
    };
    auto r = Router::create(cfg);
    r->go("/login");
    loop.runUntilIdle();
    ASSERT_NE(r->top(), nullptr);
    EXPECT_FALSE(r->top()->state.error.empty());
}

TEST_F(RouterTest, FailingRedirectShowsTheErrorPage) {
    RouterConfig cfg{.routes = appRoutes()};
    cfg.redirect = [](RouteContext&, const RouterState&) -> Future<std::optional<std::string>> {
        throw std::runtime_error("broken");
    };
    auto r = Router::create(cfg);
    r->go("/");
    loop.runUntilIdle();
    ASSERT_NE(r->top(), nullptr);
    EXPECT_EQ(r->top()->route, nullptr);
    EXPECT_NE(r->top()->state.error.find("broken"), std::string::npos);
}

TEST_F(RouterTest, UnmatchedLocationGoesToTheErrorHandlerAfterRedirects) {
    std::vector<std::string> handled;
    RouterConfig cfg{.routes = appRoutes()};
    cfg.onException = [&](RouteContext&, const RouterState& s, Router& router) {
        handled.push_back(s.uri.toString());
        router.go("/not-found");
    };
    auto r = Router::create(cfg);
    r->go("/");
    loop.runUntilIdle();
    r->go("/nowhere?x=1");
    loop.runUntilIdle();
    EXPECT_EQ(handled, (std::vector<std::string>{"/nowhere?x=1"}));
    EXPECT_EQ(r->location(), "/not-found");
}

TEST_F(RouterTest, ErrorHandlerThatLeadsNowhereEndsOnTheErrorPage) {
    int calls = 0;
    RouterConfig cfg{.routes = appRoutes()};
    cfg.onException = [&](RouteContext&, const RouterState&, Router& router) {
        ++calls;
        router.go("/also-missing");
    };
    auto r = Router::create(cfg);
    r->go("/missing");
    loop.runUntilIdle();
    EXPECT_EQ(calls, 1);
    ASSERT_NE(r->top(), nullptr);
    EXPECT_EQ(r->top()->route, nullptr);
}

TEST_F(RouterTest, WithoutAnErrorHandlerUnmatchedShowsTheErrorPage) {
    auto r = Router::create(RouterConfig{.routes = appRoutes()});
    r->go("/nowhere");
    loop.runUntilIdle();
    ASSERT_EQ(r->pages().size(), 1u);
    EXPECT_EQ(r->top()->route, nullptr);
    EXPECT_EQ(r->location(), "/nowhere");
}

TEST_F(RouterTest, ExitGuardDecidesWhetherAPageIsLeft) {
    auto routes = appRoutes();
    bool allow = false;
    int asked = 0;
    routes[0].routes[1].routes[0].onExit = [&](RouteContext&, const RouterState& s) -> Future<bool> {
        ++asked;
        EXPECT_EQ(s.name, "edit-case");
        co_await delay(10ms);
        co_return allow;
    };
    auto r = Router::create(RouterConfig{.routes = routes});
    r->go("/case/1/edit");
    loop.runUntilIdle();
    r->pop();
    loop.advance(10ms);
    EXPECT_EQ(r->location(), "/case/1/edit");
    r->go("/account");
    loop.advance(10ms);
    EXPECT_EQ(r->location(), "/case/1/edit");
    EXPECT_EQ(asked, 2);
    allow = true;
    r->pop();
    loop.advance(10ms);
    EXPECT_EQ(r->location(), "/case/1");
}

TEST_F(RouterTest, FailingExitGuardKeepsThePage) {
    auto routes = appRoutes();
    routes[0].routes[0].onExit = [](RouteContext&, const RouterState&) -> Future<bool> {
        throw std::runtime_error("guard broke");
    };
    auto r = Router::create(RouterConfig{.routes = routes});
    r->go("/account");
    loop.runUntilIdle();
    r->pop();
    loop.runUntilIdle();
    EXPECT_EQ(r->location(), "/account");
}

TEST_F(RouterTest, AFailedCheckEndsOnTheErrorPage) {
    auto routes = appRoutes();
    routes[0].routes[1].check = [](const RouterState& s) {
        if (s.queryParameter("flag") == "bad") throw std::invalid_argument("cannot read flag");
    };
    auto r = Router::create(RouterConfig{.routes = routes});
    r->go("/case/1?flag=bad");
    loop.runUntilIdle();
    ASSERT_NE(r->top(), nullptr);
    EXPECT_EQ(r->top()->route, nullptr);
    EXPECT_EQ(r->top()->state.error, "cannot read flag");
    r->go("/case/1?flag=good");
    loop.runUntilIdle();
    EXPECT_EQ(r->top()->state.name, "case");
}

TEST_F(RouterTest, NamedRoutesBuildEncodedLocations) {
    auto r = Router::create(RouterConfig{.routes = appRoutes()});
    EXPECT_EQ(r->namedLocation("edit-case", {{"caseId", "a/b"}}), "/case/a%2Fb/edit");
    EXPECT_EQ(r->namedLocation("main", {}, {{"tab", "me"}}), "/?tab=me");
    EXPECT_THROW(r->namedLocation("case"), std::invalid_argument);
    EXPECT_THROW(r->namedLocation("nope"), std::invalid_argument);
    r->goNamed("case", {{"caseId", "9"}});
    loop.runUntilIdle();
    EXPECT_EQ(r->location(), "/case/9");
}

TEST_F(RouterTest, ExtraReachesTheMatchedPages) {
    auto r = Router::create(RouterConfig{.routes = appRoutes()});
    r->go("/chat/1", std::vector<int>{1, 2});
    loop.runUntilIdle();
    EXPECT_EQ(r->top()->state.extraAs<std::vector<int>>(), (std::vector<int>{1, 2}));
    EXPECT_THROW((void)r->top()->state.extraAs<std::string>(), RouteExtraError);
}

// A redirect or an exit guard whose answer never comes is given up after the
// time limit, reported, and the queue goes on.
TEST_F(RouterTest, ARedirectOrGuardThatNeverAnswersDoesNotStallTheRouter) {
    std::vector<std::string> reported;
    static std::vector<std::string>* sink = nullptr;
    sink = &reported;
    setUnhandledErrorHook([](std::exception_ptr, const char* where) { sink->push_back(where); });
    Promise<std::optional<std::string>> neverRedirect;
    Promise<bool> neverGuard;
    RouterConfig cfg{.routes = {
        GoRoute{.path = "/", .name = "main"},
        GoRoute{.path = "/slow", .redirect = [&](RouteContext&, const RouterState&) { return neverRedirect.future(); }},
        GoRoute{.path = "/guarded", .onExit = [&](RouteContext&, const RouterState&) { return neverGuard.future(); }},
        GoRoute{.path = "/next"},
    }};
    cfg.guardTimeLimit = 2s;
    auto r = Router::create(cfg);
    r->go("/slow");
    r->go("/guarded");
    r->go("/next");
    loop.advance(1s);
    EXPECT_EQ(r->location(), "");
    loop.advance(1s);  // the redirect counts as none
    EXPECT_EQ(r->location(), "/guarded");
    loop.advance(2s);  // the guard counts as "stay"
    EXPECT_EQ(r->location(), "/guarded");
    EXPECT_FALSE(r->isNavigating());
    EXPECT_EQ(reported, (std::vector<std::string>{"router time limit", "router time limit"}));
    setUnhandledErrorHook(nullptr);
    neverRedirect.setValue(std::string("/late"));  // a late answer changes nothing
    loop.runUntilIdle();
    EXPECT_EQ(r->location(), "/guarded");
}

// A guard that asks the person waits for their answer, whichever it is;
// one that does not ask keeps the limit (above).
TEST_F(RouterTest, AGuardThatAsksThePersonHasNoTimeLimit) {
    for (bool leave : {true, false}) {
        SCOPED_TRACE(leave ? "leave" : "stay");
        std::optional<Promise<bool>> answer;
        RouterConfig cfg{.routes = {
            GoRoute{.path = "/", .name = "main"},
            GoRoute{.path = "/form",
                    .onExit = [&](RouteContext&, const RouterState&) {
                        answer.emplace(loop);
                        return answer->future();
                    },
                    .onExitAsksUser = true},
        }};
        cfg.guardTimeLimit = 2s;
        auto r = Router::create(cfg);
        r->go("/form");
        loop.runUntilIdle();
        r->go("/");
        loop.advance(1h);
        EXPECT_TRUE(r->isNavigating());
        EXPECT_EQ(r->location(), "/form");
        ASSERT_TRUE(answer.has_value());
        answer->setValue(leave);
        loop.runUntilIdle();
        EXPECT_FALSE(r->isNavigating());
        EXPECT_EQ(r->location(), leave ? "/" : "/form");
    }
}

TEST_F(RouterTest, AnExtraOfTheWrongTypeIsAClearErrorNotACrash) {
    RouterState s;
    s.fullPath = "/case/:caseId";
    s.extra = 42;
    EXPECT_EQ(s.extraAs<int>(), std::optional<int>(42));
    try {
        (void)s.extraAs<std::string>();
        ADD_FAILURE() << "no error";
    } catch (const RouteExtraError& e) {
        EXPECT_NE(std::string(e.what()).find("/case/:caseId"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find("int"), std::string::npos) << e.what();
    }
    s.extra = std::any();
    EXPECT_EQ(s.extraAs<std::string>(), std::nullopt);
    EXPECT_THROW((void)s.requireExtra<std::string>(), RouteExtraError);
}

TEST_F(RouterTest, ListsTheFullPatternOfEveryDeclaredRoute) {
    auto r = Router::create(RouterConfig{.routes = appRoutes()});
    EXPECT_EQ(r->routePatterns(), (std::vector<std::string>{"/", "/account", "/account/settings", "/case/:caseId",
                                                            "/case/:caseId/edit", "/chat/:chatId", "/login",
                                                            "/not-found"}));
}
