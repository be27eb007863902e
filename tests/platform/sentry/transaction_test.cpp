#include <gtest/gtest.h>

#include "platform/sentry/navigation_observer.h"
#include "platform/sentry/sentry.h"
#include "tests/platform/sentry/sentry_test_support.h"

using namespace platform;
using namespace platform::sentry;
using sentry_test::ClientFixture;

TEST(SentryTransactions, SampledTransactionArrivesWithItsFinishedSpans) {
    ClientFixture c([](SentryOptions& o) { o.tracesSampleRate = 1.0; });
    Transaction t = Sentry::startTransaction("CasePage.load", "ui.load");
    ASSERT_TRUE(t.isSampled());
    SpanHandle http = t.startChild("http.client", "GET /cases");
    http.setData("http.response.status_code", 200);
    c.loop.advance(std::chrono::milliseconds(40));
    http.finish();
    SpanHandle unfinished = t.startChild("db", "never ends");
    t.setData("frames.total", 12);
    t.finish();
    t.finish();
    c.deliver();
    auto items = c.ingest.payloads("transaction");
    ASSERT_EQ(items.size(), 1u);
    const auto& tx = items[0];
    EXPECT_EQ(tx["type"], "transaction");
    EXPECT_EQ(tx["transaction"], "CasePage.load");
    EXPECT_EQ(tx["transaction_info"]["source"], "custom");
    EXPECT_EQ(tx["contexts"]["trace"]["op"], "ui.load");
    EXPECT_EQ(tx["contexts"]["trace"]["trace_id"], t.traceId());
    EXPECT_EQ(tx["contexts"]["trace"]["data"]["frames.total"], 12);
    ASSERT_EQ(tx["spans"].size(), 1u);
    EXPECT_EQ(tx["spans"][0]["op"], "http.client");
    EXPECT_EQ(tx["spans"][0]["parent_span_id"], t.spanId());
    EXPECT_EQ(tx["spans"][0]["data"]["http.response.status_code"], 200);
    EXPECT_TRUE(tx.contains("start_timestamp"));
}

struct RateCase {
    std::optional<double> rate;
    bool sampled;
};

class SampleRate : public ::testing::TestWithParam<RateCase> {};

std::string rateName(const ::testing::TestParamInfo<RateCase>& info) {
    if (!info.param.rate) return "unset";
    return *info.param.rate == 0.0 ? "zero" : "one";
}

TEST_P(SampleRate, DecidesWhetherTransactionsAreSent) {
    ClientFixture c([&](SentryOptions& o) { o.tracesSampleRate = GetParam().rate; });
    Transaction t = Sentry::startTransaction("t", "op");
    EXPECT_EQ(t.isSampled(), GetParam().sampled);
    t.finish();
    c.deliver();
    EXPECT_EQ(c.ingest.payloads("transaction").size(), GetParam().sampled ? 1u : 0u);
}

INSTANTIATE_TEST_SUITE_P(Rates, SampleRate,
                         ::testing::Values(RateCase{std::nullopt, false}, RateCase{0.0, false},
                                           RateCase{1.0, true}),
                         rateName);

TEST(SentryTransactions, SampleRateTakesItsShare) {
    ClientFixture c([](SentryOptions& o) { o.tracesSampleRate = 0.1; });
    int sampled = 0;
    for (int i = 0; i < 2000; ++i) {
        Transaction t = Sentry::startTransaction("t", "op");
        if (t.isSampled()) ++sampled;
    }
    EXPECT_GT(sampled, 120);
    EXPECT_LT(sampled, 280);
}

TEST(SentryTransactions, TransactionHookRewritesOrDrops) {
    ClientFixture c([](SentryOptions& o) {
        o.tracesSampleRate = 1.0;
        o.beforeSendTransaction = [](SentryTransaction t, Hint&) -> std::optional<SentryTransaction> {
            if (t.transaction == "drop me") return std::nullopt;
            if (t.transaction == "fail") throw std::runtime_error("hook failed");
            t.transaction = "renamed";
            return t;
        };
    });
    Sentry::startTransaction("drop me", "op").finish();
    Sentry::startTransaction("fail", "op").finish();
    Sentry::startTransaction("keep", "op").finish();
    c.deliver();
    auto items = c.ingest.payloads("transaction");
    ASSERT_EQ(items.size(), 1u);
    EXPECT_EQ(items[0]["transaction"], "renamed");
}

TEST(SentryTransactions, BoundTransactionNamesTheTraceOfEvents) {
    ClientFixture c([](SentryOptions& o) { o.tracesSampleRate = 1.0; });
    Transaction t = Sentry::startTransaction("bound", "ui.load", "route", true);
    Sentry::captureMessage(Message{"inside", {}, {}}, Level::error);
    t.finish();
    Sentry::captureMessage(Message{"after", {}, {}}, Level::error);
    c.deliver();
    auto events = c.ingest.payloads("event");
    ASSERT_EQ(events.size(), 2u);
    EXPECT_EQ(events[0]["contexts"]["trace"]["trace_id"], t.traceId());
    EXPECT_NE(events[1]["contexts"]["trace"]["trace_id"], t.traceId());
}

TEST(SentryNavigation, RecordsCrumbsThroughTheExtractorAndTimesScreens) {
    ClientFixture c([](SentryOptions& o) { o.tracesSampleRate = 1.0; });
    SentryNavigatorObserver observer([](const std::optional<RouteSettings>& r) -> std::optional<RouteSettings> {
        if (!r) return std::nullopt;
        RouteSettings out;
        out.name = r->pattern ? r->pattern : r->name;
        return out;
    });
    RouteSettings home{"/", "/", {}};
    RouteSettings caseRoute{"/cases/42", "/cases/:caseId", ValueMap{{"caseId", "42"}}};
    observer.didPush(home, std::nullopt);
    observer.didPush(caseRoute, home);
    c.loop.advance(std::chrono::seconds(3));
    Sentry::captureMessage(Message{"m", {}, {}}, Level::error);
    c.deliver();

    auto crumbs = c.ingest.payloads("event").at(0)["breadcrumbs"]["values"];
    ASSERT_EQ(crumbs.size(), 2u);
    EXPECT_EQ(crumbs[1]["category"], "navigation");
    EXPECT_EQ(crumbs[1]["type"], "navigation");
    EXPECT_EQ(crumbs[1]["data"]["state"], "didPush");
    EXPECT_EQ(crumbs[1]["data"]["from"], "/");
    EXPECT_EQ(crumbs[1]["data"]["to"], "/cases/:caseId");
    EXPECT_FALSE(crumbs[1]["data"].contains("to_arguments"));

    auto txs = c.ingest.payloads("transaction");
    ASSERT_EQ(txs.size(), 2u);
    EXPECT_EQ(txs[0]["transaction"], "/");
    EXPECT_EQ(txs[1]["transaction"], "/cases/:caseId");
    EXPECT_EQ(txs[1]["contexts"]["trace"]["op"], "ui.load");
}

TEST(SentryNavigation, WithoutAnExtractorArgumentsAreRecorded) {
    ClientFixture c;
    SentryNavigatorObserver observer({}, false);
    observer.didPush(RouteSettings{"/cases/42", std::nullopt, ValueMap{{"caseId", "42"}}}, std::nullopt);
    Sentry::captureMessage(Message{"m", {}, {}}, Level::error);
    c.deliver();
    auto crumb = c.ingest.payloads("event").at(0)["breadcrumbs"]["values"][0];
    EXPECT_EQ(crumb["data"]["to_arguments"]["caseId"], "42");
    EXPECT_TRUE(c.ingest.payloads("transaction").empty());
}
