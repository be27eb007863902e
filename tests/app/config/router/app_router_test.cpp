#include "router_test_support.h"

#include "app/services/error_reporting/diagnostics_service.h"
#include "app/services/error_reporting/route_template.h"
#include "platform/router/uri.h"
#include "platform/state/providers.h"

using namespace quorvane;
using namespace platform;
using quorvane::testing::RouterFixture;

namespace {
const std::string kDigest = "0F8FAD5B-D9CB-469F-A165-70867728950E";
}

class SignedInRouterTest : public RouterFixture {};

TEST_F(SignedInRouterTest, HomeWithoutTabAndNothingStashedStaysOnTheMainPage) {
    auto r = signedIn();
    EXPECT_EQ(go(r, "/"), "/");
    EXPECT_EQ(r->top()->state.name, "main");
}

TEST_F(SignedInRouterTest, HomeWithoutTabOpensAFreshStashOnceAndConsumesIt) {
    auto r = signedIn();
    AppRouter::stashNotificationRoute(*prefs, "/case/42");
    EXPECT_EQ(go(r, "/"), "/case/42");
    EXPECT_TRUE(noStashKeys());
    EXPECT_EQ(go(r, "/"), "/");
}

TEST_F(SignedInRouterTest, HomeWithATabKeepsTheStash) {
    auto r = signedIn();
    AppRouter::stashNotificationRoute(*prefs, "/case/42");
    EXPECT_EQ(go(r, "/?tab=messages"), "/?tab=messages");
    EXPECT_EQ(pref(AppRouter::kIntendedRouteKey), "/case/42");
}

TEST_F(SignedInRouterTest, SignInPathGoesToTheIntendedRouteAndClearsTheStash) {
    auto r = signedIn();
    AppRouter::stashNotificationRoute(*prefs, "/case/42");
    EXPECT_EQ(go(r, "/login?intendedRoute=%2Fspace%2Fabc"), "/space/abc");
    EXPECT_TRUE(noStashKeys());
    EXPECT_EQ(go(r, "/onboard"), "/");
}

TEST_F(SignedInRouterTest, DigestLinksAreReportedAndCleaned) {
    std::vector<DigestClick> clicks;
    hooks->reportDigestClick = [&](const DigestClick& c) { clicks.push_back(c); };
    auto r = signedIn();
    EXPECT_EQ(go(r, "/notifications?dg=" + kDigest + "&s=home&keep=1"), "/notifications?keep=1");
    ASSERT_EQ(clicks.size(), 1u);
    EXPECT_EQ(clicks[0].dg, "0f8fad5b-d9cb-469f-a165-70867728950e");
    EXPECT_EQ(clicks[0].s, "home");
    EXPECT_EQ(go(r, "/notifications?dg=" + kDigest + "&s=elsewhere"), "/notifications");
    EXPECT_EQ(go(r, "/notifications?dg=not-a-uuid&s=home&a=b"), "/notifications?a=b");
    EXPECT_EQ(clicks.size(), 1u);
}

TEST_F(SignedInRouterTest, UnmatchedLocations) {
    auto r = signedIn();
    EXPECT_EQ(go(r, "/signup"), "/");
    EXPECT_EQ(go(r, "/signin/no-account"), "/");
    EXPECT_EQ(go(r, "/nowhere"), "/not-found");
    EXPECT_EQ(go(r, "/nowhere?intendedRoute=%2Fcase%2F7"), "/case/7");
    EXPECT_EQ(go(r, "/nowhere?intendedRoute="), "/not-found");
    // Only an in-app location is taken from the query.
    EXPECT_EQ(go(r, "/nowhere?intendedRoute=https%3A%2F%2Fevil.example%2Fcase%2F1"), "/not-found");
}

TEST_F(SignedInRouterTest, PostSignInDestinationMustBeAnInAppLocation) {
    auto r = signedIn();
    const char* outside[] = {"https%3A%2F%2Fevil.example%2Fcase%2F1", "%2F%2Fevil.example%2Fcase%2F1",
                             "case%2F1", "%2Fnowhere", "%2Flogin%3Fx%3D1", "%2Fonboard", "javascript%3Aalert(1)"};
    for (const char* v : outside) {
        EXPECT_EQ(go(r, std::string("/login?intendedRoute=") + v), "/") << v;
    }
    EXPECT_EQ(go(r, "/login?intendedRoute=%2F%40someone"), "/@someone");
}

// The intended route is decoded once: an id holding a slash stays one segment.
TEST_F(SignedInRouterTest, IntendedRouteIsDecodedOnlyOnce) {
    auto r = signedIn();
    EXPECT_EQ(go(r, "/login?intendedRoute=%2Fcase%2Fa%252Fb"), "/case/a%2Fb");
    ASSERT_NE(r->top(), nullptr);
    EXPECT_EQ(r->top()->state.pathParameter("caseId"), std::optional<std::string>("a/b"));
    EXPECT_EQ(go(r, "/nowhere?intendedRoute=%2Fcase%2Fa%252Fb"), "/case/a%2Fb");
    EXPECT_EQ(r->top()->state.pathParameter("caseId"), std::optional<std::string>("a/b"));
}

TEST_F(SignedInRouterTest, AStashOfAnOutsideLocationLandsHome) {
    auto r = signedIn();
    prefs->setString(AppRouter::kIntendedRouteKey, "https://evil.example/case/1").ignore();
    EXPECT_EQ(go(r, "/"), "/");
    EXPECT_TRUE(noStashKeys());
}

TEST_F(SignedInRouterTest, AccountRedirectsToTheOwnHandle) {
    std::optional<MemberRef> member = MemberRef{"u1", std::string("  Ortho.Team ")};
    hooks->currentMember = [&](RouteContext&) { return member; };
    auto r = signedIn();
    EXPECT_EQ(go(r, "/account"), "/@ortho.team");
    EXPECT_EQ(go(r, "/account/settings"), "/account/settings");  // not for the children
    member = MemberRef{"u1", std::nullopt};
    EXPECT_EQ(go(r, "/account"), "/account");
    hooks->currentMember = [](RouteContext&) -> std::optional<MemberRef> {
        throw std::runtime_error("no member yet");
    };
    EXPECT_EQ(go(r, "/account"), "/account");
}

TEST_F(SignedInRouterTest, OwnProfileLocation) {
    EXPECT_EQ(AppRouter::ownProfileLocation(std::nullopt), "/account");
    EXPECT_EQ(AppRouter::ownProfileLocation(MemberRef{"u", std::string("   ")}), "/account");
    EXPECT_EQ(AppRouter::ownProfileLocation(MemberRef{"u", std::string("Dr.Ana")}), "/@dr.ana");
    EXPECT_EQ(AppRouter::ownProfileLocation(MemberRef{"u", std::string("ÉLODIE")}), "/@%C3%A9lodie");
}

TEST_F(SignedInRouterTest, ProfileSettingsFromTabFiveOnIsTheSettingsPage) {
    auto r = signedIn();
    EXPECT_EQ(go(r, "/account/settings?initial-tab-index=7"), "/settings");
    EXPECT_EQ(go(r, "/account/settings?initial-tab-index=5"), "/settings");
    EXPECT_EQ(go(r, "/account/settings?initial-tab-index=4"), "/account/settings?initial-tab-index=4");
    EXPECT_EQ(go(r, "/account/settings?initial-tab-index=abc"), "/account/settings?initial-tab-index=abc");
    EXPECT_EQ(go(r, "/account/settings?initial-tab-index=0x10"), "/settings");
}

TEST_F(SignedInRouterTest, ChangelogGoesToTheRoadmap) {
    auto r = signedIn();
    EXPECT_EQ(go(r, "/changelog"), "/roadmap?section=changelog");
}

TEST_F(SignedInRouterTest, EditedCaseIsLeftOnlyWhenTheGuardAgrees) {
    bool allow = false;
    hooks->confirmRouteExit = [&](RouteContext&, const RouterState& s) {
        EXPECT_EQ(s.name, "edit-case");
        return makeReadyFuture(allow);
    };
    auto r = signedIn();
    go(r, "/case/9/edit");
    r->pop();
    loop.runUntilIdle();
    EXPECT_EQ(r->location(), "/case/9/edit");
    allow = true;
    r->pop();
    loop.runUntilIdle();
    EXPECT_EQ(r->location(), "/case/9");
}

// The guard asks the member: however long they take, their answer holds.
TEST_F(SignedInRouterTest, AnEditedCaseGuardWaitsForTheMemberWithoutATimeLimit) {
    std::optional<Promise<bool>> asked;
    hooks->confirmRouteExit = [&](RouteContext&, const RouterState&) {
        asked.emplace(loop);
        return asked->future();
    };
    auto r = signedIn();
    go(r, "/case/9/edit");
    r->pop();
    loop.advance(10min);
    EXPECT_EQ(r->location(), "/case/9/edit");
    ASSERT_TRUE(asked.has_value());
    asked->setValue(true);
    loop.runUntilIdle();
    EXPECT_EQ(r->location(), "/case/9");
}

TEST_F(SignedInRouterTest, TheRouterIsMadeOnceAndKeepsItsLocation) {
    auto r = signedIn();
    go(r, "/?tab=messages");
    auto out = signedOut();
    notFirstLaunch();
    go(out, "/login");
    EXPECT_EQ(AppRouter::authenticatedRouterConfig(*container).get(), r.get());
    EXPECT_EQ(AppRouter::authenticatedRouterConfig(*container)->location(), "/?tab=messages");
}

class SignedOutRouterTest : public RouterFixture {};

TEST_F(SignedOutRouterTest, StartsOnTheSignInPageAfterTheFirstLaunch) {
    notFirstLaunch();
    auto r = signedOut();
    r->start();
    loop.runUntilIdle();
    EXPECT_EQ(r->location(), "/login");
    EXPECT_EQ(r->top()->state.name, "login");
}

TEST_F(SignedOutRouterTest, FirstLaunchGoesToOnboardingUnlessArrivedByLink) {
    auto r = signedOut();
    EXPECT_EQ(go(r, "/login"), "/onboard");
    EXPECT_FALSE(AppRouter::arrivedByLink(*container));
    EXPECT_EQ(go(r, "/reset-password/abc"), "/reset-password/abc");
    EXPECT_TRUE(AppRouter::arrivedByLink(*container));
    EXPECT_EQ(go(r, "/login"), "/login");
    EXPECT_EQ(go(r, "/onboard"), "/onboard");
    EXPECT_EQ(go(r, "/apply"), "/onboard");
}

TEST_F(SignedOutRouterTest, FirstLaunchLetsTheApplicationThroughAfterASignUpPath) {
    auto r = signedOut();
    EXPECT_EQ(go(r, "/apply"), "/onboard");
    EXPECT_EQ(go(r, "/signup?r=abc"), "/apply?r=abc");
    EXPECT_TRUE(AppRouter::arrivedBySignupLink(*container));
    EXPECT_EQ(go(r, "/apply"), "/apply");
}

TEST_F(SignedOutRouterTest, FirstLaunchLetsPublicPagesThrough) {
    auto r = signedOut();
    EXPECT_EQ(go(r, "/roadmap"), "/roadmap");
    EXPECT_EQ(go(r, "/help/faq?section=x"), "/help/faq?section=x");
    EXPECT_EQ(go(r, "/changelog"), "/roadmap?section=changelog");
    EXPECT_EQ(go(r, "/@someone"), "/@someone");
    EXPECT_EQ(go(r, "/c/abc?r=ref"), "/c/abc?r=ref");
}

TEST_F(SignedOutRouterTest, AnAuthorizeRequestLetsTheSignInPageThrough) {
    auto r = signedOut();
    EXPECT_EQ(go(r, "/login?client_id=c&redirect_uri=https%3A%2F%2Fapp&code_challenge=x"),
              "/login?client_id=c&redirect_uri=https%3A%2F%2Fapp&code_challenge=x");
    ASSERT_TRUE(PendingOAuthAuthorize::pending());
    EXPECT_EQ(PendingOAuthAuthorize::current()->clientId, "c");
    EXPECT_EQ(PendingOAuthAuthorize::current()->codeChallengeMethod, "S256");
}

TEST_F(SignedOutRouterTest, FirstLaunchStoresNothing) {
    auto r = signedOut();
    EXPECT_EQ(go(r, "/case/1?show-feedback=true"), "/onboard");
    EXPECT_TRUE(noStashKeys());
}

TEST_F(SignedOutRouterTest, AnAppPageGoesToSignInCarryingTheLocation) {
    notFirstLaunch();
    auto r = signedOut();
    EXPECT_EQ(go(r, "/case/1?show-feedback=true"), "/login?intendedRoute=%2Fcase%2F1%3Fshow-feedback%3Dtrue");
    EXPECT_EQ(pref(AppRouter::kIntendedRouteKey), "/case/1?show-feedback=true");
    // The stored location carries its time, but no member and no replaceable copy.
    EXPECT_TRUE(pref(AppRouter::kIntendedRouteAtKey).has_value());
    EXPECT_FALSE(prefs->containsKey(AppRouter::kIntendedRouteUidKey));
    EXPECT_FALSE(prefs->containsKey(AppRouter::kReplaceableRouteKey));
}

TEST_F(SignedOutRouterTest, HomeWithoutATabIsTheSignInPage) {
    notFirstLaunch();
    auto r = signedOut();
    EXPECT_EQ(go(r, "/"), "/login");
    EXPECT_TRUE(noStashKeys());
    EXPECT_EQ(go(r, "/?tab=me"), "/login?intendedRoute=%2F%3Ftab%3Dme");
}

TEST_F(SignedOutRouterTest, SignUpPathsBecomeTheApplicationWithTheSameQuery) {
    notFirstLaunch();
    auto r = signedOut();
    EXPECT_EQ(go(r, "/signup?r=abc"), "/apply?r=abc");
    EXPECT_EQ(go(r, "/register"), "/apply");
    EXPECT_EQ(go(r, "/join?r=x"), "/join?r=x");
}

TEST_F(SignedOutRouterTest, SignedInOnlyListsFallToTheErrorHandler) {
    notFirstLaunch();
    auto r = signedOut();
    EXPECT_EQ(go(r, "/referrals/vouch"), "/login?intendedRoute=%2Freferrals%2Fvouch");
}

TEST(SurvivesFirstLaunchTest, Table) {
    platform::TestEventLoop loop;
    platform::ProviderContainer container;
    PendingOAuthAuthorize::clear();
    struct Case {
        const char* path;
        bool survives;
    };
    const Case cases[] = {{"/roadmap", true},     {"/signup", true},          {"/join", true},
                          {"/register", true},    {"/apply", false},          {"/changelog", true},
                          {"/help", true},        {"/help/guide", true},      {"/help/faq", true},
                          {"/invite/x", true},    {"/reset-password/x", true}, {"/activate/t", true},
                          {"/invite/x/y", false}, {"/@ann", true},            {"/%40ann", true},
                          {"/c/xyz", true},       {"/c/", false},             {"/login", false},
                          {"/onboard", false},    {"/", false},               {"/case/1", false}};
    for (const auto& c : cases) EXPECT_EQ(AppRouter::survivesFirstLaunch(container, c.path), c.survives) << c.path;
}

TEST_F(SignedInRouterTest, EveryChangeOfPathIsRecordedForDiagnosticsAsItsRoutePattern) {
    DiagnosticsService::_resetProcessState();
    auto r = signedIn();
    go(r, "/case/42");
    go(r, "/case/42?show-feedback=true");  // the same path: not recorded again
    go(r, "/?tab=me");
    auto snapshot = notifier(*container, diagnosticsServiceProvider)->snapshot();
    std::vector<std::string> routes;
    for (const auto& e : snapshot.navigationHistory) routes.push_back(e.route);
    EXPECT_EQ(routes, (std::vector<std::string>{"/case/:caseId", "/"}));
    DiagnosticsService::_resetProcessState();
}

// Error reports name locations by the patterns the signed-in router declares:
// a handle or a short link never travels, and an undeclared path is unmatched.
TEST_F(SignedInRouterTest, ReportsLocationsByTheRoutersPatterns) {
    auto r = signedIn();
    EXPECT_EQ(routeTemplateOf("/@rosalind-okafor"), "/@:handle");
    EXPECT_EQ(routeTemplateOf("/changelog"), "/changelog");
    EXPECT_EQ(routeTemplateOf("/home/rokafor/notes"), "<unmatched>");
}
