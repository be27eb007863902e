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

// allSettled waits for the slowest before failing; allOf fails at the first error.
TEST(AllSettled, WaitsForEveryFutureThenFailsWithTheFirstFailureInOrder) {
    TestEventLoop loop;
    Promise<int> slow;
    auto failing = makeFailedFuture<int>(std::runtime_error("second"));
    auto all = allSettled(std::vector<Future<int>>{slow.future(), failing, valueAfter(1s, 3)});
    auto eager = allOf(std::vector<Future<int>>{slow.future(), failing});
    loop.advance(2s);
    EXPECT_TRUE(eager.hasError());
    EXPECT_FALSE(all.isReady());  // the slow one is still out
    slow.setValue(1);
    loop.runUntilIdle();
    ASSERT_TRUE(all.hasError());
    EXPECT_THROW(all.get(), std::runtime_error);

    auto fine = allSettled(std::vector<Future<int>>{valueAfter(2s, 1), valueAfter(1s, 2)});
    Promise<void> v1;
    auto voids = allSettled(std::vector<Future<void>>{v1.future(), makeReadyFuture()});
    loop.advance(2s);
    EXPECT_EQ(fine.get(), (std::vector<int>{1, 2}));
    EXPECT_FALSE(voids.isReady());
    v1.setValue();
    loop.runUntilIdle();
    EXPECT_TRUE(voids.isReady() && !voids.hasError());
}

// Two objects sharing one table start one request per key.
TEST(KeyedSingleFlight, OneRunPerKeyInFlightSharedByItsCopies) {
    TestEventLoop loop;
    KeyedSingleFlight<std::string, int> flights;
    KeyedSingleFlight<std::string, int> sameTable = flights;
    std::map<std::string, int> starts;
    auto start = [&](const std::string& key, int v) {
        return [&, key, v] {
            ++starts[key];
            return valueAfter(1s, v);
        };
    };
    auto a1 = flights.run("a", start("a", 1));
    auto a2 = sameTable.run("a", start("a", 99));
    auto b = sameTable.run("b", start("b", 2));
    EXPECT_TRUE(flights.inFlight("a"));
    EXPECT_EQ(flights.size(), 2u);
    loop.advance(1s);
    EXPECT_EQ(a1.get(), 1);
    EXPECT_EQ(a2.get(), 1);
    EXPECT_EQ(b.get(), 2);
    EXPECT_EQ(starts["a"], 1);
    EXPECT_EQ(flights.size(), 0u);
    auto again = flights.run("a", start("a", 3));
    loop.advance(1s);
    EXPECT_EQ(again.get(), 3);
    EXPECT_EQ(starts["a"], 2);
}
