#include <gtest/gtest.h>

#include <stdexcept>
#include <system_error>

#include "app/services/auth/store/auth_failure_signal.h"
#include "app/services/error_reporting/sentry_scrubbing.h"
#include "app/services/error_reporting/sentry_service.h"
#include "platform/sentry/navigation_observer.h"
#include "platform/sentry/sentry.h"
#include "tests/app/services/error_reporting/service_fixture.h"
#include "tests/app/services/error_reporting/test_failures.h"

using namespace platform;
using namespace platform::sentry;
using quorvane::SentryService;
namespace scrubbing = quorvane::scrubbing;
using namespace error_reporting_test;

namespace {
const char* kUuid = "2f1e9c1a-8f7b-4c4e-9a55-0d1c2b3a4f5e";
}

struct ReleaseCase {
    const char* build;
    const char* version;
    std::optional<std::string> release;
};

class BuildRelease : public ::testing::TestWithParam<ReleaseCase> {};
TEST_P(BuildRelease, FromVersionAndBuild) {
    EXPECT_EQ(SentryService::buildRelease(GetParam().build, GetParam().version), GetParam().release);
}
INSTANTIATE_TEST_SUITE_P(Table, BuildRelease,
                         ::testing::Values(ReleaseCase{"42", "1.4.0", "quorvane@1.4.0+42"},
                                           ReleaseCase{"0", "1.4.0", "quorvane@1.4.0+0"},
                                           ReleaseCase{"", "1.4.0", "quorvane@1.4.0"},
                                           ReleaseCase{"42", "", std::nullopt}),
                         [](const auto& info) { return "case" + std::to_string(info.index); });

struct PrivacyCase {
    const char* environment;
    double rate;
};

class PrivacyOptions : public ::testing::TestWithParam<PrivacyCase> {};
TEST_P(PrivacyOptions, WritesTheSettings) {
    SentryOptions o;
    o.release = "client-default";
    SentryService::configurePrivacyOptions(o, std::nullopt, GetParam().environment, std::nullopt);
    EXPECT_EQ(o.tracesSampleRate, GetParam().rate);
    EXPECT_EQ(o.profilesSampleRate, GetParam().rate);
    EXPECT_FALSE(o.enablePrintBreadcrumbs);
    EXPECT_FALSE(o.enableAutoNativeBreadcrumbs);
    EXPECT_FALSE(o.reportPackages);
    EXPECT_EQ(o.replay.sessionSampleRate, 0.0);
    EXPECT_EQ(o.replay.onErrorSampleRate, 0.0);
    EXPECT_FALSE(o.spotlight);
    EXPECT_EQ(o.environment, GetParam().environment);
    EXPECT_EQ(o.release, "client-default");
    EXPECT_FALSE(o.dist);
    EXPECT_TRUE(o.beforeSend && o.beforeSendFeedback && o.beforeSendTransaction && o.beforeBreadcrumb);
}
INSTANTIATE_TEST_SUITE_P(Table, PrivacyOptions,
                         ::testing::Values(PrivacyCase{"prod", 0.1}, PrivacyCase{"production", 0.0},
                                           PrivacyCase{"Prod", 0.0}),
                         [](const auto& info) { return std::string(info.param.environment); });

TEST(PrivacyOptions, SetsDistAndReleaseWhenGiven) {
    SentryOptions o;
    SentryService::configurePrivacyOptions(o, std::string("42"), "prod", std::string("quorvane@1.4.0+42"));
    EXPECT_EQ(o.dist, "42");
    EXPECT_EQ(o.release, "quorvane@1.4.0+42");
}

TEST(ResolveRelease, UnreadablePackageInfoGivesNone) {
    SentryService::PackageInfoReader failing = []() -> SentryService::PackageInfo { throw std::runtime_error("no"); };
    EXPECT_FALSE(scrubbing::resolveRelease(failing));
    EXPECT_FALSE(scrubbing::resolveDist(failing));
    SentryService::PackageInfoReader noBuild = [] { return SentryService::PackageInfo{"1.0", ""}; };
    EXPECT_EQ(scrubbing::resolveRelease(noBuild), "quorvane@1.0");
    EXPECT_FALSE(scrubbing::resolveDist(noBuild));
}

TEST(SentryServiceInit, ConfiguresTheClientAndRunsStartUpOnce) {
    TestEventLoop loop;
    sentry_test::FakeIngest ingest;
    int runs = 0;
    SentryService::Settings s;
    s.dsn = ingest.dsn();
    s.packageInfo = [] { return SentryService::PackageInfo{"1.4.0", "42"}; };
    auto f = SentryService::init(
        [&] {
            ++runs;
            return makeReadyFuture();
        },
        s);
    loop.runUntilIdle();
    EXPECT_TRUE(f.hasValue());
    EXPECT_EQ(runs, 1);
    auto o = Sentry::currentOptions();
    ASSERT_TRUE(o);
    EXPECT_EQ(o->environment, "prod");
    EXPECT_EQ(o->release, "quorvane@1.4.0+42");
    EXPECT_EQ(o->dist, "42");
    EXPECT_EQ(o->tracesSampleRate, 0.1);
    Sentry::close();
}

TEST(SentryServiceInit, StartUpStillRunsOnceWhenTheClientFails) {
    TestEventLoop loop;
    int runs = 0;
    SentryService::Settings s;
    s.dsn = "this is not an address";
    auto f = SentryService::init(
        [&] {
            ++runs;
            return makeReadyFuture();
        },
        s);
    loop.runUntilIdle();
    EXPECT_TRUE(f.hasValue());
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(Sentry::isEnabled());
}

TEST(SentryServiceInit, AFailingStartUpDoesNotFailInit) {
    TestEventLoop loop;
    sentry_test::FakeIngest ingest;
    SentryService::Settings s;
    s.dsn = ingest.dsn();
    auto f = SentryService::init([] { return makeFailedFuture<void>(std::runtime_error("boom")); }, s);
    loop.runUntilIdle();
    EXPECT_TRUE(f.hasValue());
    EXPECT_EQ(ingest.payloads("event").size(), 1u);
    Sentry::close();
}

TEST(SentryServiceCapture, ExpectedNoiseIsNotSentAndServerErrorsAre) {
    ServiceFixture fx;
    Hint hint;
    hint.set("name", "UserRepository");
    hint.set("function", "getUsers()");
    fx.service().captureException(badResponse(404), hint);
    fx.service().captureException(failureOfKind(VexoExceptionType::cancel), hint);
    fx.service().captureException(std::make_exception_ptr(quorvane::AuthFailureSignal("a", "b")), hint);
    fx.service().captureException(badResponse(500), hint);
    fx.deliver();
    auto received = fx.ingest.received();
    ASSERT_EQ(received.size(), 2u);
    const auto& auth = received[0].items[0].payload;
    EXPECT_EQ(auth["exception"]["values"][0]["value"], "AuthFailure(a): b");
    const auto& e = received[1].items[0].payload;
    EXPECT_EQ(e["level"], "error");
    EXPECT_EQ(e["exception"]["values"][0]["value"], "badResponse (status: 500)");
    EXPECT_EQ(e["release"], "quorvane@1.4.0+42");
    EXPECT_EQ(received[1].body.find("UserRepository"), std::string::npos);
    EXPECT_EQ(received[1].body.find("getUsers"), std::string::npos);
}

TEST(SentryServiceCapture, UserIsBoundByIdAlone) {
    ServiceFixture fx;
    fx.service().setUser(kUuid);
    Sentry::captureMessage(Message{std::nullopt, MessageTemplate("one"), {}}, Level::warning);
    fx.service().setUser("u_123");
    Sentry::captureMessage(Message{std::nullopt, MessageTemplate("two"), {}}, Level::warning);
    fx.service().setUser(kUuid);
    fx.service().clearUser();
    Sentry::captureMessage(Message{std::nullopt, MessageTemplate("three"), {}}, Level::warning);
    fx.deliver();
    auto events = fx.ingest.payloads("event");
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0]["user"], (nlohmann::ordered_json{{"id", kUuid}}));
    EXPECT_FALSE(events[1].contains("user"));
    EXPECT_FALSE(events[2].contains("user"));
}

TEST(SentryServiceCapture, UiBreadcrumbsAreRecordedButOnlyNavigationTravels) {
    ServiceFixture fx;
    fx.service().captureUIEvent("Tapped save for jane@example.com");
    SentryNavigatorObserver observer(&SentryService::argumentFreeRouteSettings, false);
    observer.didPush(RouteSettings{"/cases/42?tab=photos", "/cases/:caseId", ValueMap{{"caseId", "42"}}},
                     RouteSettings{"/", "/", {}});
    Sentry::captureMessage(Message{std::nullopt, MessageTemplate("after"), {}}, Level::error);
    fx.deliver();
    auto crumbs = fx.ingest.payloads("event").at(0)["breadcrumbs"]["values"];
    ASSERT_EQ(crumbs.size(), 1u);
    EXPECT_EQ(crumbs[0]["category"], "navigation");
    EXPECT_EQ(crumbs[0]["data"]["to"], "/cases/:caseId");
    EXPECT_EQ(crumbs[0]["data"]["from"], "/");
    EXPECT_FALSE(crumbs[0]["data"].contains("to_arguments"));
}

TEST(SentryServiceCapture, TransactionsAreRebuiltBeforeTheyLeave) {
    ServiceFixture fx;
    fx.sampleEveryTransaction();
    fx.service().setUser(kUuid);
    Transaction t = Sentry::startTransaction("/activate/Tok3nABC?email=jane@example.com", "ui.load");
    SpanHandle s = t.startChild("http.client", "POST https://api.example.com/auth/reset/Tok3n?x=1");
    s.setData("http.request.method", "POST");
    s.setData("body", "{\"password\":\"hunter2\"}");
    s.finish();
    t.finish();
    fx.deliver();
    auto txs = fx.ingest.payloads("transaction");
    ASSERT_EQ(txs.size(), 1u);
    EXPECT_EQ(txs[0]["transaction"], "/activate/:token");
    EXPECT_EQ(txs[0]["spans"][0]["description"], "POST https://api.example.com/auth/reset/:token");
    EXPECT_FALSE(txs[0]["spans"][0]["data"].contains("body"));
    EXPECT_EQ(txs[0]["user"]["id"], kUuid);
    EXPECT_EQ(fx.ingest.received()[0].body.find("hunter2"), std::string::npos);
}

TEST(SentryServiceCapture, FeedbackPassesTheSameHook) {
    ServiceFixture fx;
    FeedbackContext fb;
    fb.message = "Jane Doe's chart will not open";
    fb.contactEmail = "jane@example.com";
    Sentry::captureFeedback(fb);
    fx.deliver();
    // A note without an error at level info is informational noise.
    EXPECT_EQ(fx.ingest.count(), 0u);
}
