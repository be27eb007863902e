#include <gtest/gtest.h>

#include <stdexcept>

#include "app/core/errors/developer_log.h"
#include "platform/async/developer_lines.h"
#include "app/core/errors/provider_logger.h"
#include "platform/async/test_event_loop.h"
#include "platform/sentry/sentry.h"
#include "tests/app/core/errors/recording_transport.h"

using namespace quorvane;
using namespace platform::sentry;
using namespace std::chrono_literals;

namespace {

class Logger : public ::testing::Test {
protected:
    Logger() {
        auto f = Sentry::init([this](SentryOptions& o) {
            o.transport = transport;
            o.beforeBreadcrumb = [this](Breadcrumb b, Hint&) {
                crumbs.push_back(b);
                return std::optional<Breadcrumb>(b);
            };
            o.beforeSend = [this](SentryEvent e, Hint& h) {
                hints.push_back(h);
                events.push_back(e);
                return std::optional<SentryEvent>(e);
            };
        });
        loop.runUntilIdle();
        DeveloperLog::setEnabled(true);
        DeveloperLog::setSink([this](LogLevel, const std::string& line) { lines.push_back(line); });
    }
    ~Logger() override {
        DeveloperLog::setSink({});
        Sentry::close();
    }

    platform::TestEventLoop loop;
    std::shared_ptr<errors_test::RecordingTransport> transport = std::make_shared<errors_test::RecordingTransport>();
    std::vector<Breadcrumb> crumbs;
    std::vector<SentryEvent> events;
    std::vector<Hint> hints;
    std::vector<std::string> lines;
};

}  // namespace

TEST_F(Logger, ErrorLinesCarryThePrefix) {
    ProviderLogger withId("UsersController", "a1b2c3d4");
    withId.error("Error loading all users");
    ProviderLogger plain("currentUIDProvider");
    plain.error("no user");
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "[UsersController:a1b2c3d4] [ERROR] Error loading all users");
    EXPECT_EQ(lines[1].rfind("[currentUIDProvider] [ERROR] ", 0), 0u);
    EXPECT_TRUE(events.empty());
}

TEST_F(Logger, AnErrorIsReportedWithTheUnitInTheHint) {
    ProviderLogger logger("CurrentUserController", "0f0f0f0f");
    logger.error("Failed to load", std::make_exception_ptr(std::runtime_error("Jane Doe has no profile")));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "[CurrentUserController:0f0f0f0f] [ERROR] Error: runtime_error");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(*hints[0].get("provider")->string(), "CurrentUserController");
    EXPECT_EQ(*hints[0].get("instanceId")->string(), "0f0f0f0f");
    EXPECT_EQ(*hints[0].get("message")->string(), "Failed to load");

    StackTrace stack;
    StackFrame f;
    f.function = "quorvane::UsersController::build";
    stack.frames.push_back(f);
    ProviderLogger("UserCacheSyncProvider").error("sync", std::make_exception_ptr(std::runtime_error("x")), stack);
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[4].rfind("[UserCacheSyncProvider] [ERROR] Stack trace: ", 0), 0u);
    EXPECT_EQ(hints[1].get("instanceId"), nullptr);
}

TEST_F(Logger, BuildErrorGoesThroughError) {
    ProviderLogger("UsersController", "12345678")
        .buildError(std::make_exception_ptr(std::runtime_error("x")), std::nullopt, 2500us);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "[UsersController:12345678] [ERROR] \u274C BUILD ERROR after 2ms");
    EXPECT_EQ(events.size(), 1u);
}

TEST_F(Logger, BuildSuccessRecordsAPerformanceCrumbInOrder) {
    ProviderLogger logger("UsersController", "12345678");
    logger.buildSuccess(1900us, ValueMap{{"usersCount", 12}, {"relationshipsLoaded", true}});
    EXPECT_TRUE(lines.empty());
    ASSERT_EQ(crumbs.size(), 1u);
    EXPECT_EQ(crumbs[0].category, "performance");
    EXPECT_EQ(crumbs[0].level, Level::info);
    EXPECT_EQ(crumbs[0].message, "UsersController.build");
    std::vector<std::string> keys;
    for (const auto& [k, v] : *crumbs[0].data) keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"duration_ms", "instanceId", "usersCount", "relationshipsLoaded"}));
    EXPECT_EQ(crumbs[0].data->find("duration_ms")->integer(), 1);
}

TEST_F(Logger, PerformanceCrumbWithoutIdAndWithAReplacedKey) {
    ProviderLogger("currentUIDAsyncProvider").performance("resolve", 12ms, ValueMap{{"duration_ms", 99}});
    ASSERT_EQ(crumbs.size(), 1u);
    EXPECT_EQ(crumbs[0].message, "currentUIDAsyncProvider.resolve");
    EXPECT_EQ(crumbs[0].data->size(), 1u);
    EXPECT_EQ(crumbs[0].data->find("duration_ms")->integer(), 99);
}

TEST_F(Logger, QuietOperationsLeaveNoTrace) {
    ProviderLogger logger("UsersController", "12345678");
    logger.buildStart();
    logger.success("loaded", ValueMap{{"n", 1}});
    logger.dependencyState("currentUser", "loaded");
    logger.raceCondition("two builds");
    EXPECT_TRUE(lines.empty());
    EXPECT_TRUE(crumbs.empty());
    EXPECT_TRUE(events.empty());
}

TEST(ProviderLoggerIds, EightHexCharacters) {
    std::string a = ProviderLogger::newInstanceId(), b = ProviderLogger::newInstanceId();
    EXPECT_EQ(a.size(), 8u);
    EXPECT_EQ(a.find_first_not_of("0123456789abcdef"), std::string::npos);
    EXPECT_NE(a, b);
    EXPECT_EQ(ProviderLogger::currentLevel, LogLevel::error);
}

TEST(DeveloperLogSwitch, NothingIsWrittenWhenOff) {
    std::vector<std::string> lines;
    DeveloperLog::setSink([&](LogLevel, const std::string& l) { lines.push_back(l); });
    DeveloperLog::setEnabled(false);
    ProviderLogger("X").error("quiet");
    DeveloperLog::setEnabled(true);
    ProviderLogger("X").error("loud");
    DeveloperLog::setSink({});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "[X] [ERROR] loud");
}

// The developer log and the platform's developer lines are one switch.
TEST(DeveloperLogSwitch, IsTheOneSwitchOfThePlatformLines) {
    std::vector<std::string> lines;
    platform::DeveloperLines::setSink([&](const std::string& l) { lines.push_back(l); });
    platform::DeveloperLines::setEnabled(false);
    EXPECT_FALSE(DeveloperLog::enabled());
    DeveloperLog::write(LogLevel::info, "[x] quiet");
    platform::DeveloperLines::write("[y] quiet");
    DeveloperLog::setEnabled(true);
    EXPECT_TRUE(platform::DeveloperLines::enabled());
    DeveloperLog::write(LogLevel::info, "[x] loud");
    platform::DeveloperLines::write("[y] loud");
    platform::DeveloperLines::setSink({});
    EXPECT_EQ(lines, (std::vector<std::string>{"[x] loud", "[y] loud"}));
}
