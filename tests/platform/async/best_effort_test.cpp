#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/async/best_effort.h"
#include "platform/async/developer_lines.h"
#include "platform/async/errors.h"
#include "platform/async/test_event_loop.h"

using namespace platform;

namespace {

struct CapturedLines : ::testing::Test {
    std::vector<std::string> lines;
    void SetUp() override {
        DeveloperLines::setEnabled(true);
        DeveloperLines::setSink([this](const std::string& line) { lines.push_back(line); });
    }
    void TearDown() override { DeveloperLines::setSink(nullptr); }
};

}  // namespace

TEST_F(CapturedLines, BestEffortNamesTheIgnoredFailureAndTellsWhetherItRan) {
    int ran = 0;
    EXPECT_TRUE(bestEffort("counting", [&] { ++ran; }));
    EXPECT_FALSE(bestEffort("cache purge", [] { throw std::runtime_error("disk gone"); }));
    EXPECT_FALSE(bestEffort("odd throw", [] { throw 42; }));
    EXPECT_EQ(ran, 1);
    EXPECT_EQ(lines, (std::vector<std::string>{"[best effort] cache purge failed: std::runtime_error",
                                               "[best effort] odd throw failed: unknown error"}));
}

TEST_F(CapturedLines, ANoteThatCannotBeWrittenStaysQuiet) {
    DeveloperLines::setSink([](const std::string&) { throw std::runtime_error("sink broken"); });
    EXPECT_FALSE(bestEffort("anything", [] { throw std::runtime_error("x"); }));
}

TEST_F(CapturedLines, SettledCompletesOnValueAndOnFailureAlike) {
    TestEventLoop loop;
    Promise<int> ok;
    Promise<void> bad;
    Future<void> a = settled(ok.future());
    Future<void> b = settled(bad.future(), "push logout");
    ok.setValue(7);
    bad.setError(std::make_exception_ptr(std::runtime_error("offline")));
    loop.runUntilIdle();
    ASSERT_TRUE(a.isReady());
    ASSERT_TRUE(b.isReady());
    EXPECT_FALSE(a.hasError());
    EXPECT_FALSE(b.hasError());
    EXPECT_EQ(lines, (std::vector<std::string>{"[best effort] push logout failed: std::runtime_error"}));
}

TEST_F(CapturedLines, SettledStartCatchesAFailureToStart) {
    TestEventLoop loop;
    Future<void> thrown = settled("hook", []() -> Future<void> { throw std::logic_error("no hook"); });
    Promise<void> later;
    Future<void> waiting = settled("upload", [&] { return later.future(); });
    loop.runUntilIdle();
    EXPECT_TRUE(thrown.isReady());
    EXPECT_FALSE(waiting.isReady());
    later.setValue();
    loop.runUntilIdle();
    EXPECT_TRUE(waiting.isReady());
    EXPECT_EQ(lines, (std::vector<std::string>{"[best effort] hook failed: std::logic_error"}));
}

TEST(ErrorAs, FindsTheKindAndOnlyThatKind) {
    auto timeoutError = std::make_exception_ptr(TimeoutError("late"));
    const TimeoutError* found = errorAs<TimeoutError>(timeoutError);
    ASSERT_NE(found, nullptr);
    EXPECT_STREQ(found->what(), "late");
    EXPECT_NE(errorAs<std::runtime_error>(timeoutError), nullptr);
    EXPECT_EQ(errorAs<CancelledError>(timeoutError), nullptr);
    EXPECT_EQ(errorAs<std::exception>(std::make_exception_ptr(3)), nullptr);
    EXPECT_EQ(errorAs<std::exception>(nullptr), nullptr);
}
