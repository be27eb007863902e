#include <gtest/gtest.h>

#include "platform/async/stream.h"
#include "platform/async/test_event_loop.h"

using namespace platform;

TEST(Stream, BroadcastDoesNotReplay) {
    TestEventLoop loop;
    StreamController<int> c(StreamController<int>::Kind::broadcast);
    std::vector<int> early, late;
    auto s1 = c.stream().listen([&](int v) { early.push_back(v); });
    c.add(1);
    loop.runUntilIdle();
    auto s2 = c.stream().listen([&](int v) { late.push_back(v); });
    c.add(2);
    loop.runUntilIdle();
    EXPECT_EQ(early, (std::vector<int>{1, 2}));
    EXPECT_EQ(late, std::vector<int>{2});
}

TEST(Stream, SingleSubscriptionBuffersAndRefusesSecondListener) {
    TestEventLoop loop;
    StreamController<int> c(StreamController<int>::Kind::single);
    c.add(1);
    c.addError(std::make_exception_ptr(std::runtime_error("e")));
    c.add(2);
    c.close();
    std::vector<int> got;
    int errors = 0;
    bool done = false;
    auto sub = c.stream().listen([&](int v) { got.push_back(v); }, [&](std::exception_ptr) { ++errors; },
                                 [&] { done = true; });
    EXPECT_THROW(c.stream().listen([](int) {}), std::logic_error);
    loop.runUntilIdle();
    EXPECT_EQ(got, (std::vector<int>{1, 2}));
    EXPECT_EQ(errors, 1);
    EXPECT_TRUE(done);
    EXPECT_FALSE(sub.isActive());
}

TEST(Stream, CancelStopsQueuedDeliveryAndCallsOnCancel) {
    TestEventLoop loop;
    StreamController<int> c;
    bool cancelled = false;
    c.setOnCancel([&] { cancelled = true; });
    std::vector<int> got;
    auto sub = c.stream().listen([&](int v) { got.push_back(v); });
    c.add(1);
    sub.cancel();
    loop.runUntilIdle();
    EXPECT_TRUE(got.empty());
    EXPECT_TRUE(cancelled);
    EXPECT_FALSE(c.hasListener());
}

TEST(Stream, MapAndDistinct) {
    TestEventLoop loop;
    StreamController<int> c;
    std::vector<std::string> got;
    auto sub = c.stream().map([](int v) { return v / 10; }).distinct().map([](int v) { return std::to_string(v); }).listen(
        [&](const std::string& s) { got.push_back(s); });
    for (int v : {10, 11, 25, 29, 12}) c.add(v);
    loop.runUntilIdle();
    EXPECT_EQ(got, (std::vector<std::string>{"1", "2", "1"}));
}

TEST(Stream, FirstResolvesWithFirstEvent) {
    TestEventLoop loop;
    StreamController<int> c;
    auto f = c.stream().first();
    c.add(5);
    c.add(6);
    loop.runUntilIdle();
    EXPECT_EQ(f.get(), 5);
    EXPECT_FALSE(c.hasListener());
}
