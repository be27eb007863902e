#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "app/core/startup_trace/heap_give_back.h"
#include "app/core/startup_trace/journey_trace.h"
#include "app/core/startup_trace/startup_api_counter.h"
#include "app/core/startup_trace/startup_gate.h"
#include "platform/async/test_event_loop.h"
#include "platform/state/providers.h"

using namespace quorvane;
using namespace platform;
using namespace std::chrono_literals;
using Json = nlohmann::ordered_json;

class JourneyTraceTest : public ::testing::Test {
protected:
    void SetUp() override {
        trace().reset();
        trace().setReportSink([this](const JourneyReport& r) { reports.push_back(r); });
    }
    void TearDown() override { trace().reset(); }
    static JourneyTrace& trace() { return JourneyTrace::instance(); }
    std::int64_t markAt(JourneyMark m) {
        for (auto& [k, v] : trace().marks())
            if (k == m) return v;
        return -1;
    }
    TestEventLoop loop;
    std::vector<JourneyReport> reports;
};

TEST_F(JourneyTraceTest, BeginsOnceAndRecordsEachMarkOnce) {
    trace().begin();
    loop.advance(120ms);
    trace().begin();  // no effect
    trace().mark(JourneyMark::runApp);
    loop.advance(50ms);
    trace().mark(JourneyMark::runApp);
    EXPECT_EQ(trace().marks().size(), 1u);
    EXPECT_EQ(markAt(JourneyMark::runApp), 120);
}

TEST_F(JourneyTraceTest, MarksBeforeBeginAreNotRecorded) {
    trace().mark(JourneyMark::runApp);
    EXPECT_TRUE(trace().marks().empty());
}

TEST_F(JourneyTraceTest, CountsApiTrafficOnlyInsideTheWindow) {
    trace().begin();
    trace().apiRequestStarted();
    trace().apiBytesReceived(100);
    trace().apiBytesReceived(0);
    trace().apiBytesReceived(-5);
    EXPECT_EQ(trace().apiRequests(), 1);
    EXPECT_EQ(trace().apiBytes(), 100);
    EXPECT_EQ(markAt(JourneyMark::firstApiRequest), 0);
    loop.advance(15001ms);
    trace().apiRequestStarted();
    trace().apiBytesReceived(50);
    EXPECT_EQ(trace().apiRequests(), 1);
    EXPECT_EQ(trace().apiBytes(), 100);
    loop.advance(4999ms);
    trace().mark(JourneyMark::feedRows);
    EXPECT_EQ(markAt(JourneyMark::feedRows), 20000);
}

TEST_F(JourneyTraceTest, FeedRowsStopsCountingAndFinishesThirtySecondsLater) {
    trace().begin();
    trace().mark(JourneyMark::feedRows);
    EXPECT_FALSE(trace().counting());
    trace().apiRequestStarted();
    EXPECT_EQ(trace().apiRequests(), 0);
    loop.advance(29s);
    EXPECT_TRUE(reports.empty());
    loop.advance(1s);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].marks.size(), 1u);
    EXPECT_TRUE(trace().finished());
    trace().mark(JourneyMark::firstImage);  // after the finish: nothing
    EXPECT_EQ(trace().marks().size(), 1u);
}

TEST_F(JourneyTraceTest, FirstImageFinishesAtOnce) {
    trace().begin();
    trace().mark(JourneyMark::runApp);
    trace().mark(JourneyMark::firstImage);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].startedAt, loop.wallNow());
    EXPECT_EQ(reports[0].marks.size(), 2u);
}

TEST_F(JourneyTraceTest, PerfTraceOffSuppressesTheReportOnly) {
    trace().begin();
    trace().applyRemoteFlags(Json{{"perf_trace", "  OFF "}});
    trace().mark(JourneyMark::feedRows);
    trace().mark(JourneyMark::firstImage);
    EXPECT_EQ(trace().marks().size(), 2u);
    EXPECT_TRUE(reports.empty());
    loop.runUntilIdle();
    EXPECT_TRUE(trace().released());
}

TEST_F(JourneyTraceTest, PerfTraceOnOrAbsentOrNotTextReports) {
    for (Json flags : {Json{{"perf_trace", "on"}}, Json::object(), Json{{"perf_trace", false}}}) {
        trace().reset();
        trace().setReportSink([this](const JourneyReport& r) { reports.push_back(r); });
        reports.clear();
        trace().begin();
        trace().applyRemoteFlags(flags);
        trace().mark(JourneyMark::firstImage);
        EXPECT_EQ(reports.size(), 1u) << flags.dump();
    }
}

TEST_F(JourneyTraceTest, AFailingSinkIsSwallowed) {
    trace().setReportSink([](const JourneyReport&) { throw std::runtime_error("sink broke"); });
    trace().begin();
    EXPECT_NO_THROW(trace().mark(JourneyMark::firstImage));
}

TEST_F(JourneyTraceTest, ReleaseHappensInAMicrotaskEvenWhenFinished) {
    trace().begin();
    trace().mark(JourneyMark::firstImage);
    int heard = 0;
    trace().addReleasedListener([&] { ++heard; });
    trace().mark(JourneyMark::feedRows);
    EXPECT_FALSE(trace().released());
    loop.runUntilIdle();
    EXPECT_TRUE(trace().released());
    EXPECT_EQ(heard, 1);
    trace().releaseStartupWork();
    loop.runUntilIdle();
    EXPECT_EQ(heard, 1);
}

// The heap's free pages go back once, `after` past the release, whether the
// release comes before or after the give-back is asked for; the released
// listener leaves the trace once it has been heard.
TEST_F(JourneyTraceTest, TheHeapGoesBackOnceASecondAfterTheRelease) {
    for (const bool releasedFirst : {false, true}) {
        trace().reset();
        trace().begin();
        int givenBack = 0;
        if (releasedFirst) {
            trace().mark(JourneyMark::feedRows);
            loop.runUntilIdle();
        }
        giveBackHeapAfterStartup(trace(), 1s, [&] { ++givenBack; });
        loop.advance(5s);
        EXPECT_EQ(givenBack, releasedFirst ? 1 : 0) << releasedFirst;
        if (!releasedFirst) {
            trace().mark(JourneyMark::feedRows);
            loop.advance(999ms);
            EXPECT_EQ(givenBack, 0);
            loop.advance(1ms);
            EXPECT_EQ(givenBack, 1);
        }
        trace().releaseStartupWork();
        trace().mark(JourneyMark::feedRows);
        loop.advance(40s);
        EXPECT_EQ(givenBack, 1) << releasedFirst;
    }
}

TEST_F(JourneyTraceTest, GateOpensEightSecondsAfterItWasFirstReadWhenTheFeedNeverLoads) {
    trace().begin();
    ProviderContainer c;
    loop.advance(2s);
    std::vector<bool> seen;
    auto sub = listen(c, startupWorkReleasedProvider, [&](const bool*, const bool& v) { seen.push_back(v); }, true);
    EXPECT_EQ(seen, std::vector<bool>{false});
    loop.advance(7999ms);
    EXPECT_EQ(seen, std::vector<bool>{false});
    loop.advance(1ms);
    EXPECT_EQ(seen, (std::vector<bool>{false, true}));
}

TEST_F(JourneyTraceTest, GateOpensWhenTheFeedShowsRows) {
    trace().begin();
    ProviderContainer c;
    EXPECT_FALSE(read(c, startupWorkReleasedProvider));
    trace().mark(JourneyMark::feedRows);
    loop.runUntilIdle();
    EXPECT_TRUE(read(c, startupWorkReleasedProvider));
    EXPECT_EQ(loop.pendingTimers(), 1u);  // only the trace's own finish timer is left
}

TEST_F(JourneyTraceTest, GateReadAfterTheReleaseIsTrueAtOnce) {
    trace().begin();
    trace().releaseStartupWork();
    loop.runUntilIdle();
    ProviderContainer c;
    EXPECT_TRUE(read(c, startupWorkReleasedProvider));
    // Never started: nothing is deferred either.
    trace().reset();
    ProviderContainer d;
    EXPECT_TRUE(read(d, startupWorkReleasedProvider));
}

TEST_F(JourneyTraceTest, ApiCounterCountsContentLengthOrTextLength) {
    Response withLength;
    withLength.headers.set("content-length", "1200");
    withLength.data = ResponseData::fromText("ignored");
    EXPECT_EQ(StartupApiCounter::countedBytes(withLength), 1200);
    Response text;
    text.data = ResponseData::fromText("abc");
    EXPECT_EQ(StartupApiCounter::countedBytes(text), 3);
    Response bad;
    bad.headers.set("content-length", "lots");
    bad.data = ResponseData::fromBytes({1, 2, 3, 4});
    EXPECT_EQ(StartupApiCounter::countedBytes(bad), 4);
    Response json;
    json.data = ResponseData::fromJson(Json{{"a", 1}});
    EXPECT_EQ(StartupApiCounter::countedBytes(json), 0);
    Response wide;
    wide.data = ResponseData::fromText("é😀");  // one unit, then a surrogate pair
    EXPECT_EQ(StartupApiCounter::countedBytes(wide), 3);
}

TEST_F(JourneyTraceTest, ApiCounterFeedsTheTraceAndPassesValuesOn) {
    trace().begin();
    StartupApiCounter counter;
    RequestOptions options;
    auto step = counter.onRequest(options);
    Response r;
    r.headers.set("content-length", "1200");
    auto answer = counter.onResponse(r);
    loop.runUntilIdle();
    EXPECT_EQ(step.get().kind, RequestStep::Kind::next);
    EXPECT_EQ(answer.get().kind, ResponseStep::Kind::next);
    EXPECT_EQ(trace().apiRequests(), 1);
    EXPECT_EQ(trace().apiBytes(), 1200);
}
