// Create Case telemetry: tap counting on the monotonic clock, typing runs,
// one summary per visit, and the transactions as the local ingest receives
// them: names, tags, measurements with units, and nothing typed or any id.
#include <gtest/gtest.h>

#include "app/views/cases/upload/case_create_session.h"
#include "platform/time/date_time.h"
#include "tests/app/services/error_reporting/service_fixture.h"

namespace {

using namespace quorvane;
using Kind = CasePointerEvent::Kind;
using Json = nlohmann::ordered_json;

class FakePointers final : public CasePointerEvents {
public:
    bool refuse = false;
    std::map<int, Listener> listeners;
    int add(Listener l) override {
        if (refuse) throw std::runtime_error("no window");
        listeners[next] = std::move(l);
        return next++;
    }
    void remove(int id) override { listeners.erase(id); }
    void send(Kind kind, std::uint64_t pointer, double x, double y, int ms) {
        CasePointerEvent e{kind, pointer, x, y, platform::MonoTime{} + std::chrono::milliseconds(ms)};
        auto copy = listeners;
        for (auto& [id, l] : copy) l(e);
    }

private:
    int next = 1;
};

class RecordingSink final : public CaseCreateSessionSink {
public:
    std::vector<CaseCreateSessionSummary> reports;
    void report(const CaseCreateSessionSummary& s) override { reports.push_back(s); }
};

struct TapCase {
    const char* name;
    double dx;
    int ms;
    int taps;
};

class CaseCreateTapTest : public ::testing::TestWithParam<TapCase> {};

TEST_P(CaseCreateTapTest, CountsAPressAndReleaseCloseInPlaceAndTime) {
    platform::TestEventLoop loop;
    FakePointers pointers;
    auto session = CaseCreateSession::start(CaseCreateEntry::general, std::make_shared<RecordingSink>(), &pointers);
    ASSERT_TRUE(session->countsTaps());
    const TapCase& c = GetParam();
    pointers.send(Kind::press, 2, 100, 100, 1000);
    pointers.send(Kind::other, 2, 300, 300, 1100);
    pointers.send(Kind::release, 2, 100 + c.dx, 100, 1000 + c.ms);
    EXPECT_EQ(session->taps(), c.taps);
}

void PrintTo(const TapCase& c, std::ostream* os) { *os << c.name; }

INSTANTIATE_TEST_SUITE_P(Thresholds, CaseCreateTapTest,
                         ::testing::Values(TapCase{"EighteenPixelsIn500Ms", 18, 500, 1},
                                           TapCase{"TwentyPixelsApart", 20, 100, 0},
                                           TapCase{"SixHundredMsApart", 0, 600, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(CaseCreateSessionTest, PointersAreApartACancelForgetsAndAReleaseAloneIsNothing) {
    platform::TestEventLoop loop;
    FakePointers pointers;
    auto session = CaseCreateSession::start(CaseCreateEntry::space, std::make_shared<RecordingSink>(), &pointers);
    pointers.send(Kind::release, 1, 0, 0, 10);
    pointers.send(Kind::press, 2, 0, 0, 10);
    pointers.send(Kind::press, 5, 50, 50, 20);
    pointers.send(Kind::cancel, 2, 0, 0, 30);
    pointers.send(Kind::release, 2, 0, 0, 40);
    pointers.send(Kind::release, 5, 51, 50, 60);
    EXPECT_EQ(session->taps(), 1);
}

TEST(CaseCreateSessionTest, ATypingRunEndsWhenTheFieldLosesFocus) {
    platform::TestEventLoop loop;
    auto session = CaseCreateSession::start(CaseCreateEntry::general, std::make_shared<RecordingSink>(), nullptr);
    for (int i = 0; i < 3; ++i) session->typed();
    EXPECT_EQ(session->typingSteps(), 1);
    session->endTyping();
    session->typed();
    EXPECT_EQ(session->typingSteps(), 2);
    EXPECT_FALSE(session->countsTaps());
}

TEST(CaseCreateSessionTest, AListenerThatCannotBeAddedOnlyStopsTapCounting) {
    platform::TestEventLoop loop;
    FakePointers pointers;
    pointers.refuse = true;
    auto sink = std::make_shared<RecordingSink>();
    auto session = CaseCreateSession::start(CaseCreateEntry::general, sink, &pointers);
    EXPECT_FALSE(session->countsTaps());
    session->finish(true);
    loop.runUntilIdle();
    EXPECT_EQ(sink->reports.size(), 1u);
}

TEST(CaseCreateSessionTest, OnlyTheFirstFinishCountsAndAnAbandonedVisitHasNoTimeToSubmit) {
    platform::TestEventLoop loop;
    FakePointers pointers;
    auto sink = std::make_shared<RecordingSink>();
    auto session = CaseCreateSession::start(CaseCreateEntry::space, sink, &pointers);
    loop.advance(std::chrono::seconds(3));
    EXPECT_EQ(session->submitted(), 3000);
    loop.advance(std::chrono::seconds(1));
    EXPECT_EQ(session->submitted(), 3000);
    session->sheetOpened();
    session->setPhotos(2);
    session->finish(false);
    session->finish(true);
    // After the current task, with the listener gone.
    EXPECT_TRUE(sink->reports.empty());
    loop.runUntilIdle();
    ASSERT_EQ(sink->reports.size(), 1u);
    const auto& s = sink->reports[0];
    EXPECT_EQ(s.outcome, CaseCreateOutcome::abandoned);
    EXPECT_EQ(s.entry, CaseCreateEntry::space);
    EXPECT_EQ(s.durationMs, 4000);
    EXPECT_FALSE(s.timeToSubmitMs);
    EXPECT_EQ(s.sheets, 1);
    EXPECT_EQ(s.photos, 2);
    EXPECT_TRUE(pointers.listeners.empty());
}

// -- against the local ingest --------------------------------------------------

class CaseCreateTelemetryTest : public ::testing::Test {
protected:
    void SetUp() override { fx.sampleEveryTransaction(); }
    std::vector<Json> transactions() {
        fx.deliver();
        return fx.ingest.payloads("transaction");
    }
    static double measurement(const Json& tx, const std::string& name, const std::string& unit) {
        const Json& m = tx["measurements"][name];
        EXPECT_EQ(m.value("unit", ""), unit) << name;
        return m.value("value", -1.0);
    }
    static std::int64_t spanMs(const Json& tx) {
        const auto start = platform::DateTime::parse(tx["start_timestamp"].get<std::string>());
        const auto end = platform::DateTime::parse(tx["timestamp"].get<std::string>());
        return (end->microsecondsSinceEpoch() - start->microsecondsSinceEpoch()) / 1000;
    }
    error_reporting_test::ServiceFixture fx;
};

TEST_F(CaseCreateTelemetryTest, ACreatedVisitSendsItsCountsAndDurationsOnly) {
    CaseCreateSessionSummary s{CaseCreateEntry::general, CaseCreateOutcome::created, 7, 2, 1, 3, 90'000, 61'000};
    SentryCaseCreateSessionSink().report(s);
    const auto txs = transactions();
    ASSERT_EQ(txs.size(), 1u);
    const Json& tx = txs[0];
    EXPECT_EQ(tx["transaction"], "case_create.session");
    EXPECT_EQ(tx["contexts"]["trace"]["op"], "case_create");
    EXPECT_EQ(tx["contexts"]["trace"]["status"], "ok");
    EXPECT_EQ(tx["tags"], (Json{{"entry", "general"}, {"outcome", "created"}, {"platform", "native"}}));
    EXPECT_EQ(measurement(tx, "case_create.taps", "none"), 7);
    EXPECT_EQ(measurement(tx, "case_create.typing_steps", "none"), 2);
    EXPECT_EQ(measurement(tx, "case_create.sheets", "none"), 1);
    EXPECT_EQ(measurement(tx, "case_create.photos", "none"), 3);
    EXPECT_EQ(measurement(tx, "case_create.duration", "millisecond"), 90'000);
    EXPECT_EQ(measurement(tx, "case_create.time_to_submit", "millisecond"), 61'000);
    EXPECT_EQ(tx["measurements"].size(), 6u);
    // It began when the visit did.
    EXPECT_NEAR(static_cast<double>(spanMs(tx)), 90'000.0, 2'000.0);
}

TEST_F(CaseCreateTelemetryTest, AnAbandonedVisitIsCancelledWithoutTimeToSubmit) {
    auto session = CaseCreateSession::start(CaseCreateEntry::space, std::make_shared<SentryCaseCreateSessionSink>(),
                                            nullptr);
    session->submitted();
    session->finish(false);
    session->finish(true);
    const auto txs = transactions();
    ASSERT_EQ(txs.size(), 1u);
    EXPECT_EQ(txs[0]["contexts"]["trace"]["status"], "cancelled");
    EXPECT_EQ(txs[0]["tags"]["outcome"], "abandoned");
    EXPECT_EQ(txs[0]["tags"]["entry"], "space");
    EXPECT_FALSE(txs[0]["measurements"].contains("case_create.time_to_submit"));
}

TEST_F(CaseCreateTelemetryTest, AnUploadWithAFailureIsSomeFailed) {
    reportCaseUploadSettled(12'000, 1, 4);
    reportCaseUploadSettled(5'000, 0, 2);
    const auto txs = transactions();
    ASSERT_EQ(txs.size(), 2u);
    EXPECT_EQ(txs[0]["transaction"], "case_create.upload");
    EXPECT_EQ(txs[0]["tags"], (Json{{"outcome", "some_failed"}, {"platform", "native"}}));
    EXPECT_EQ(txs[0]["contexts"]["trace"]["status"], "unknown_error");
    EXPECT_EQ(measurement(txs[0], "case_create.upload_photos", "none"), 4);
    EXPECT_EQ(measurement(txs[0], "case_create.upload_failed", "none"), 1);
    EXPECT_EQ(measurement(txs[0], "case_create.upload_duration", "millisecond"), 12'000);
    EXPECT_NEAR(static_cast<double>(spanMs(txs[0])), 12'000.0, 2'000.0);
    EXPECT_EQ(txs[1]["tags"]["outcome"], "all_uploaded");
    EXPECT_EQ(txs[1]["contexts"]["trace"]["status"], "ok");
}

TEST_F(CaseCreateTelemetryTest, OnlyTheKnownTagValuesAndMeasurementsLeaveTheDevice) {
    const std::string typed = "Mrs Okafor molar 14";
    const std::string caseId = "6f0a1b2c-3d4e-4f50-8a6b-7c8d9e0f1a21";
    auto t = platform::sentry::Sentry::startTransaction("case_create.session", "case_create");
    t.setTag("entry", typed);
    t.setTag("outcome", caseId);
    t.setTag("platform", "native");
    t.setTag("case_id", caseId);
    t.setMeasurement("case_create.taps", 3, "none");
    t.setMeasurement("case_create.duration", 10, "none");  // the wrong unit
    t.setMeasurement("case_create.title_" + typed, 1, "none");
    t.setMeasurement(caseId, 1, "none");
    t.finish();
    fx.deliver();
    const auto received = fx.ingest.received();
    ASSERT_EQ(received.size(), 1u);
    const std::string body = received[0].body;
    EXPECT_EQ(body.find("Okafor"), std::string::npos);
    EXPECT_EQ(body.find(caseId), std::string::npos);
    const Json tx = fx.ingest.payloads("transaction")[0];
    EXPECT_EQ(tx["tags"], (Json{{"platform", "native"}}));
    EXPECT_EQ(tx["measurements"], (Json{{"case_create.taps", {{"value", 3.0}, {"unit", "none"}}}}));
}

}  // namespace
