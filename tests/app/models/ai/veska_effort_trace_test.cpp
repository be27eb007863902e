// The answer effort kept in the preferences, and the thinking trace's seconds.
#include <gtest/gtest.h>

#include <chrono>

#include "app/models/ai/veska_effort.h"
#include "app/models/ai/veska_thinking_trace.h"
#include "app/utils/storage.h"
#include "platform/async/test_event_loop.h"
#include "platform/prefs/preferences.h"
#include "tests/app/services/auth/store/memory_store.h"
#include "platform/state/provider_container.h"
#include "platform/state/providers.h"

namespace quorvane {
namespace {

using namespace std::chrono_literals;

TEST(VeskaEffortTest, WireValuesLabelsAndUnknownTexts) {
    EXPECT_EQ(veskaEffortFromWire("quick"), VeskaEffort::quick);
    EXPECT_EQ(veskaEffortFromWire("deep"), VeskaEffort::deep);
    for (const std::optional<std::string>& other : {std::optional<std::string>(), std::optional<std::string>("Deep"),
                                                    std::optional<std::string>("fast"), std::optional<std::string>("")})
        EXPECT_EQ(veskaEffortFromWire(other), VeskaEffort::auto_) << other.value_or("none");
    EXPECT_EQ(veskaEffortWire(VeskaEffort::auto_), "auto");
    EXPECT_EQ(veskaEffortLabel(VeskaEffort::quick), "Quick");
    EXPECT_EQ(veskaEffortDescription(VeskaEffort::deep), "Thinks longer");
    EXPECT_EQ(veskaEffortDescription(VeskaEffort::auto_), "Picks for you");
}

class VeskaEffortNotifierTest : public ::testing::Test {
protected:
    void TearDown() override { Storage::reset(); }
    platform::TestEventLoop loop;
};

TEST_F(VeskaEffortNotifierTest, AutoUntilTheStoreIsReady) {
    Storage::reset();
    platform::ProviderContainer container;
    EXPECT_EQ(platform::read(container, veskaEffortProvider), VeskaEffort::auto_);
}

TEST_F(VeskaEffortNotifierTest, SelectPublishesAtOnceAndABuildAfterARestartReadsIt) {
    char dir[] = "/tmp/qv-veska-effort-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    const std::string path = std::string(dir) + "/preferences.json";
    auto prefs = store_testing::openPlain(loop, path);
    Storage::ensureInitialized(prefs).ignore();
    loop.runUntilIdle();
    {
        platform::ProviderContainer container;
        EXPECT_EQ(platform::read(container, veskaEffortProvider), VeskaEffort::auto_);
        auto written = platform::notifier(container, veskaEffortProvider)->select(VeskaEffort::deep);
        EXPECT_EQ(platform::read(container, veskaEffortProvider), VeskaEffort::deep);
        EXPECT_FALSE(written.isReady());
        loop.runUntilIdle();
        EXPECT_TRUE(written.isReady());
    }
    // A restart: the store opened again from its file.
    Storage::reset();
    Storage::ensureInitialized(store_testing::openPlain(loop, path)).ignore();
    loop.runUntilIdle();
    platform::ProviderContainer restarted;
    EXPECT_EQ(platform::read(restarted, veskaEffortProvider), VeskaEffort::deep);
}

TEST(VeskaThinkingTraceTest, SecondsRoundHalfAwayFromZeroAndNeverBelowOne) {
    const platform::WallTime start{std::chrono::seconds(1000)};
    struct Case {
        std::chrono::milliseconds lasted;
        std::int64_t seconds;
    };
    for (const auto& c : std::vector<Case>{{400ms, 1}, {1499ms, 1}, {1500ms, 2}, {2500ms, 3}, {-3000ms, 1}, {0ms, 1}})
        EXPECT_EQ(VeskaThinkingTrace("x", start).close(start + c.lasted).seconds(), c.seconds) << c.lasted.count();
}

TEST(VeskaThinkingTraceTest, FirstCloseWinsAndAppendKeepsTheEnd) {
    const platform::WallTime start{std::chrono::seconds(1000)};
    const auto closed = VeskaThinkingTrace("a", start).close(start + 2s);
    EXPECT_EQ(closed.close(start + 9s).endTime(), start + 2s);
    const auto appended = closed.append("b");
    EXPECT_EQ(appended.text(), "ab");
    EXPECT_EQ(appended.endTime(), start + 2s);
    // An open trace counts to now.
    EXPECT_EQ(VeskaThinkingTrace("a", start).seconds(start + 3600ms), 4);
}

}  // namespace
}  // namespace quorvane
