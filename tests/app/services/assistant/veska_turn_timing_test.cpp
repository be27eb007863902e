// The timing of a turn: each milestone once, nothing after finish, the
// transaction's tags, spans from the send and measurements, and marks kept
// while tracing is off.
#include <gtest/gtest.h>

#include "app/services/assistant/veska_turn_timing.h"
#include "platform/async/test_event_loop.h"
#include "platform/sentry/sentry.h"
#include "platform/sentry/transport.h"
#include "tests/app/services/assistant/assistant_fixture.h"

namespace quorvane {
namespace {

using namespace std::chrono_literals;

std::string tagOf(const platform::sentry::SentryTransaction& t, const std::string& key) {
    const std::string* v = platform::sentry::findEntry(t.tags, key);
    return v ? *v : "<none>";
}

// A started client that samples every transaction and keeps what it sends.
class Traced {
public:
    explicit Traced(double rate = 1.0) {
        platform::sentry::Sentry::init([this, rate](platform::sentry::SentryOptions& o) {
            o.dsn = "https://public@127.0.0.1:9/1";
            o.transport = std::make_shared<assistant_test::NoTransport>();
            o.tracesSampleRate = rate;
            o.beforeSendTransaction = [this](platform::sentry::SentryTransaction t, platform::sentry::Hint&)
                -> std::optional<platform::sentry::SentryTransaction> {
                sent.push_back(t);
                return std::nullopt;
            };
        }).ignore();
    }
    ~Traced() { platform::sentry::Sentry::close(); }
    std::vector<platform::sentry::SentryTransaction> sent;
};

TEST(VeskaTurnTimingTest, MarksOnceAndSendsOneTransactionWithSpansFromTheSend) {
    platform::TestEventLoop loop;
    Traced traced;
    VeskaTurnTiming timing(VeskaSurface::caseChat);
    loop.advance(120ms);
    timing.mark(kVeskaFirstToken);
    loop.advance(80ms);
    timing.mark(kVeskaFirstToken);
    timing.finish(false);
    timing.finish(true);
    timing.mark(kVeskaFirstSurface);
    EXPECT_TRUE(timing.finished());
    EXPECT_EQ(timing.marks(), (std::map<std::string, std::int64_t>{{kVeskaFirstToken, 120}, {kVeskaDone, 200}}));
    ASSERT_EQ(traced.sent.size(), 1u);
    const auto& t = traced.sent[0];
    EXPECT_EQ(t.transaction, "veska.turn");
    EXPECT_EQ(t.contexts.trace->op, "veska.send");
    EXPECT_EQ(t.contexts.trace->status, "unknown_error");
    EXPECT_EQ(tagOf(t, "surface"), "case");
    EXPECT_EQ(tagOf(t, "platform"), "native");
    EXPECT_EQ(tagOf(t, "transport"), "sse");
    ASSERT_EQ(t.spans.size(), 2u);
    EXPECT_EQ(t.spans[0].op, kVeskaFirstToken);
    EXPECT_EQ(t.spans[0].startTimestamp, timing.startedAt());
    EXPECT_EQ(t.spans[1].op, kVeskaDone);
    EXPECT_TRUE(t.measurements.find(kVeskaFirstToken) != nullptr);
}

TEST(VeskaTurnTimingTest, WithoutTracingMarksAreStillKept) {
    platform::TestEventLoop loop;
    for (double rate : {0.0, -1.0}) {
        std::optional<Traced> traced;
        if (rate >= 0) traced.emplace(rate);
        VeskaTurnTiming timing(VeskaSurface::general);
        loop.advance(5ms);
        timing.mark(kVeskaFirstThinking);
        timing.finish();
        EXPECT_EQ(timing.marks().size(), 2u);
        EXPECT_TRUE(timing.finished());
        EXPECT_FALSE(timing.transaction().isSampled());
        if (traced) EXPECT_TRUE(traced->sent.empty());
    }
}

TEST(VeskaTurnTimingTest, FirstFeedbackWaitsForTheFrameWhenOneIsDrawn) {
    platform::TestEventLoop loop;
    std::function<void()> pending;
    VeskaTurnTiming timing(VeskaSurface::general, [&](std::function<void()> f) {
        pending = std::move(f);
        return true;
    });
    timing.markFirstFeedbackAfterFrame();
    EXPECT_TRUE(timing.marks().empty());
    loop.advance(16ms);
    pending();
    EXPECT_EQ(timing.marks().at(kVeskaFirstFeedback), 16);
    VeskaTurnTiming noFrames(VeskaSurface::general);
    noFrames.markFirstFeedbackAfterFrame();
    EXPECT_EQ(noFrames.marks().count(kVeskaFirstFeedback), 1u);
}

TEST(VeskaTurnTimingTest, AGeneralTurnIsTaggedGeneral) {
    platform::TestEventLoop loop;
    Traced traced;
    VeskaTurnTiming timing(VeskaSurface::general);
    timing.finish();
    ASSERT_EQ(traced.sent.size(), 1u);
    EXPECT_EQ(tagOf(traced.sent[0], "surface"), "general");
    EXPECT_EQ(traced.sent[0].contexts.trace->status, "ok");
}

}  // namespace
}  // namespace quorvane
