#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "app/services/error_reporting/diagnostics_service.h"
#include "app/services/error_reporting/route_template.h"
#include "platform/async/test_event_loop.h"
#include "platform/state/providers.h"

using namespace platform;
using quorvane::ApiErrorEntry;
using quorvane::DiagnosticsService;
using quorvane::diagnosticsServiceProvider;
using quorvane::NavEvent;
using quorvane::RingBuffer;

namespace {

class FakeRouter : public quorvane::DiagnosticsRouterView {
public:
    std::string currentPath() const override { return path; }
    std::optional<std::string> currentPattern() const override { return pattern; }
    void addListener(std::function<void()> f) override { listeners.push_back(std::move(f)); }
    void go(std::string p, std::optional<std::string> templ = std::nullopt) {
        path = p.substr(0, p.find('?'));
        pattern = std::move(templ);
        for (auto& l : listeners) l();
    }
    std::string path;
    std::optional<std::string> pattern;
    std::vector<std::function<void()>> listeners;
};

class Diagnostics : public ::testing::Test {
protected:
    Diagnostics() {
        setenv("TZ", "UTC", 1);
        tzset();
        setenv("LANG", "de_AT.UTF-8", 1);
        DiagnosticsService::_resetProcessState();
        loop.setWallTime(WallTime(std::chrono::seconds(1705314030)));
    }
    std::shared_ptr<DiagnosticsService> service() { return notifier(container, diagnosticsServiceProvider); }

    TestEventLoop loop;
    ProviderContainer container;
};

}  // namespace

TEST(DiagnosticsRing, KeepsTheNewestInOrder) {
    RingBuffer<int> ring(3);
    EXPECT_TRUE(ring.toList().empty());
    ring.add(1);
    ring.add(2);
    EXPECT_EQ(ring.toList(), (std::vector<int>{1, 2}));
    ring.add(3);
    ring.add(4);
    ring.add(5);
    EXPECT_EQ(ring.toList(), (std::vector<int>{3, 4, 5}));
    EXPECT_EQ(ring.count(), 3u);
}

TEST_F(Diagnostics, SnapshotBeforeAnyNavigation) {
    auto s = service()->snapshot();
    EXPECT_EQ(s.currentRoute, "");
    EXPECT_TRUE(s.navigationHistory.empty());
    auto j = s.toJson();
    EXPECT_TRUE(j["errors"].contains("recentApiErrors"));
    EXPECT_TRUE(j["errors"]["recentProviderErrors"].empty());
    EXPECT_FALSE(j["context"].contains("routeParams"));
    EXPECT_EQ(j["environment"]["appVersion"], "unknown");
    EXPECT_EQ(j["environment"]["buildNumber"], "unknown");
    EXPECT_EQ(j["environment"]["gitCommit"], "unknown");
    EXPECT_EQ(j["environment"]["platform"], "linux");
    EXPECT_EQ(j["environment"]["locale"], "de_AT");
    EXPECT_FALSE(j["environment"].contains("screenSize"));
}

TEST_F(Diagnostics, HistoryKeepsTheLastTwentyOldestFirst) {
    FakeRouter router;
    quorvane::attachDiagnosticsToRouter(router);
    std::vector<std::string> pages;
    for (int i = 1; i <= 25; ++i) pages.push_back("/page-" + std::string(1, static_cast<char>('a' + i)));
    quorvane::addRoutePatterns(pages);
    for (const auto& p : pages) router.go(p);
    auto s = service()->snapshot();
    ASSERT_EQ(s.navigationHistory.size(), 20u);
    EXPECT_EQ(s.navigationHistory.front().route, "/page-g");
    EXPECT_EQ(s.currentRoute, "/page-z");
}

TEST_F(Diagnostics, SamePathRecordsNothingAndPathsBecomeTemplates) {
    FakeRouter router;
    quorvane::attachDiagnosticsToRouter(router);
    router.go("/cases/1");
    router.go("/cases/1?tab=2");
    EXPECT_EQ(service()->snapshot().navigationHistory.size(), 1u);
    router.go("/cases/2");
    router.go("/reset-password/Tok3nXYZ", "/reset-password/:correspondenceId");
    auto s = service()->snapshot();
    ASSERT_EQ(s.navigationHistory.size(), 3u);
    EXPECT_EQ(s.navigationHistory[0].route, "/cases/:caseId");
    EXPECT_EQ(s.navigationHistory[1].route, "/cases/:caseId");
    EXPECT_EQ(s.currentRoute, "/reset-password/:correspondenceId");
}

TEST_F(Diagnostics, ApiErrorsKeepNamesNotValuesAndPathTemplates) {
    auto svc = service();
    svc->recordApiError("/auth/login", "POST", {"email", "password"}, 401);
    svc->recordApiError("https://storage.googleapis.com/b/obj.jpg?X-Goog-Signature=abc#frag", "GET", {}, 0);
    svc->recordApiError("users/42/photos?limit=5", "GET", {}, 500);
    auto s = svc->snapshot("1440x900");
    ASSERT_EQ(s.recentApiErrors.size(), 3u);
    EXPECT_EQ(s.recentApiErrors[0].requestBodyKeys, (std::vector<std::string>{"email", "password"}));
    EXPECT_EQ(s.recentApiErrors[1].endpoint, "<unmatched>");
    EXPECT_EQ(s.recentApiErrors[1].status, 0);
    EXPECT_EQ(s.recentApiErrors[2].endpoint, "users/:userId/photos");
    auto j = s.toJson();
    EXPECT_EQ(j["errors"]["recentApiErrors"][0]["requestBodyKeys"], (nlohmann::ordered_json{"email", "password"}));
    EXPECT_FALSE(j["errors"]["recentApiErrors"][1].contains("requestBodyKeys"));
    EXPECT_EQ(j["errors"]["recentApiErrors"][1]["timestamp"], "2024-01-15T10:20:30.000");
    EXPECT_EQ(j["environment"]["screenSize"], "1440x900");
    std::string dumped = j.dump();
    EXPECT_EQ(dumped.find("Goog"), std::string::npos);
    EXPECT_EQ(dumped.find("limit"), std::string::npos);
}

// A map keyed by addresses, handles or names puts the data in its keys: only
// keys the app's own requests send are kept.
TEST_F(Diagnostics, BodyKeysThatAreDataAreDropped) {
    auto svc = service();
    svc->recordApiError("/auth/login", "POST",
                        {"email", "jane.doe@clinic.com", "jane.doe@clinic", "password", "rokafor_5035550142",
                         std::string(40, 'k'), "two words", "MRN12345678901", "user.settings", "Jose.Nunez",
                         "RosalindOkafor", "jane_doe", "drjanesmith", "1428-Elm-St-Apt-4B", "spaceId"},
                        400);
    EXPECT_EQ(svc->snapshot().recentApiErrors.at(0).requestBodyKeys,
              (std::vector<std::string>{"email", "password", "spaceId"}));
}

// A path that no router or endpoint builder declares is recorded as unmatched:
// handles, short links and home folders read like plain words.
TEST_F(Diagnostics, UndeclaredPathsAreUnmatched) {
    FakeRouter router;
    quorvane::attachDiagnosticsToRouter(router);
    router.go("/u/rosalindokafor");
    router.go("/profile/rosalindokafor");
    router.go("/c/Rk7pQw", "/c/:shortCode");
    auto s = service()->snapshot();
    ASSERT_EQ(s.navigationHistory.size(), 3u);
    EXPECT_EQ(s.navigationHistory[0].route, "<unmatched>");
    EXPECT_EQ(s.navigationHistory[1].route, "/profile/:handle");
    // A pattern counts only when a router declared it.
    EXPECT_EQ(s.navigationHistory[2].route, "<unmatched>");
    service()->recordApiError("/home/rokafor/x", "GET", {}, 500);
    EXPECT_EQ(service()->snapshot().recentApiErrors.at(0).endpoint, "<unmatched>");
}

TEST_F(Diagnostics, ElevenFailuresLeaveTheLastTen) {
    auto svc = service();
    for (int i = 0; i < 11; ++i) svc->recordApiError("/r", "GET", {}, 500 + i);
    auto errors = svc->snapshot().recentApiErrors;
    ASSERT_EQ(errors.size(), 10u);
    EXPECT_EQ(errors.front().status, 501);
    EXPECT_EQ(errors.back().status, 510);
}

TEST_F(Diagnostics, SessionDurationCountsFromTheBuild) {
    auto svc = service();
    loop.advance(std::chrono::milliseconds(65900));
    EXPECT_EQ(svc->snapshot().sessionDurationSeconds, 65);
}

TEST_F(Diagnostics, RecordJsonForms) {
    NavEvent n{"/a", {}, DateTime::fromWallTime(WallTime(std::chrono::microseconds(1705314030123456)), false)};
    EXPECT_EQ(n.toJson().dump(), R"({"route":"/a","timestamp":"2024-01-15T10:20:30.123456"})");
    NavEvent same = n;
    EXPECT_EQ(n, same);
    EXPECT_EQ(n.hash(), same.hash());
    ApiErrorEntry a{"/x", "GET", 500, n.timestamp, {"k"}};
    ApiErrorEntry b = a;
    b.requestBodyKeys = {};
    EXPECT_EQ(a, b);
    EXPECT_EQ(a.hash(), b.hash());
    quorvane::EnvironmentInfo env{"unknown", "unknown", "unknown", "linux", "", "", "en_US"};
    EXPECT_EQ(env.toJson().dump(),
              R"({"appVersion":"unknown","buildNumber":"unknown","gitCommit":"unknown","platform":"linux","locale":"en_US"})");
}

TEST_F(Diagnostics, TheProviderKeepsOneServiceForTheContainer) {
    auto a = service();
    a->recordApiError("/x", "GET", {}, 500);
    EXPECT_EQ(service().get(), a.get());
    EXPECT_EQ(service()->snapshot().recentApiErrors.size(), 1u);
}
