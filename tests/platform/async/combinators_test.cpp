#include <gtest/gtest.h>

#include "platform/async/combinators.h"
#include "platform/async/random.h"
#include "platform/async/test_event_loop.h"

using namespace platform;

namespace {
Future<int> valueAfter(Duration d, int v) {
    co_await delay(d);
    co_return v;
}
}  // namespace

TEST(Timeout, PassesValueInTimeAndFailsLate) {
    TestEventLoop loop;
    auto quick = timeout(valueAfter(3s, 1), 4s);
    auto slow = timeout(valueAfter(5s, 2), 4s);
    loop.advance(4s);
    EXPECT_EQ(quick.get(), 1);
    ASSERT_TRUE(slow.hasError());
    EXPECT_THROW(slow.get(), TimeoutError);
    loop.advance(2s);  // the late value is dropped quietly
    EXPECT_EQ(loop.pendingTimers(), 0u);
}

TEST(Timeout, TimeoutOrAnswersFallback) {
    TestEventLoop loop;
    auto f = timeoutOr(valueAfter(10s, 1), 4s, [] { return 0; });
    loop.advance(4s);
    EXPECT_EQ(f.get(), 0);
}

TEST(FirstOf, FirstCompletionWins) {
    TestEventLoop loop;
    auto f = firstOf<int>({valueAfter(2s, 2), valueAfter(1s, 1), valueAfter(3s, 3)});
    loop.advance(1s);
    EXPECT_EQ(f.get(), 1);
    loop.advance(5s);
}

TEST(AllOf, KeepsOrderAndFailsOnFirstError) {
    TestEventLoop loop;
    auto all = allOf<int>({valueAfter(3s, 3), valueAfter(1s, 1)});
    loop.advance(3s);
    EXPECT_EQ(all.get(), (std::vector<int>{3, 1}));
    auto bad = allOf<int>({valueAfter(1s, 1), makeFailedFuture<int>(std::runtime_error("x"))});
    loop.runUntilIdle();
    EXPECT_TRUE(bad.hasError());
    bad.ignore();
    loop.advance(1s);
    auto none = allOf<int>({});
    loop.runUntilIdle();
    EXPECT_TRUE(none.get().empty());
}

TEST(SingleFlight, WaitersJoinOneRunThenANewRunStarts) {
    TestEventLoop loop;
    SingleFlight<int> flight;
    int starts = 0;
    auto start = [&] {
        ++starts;
        return valueAfter(1s, starts);
    };
    auto a = flight.run(start);
    auto b = flight.run(start);
    EXPECT_TRUE(flight.inFlight());
    loop.advance(1s);
    EXPECT_EQ(a.get(), 1);
    EXPECT_EQ(b.get(), 1);
    EXPECT_FALSE(flight.inFlight());
    auto c = flight.run(start);
    loop.advance(1s);
    EXPECT_EQ(c.get(), 2);
    EXPECT_EQ(starts, 2);
}

TEST(SingleFlight, OutlivedByItsRunIsSafe) {
    TestEventLoop loop;
    Future<int> f;
    {
        SingleFlight<int> flight;
        f = flight.run([] { return valueAfter(1s, 7); });
    }
    loop.advance(1s);
    EXPECT_EQ(f.get(), 7);
}

TEST(Random, SeededSequenceRepeatsAndStaysInRange) {
    SeededRandom a(42), b(42);
    for (int i = 0; i < 100; ++i) {
        auto x = a.nextBelow(10);
        EXPECT_EQ(x, b.nextBelow(10));
        EXPECT_LT(x, 10u);
        double d = a.nextDouble();
        b.nextDouble();
        EXPECT_GE(d, 0.0);
        EXPECT_LT(d, 1.0);
    }
    auto h = a.hex(6);
    EXPECT_EQ(h.size(), 6u);
    EXPECT_EQ(h.find_first_not_of("0123456789abcdef"), std::string::npos);
}
