// The schedule reads against a loopback server: the answer's envelope, what
// is asked for, one request for several listeners, and no request at all
// without both ids.
#include <gtest/gtest.h>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/api/api_config.h"
#include "app/api/poll_etag_interceptor.h"
#include "app/api/vexo_instance.h"
#include "app/views/schedule/providers/schedule_providers.h"
#include "platform/async/test_event_loop.h"
#include "platform/state/providers.h"
#include "tests/app/api/fake_session.h"
#include "tests/platform/http/loopback_server.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;

std::string messageOf(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

class ScheduleProvidersTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& s = api.server();
        s.Get(R"(/api/users/([^/]+)/memberships/by-id/([^/]+)/(schedule-patterns|schedule-exceptions))",
              [this](const httplib::Request& req, httplib::Response& res) {
                  std::lock_guard lock(mutex);
                  paths.push_back(req.path);
                  res.set_content(answer.dump(), "application/json");
              });
        s.Get(R"(/api/users/([^/]+)/schedule)", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex);
            paths.push_back(req.path + "?start_date=" + req.get_param_value("start_date") +
                            "&end_date=" + req.get_param_value("end_date"));
            res.set_content(answer.dump(), "application/json");
        });
        api.start();
        ApiConfig config;
        config.apiBaseUrl = api.url();
        config.oauthClientId = "11111111-2222-3333-4444-555555555555";
        session.bearer = "member-token";
        PollEtagInterceptor::instance()->clear();
        platform::ProviderContainer::Options o;
        o.overrides.push_back(apiConfigProvider.overrideWithValue(config));
        o.overrides.push_back(restSessionHooksProvider.overrideWithValue(session.hooks()));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
    }
    void TearDown() override {
        container.reset();
        loop.runUntilIdle();
        api.stop();
    }

    void setAnswer(Json j) {
        std::lock_guard lock(mutex);
        answer = std::move(j);
    }
    std::vector<std::string> asked() {
        std::lock_guard lock(mutex);
        return paths;
    }

    // The settled value of a family member, listened to until it settles.
    template <class P>
    auto settled(const P& provider) {
        using Value = std::decay_t<decltype(platform::read(*container, provider))>;
        std::optional<Value> last;
        auto sub = platform::listen(*container, provider, [&](const auto*, const Value& v) { last = v; },
                                    /*fireImmediately=*/true);
        EXPECT_TRUE(loop.runUntil([&] { return last && !last->isLoading(); }));
        sub.close();
        return *last;
    }

    platform::TestEventLoop loop;
    testing_api::FakeSession session;
    testing_http::LoopbackServer api;
    std::mutex mutex;
    Json answer = Json{{"success", true}, {"data", Json::array()}};
    std::vector<std::string> paths;
    std::unique_ptr<platform::ProviderContainer> container;
};

TEST_F(ScheduleProvidersTest, TheEnvelopeDecidesFailureAndAnEmptyListIsNone) {
    setAnswer(Json{{"success", false}, {"data", Json::array()}});
    auto failed = settled(schedulePatternsProvider(SchedulePatternsKey{"u-1", "m-1"}));
    ASSERT_TRUE(failed.hasError());
    EXPECT_EQ(messageOf(failed.error()), "Failed to fetch schedule patterns");

    setAnswer(Json{{"success", true}, {"data", Json::array()}});
    auto empty = settled(scheduleExceptionsProvider(SchedulePatternsKey{"u-1", "m-1"}));
    ASSERT_FALSE(empty.hasError());
    EXPECT_TRUE(empty.valueOrNull()->empty());

    setAnswer(Json{{"success", "true"}, {"data", Json::array()}});
    auto notTrue = settled(scheduleExceptionsProvider(SchedulePatternsKey{"u-1", "m-2"}));
    ASSERT_TRUE(notTrue.hasError());
    EXPECT_EQ(messageOf(notTrue.error()), "Failed to fetch schedule exceptions");
}

TEST_F(ScheduleProvidersTest, IdsTravelAsOneEncodedSegmentAndAnEmptyOneAsksNothing) {
    (void)settled(schedulePatternsProvider(SchedulePatternsKey{"u 1", "m-1"}));
    auto none = settled(schedulePatternsProvider(SchedulePatternsKey{"", "m-1"}));
    EXPECT_TRUE(none.hasError());
    auto noMembership = settled(scheduleExceptionsProvider(SchedulePatternsKey{"u-1", ""}));
    EXPECT_TRUE(noMembership.hasError());
    // The server sees the path decoded: the blank arrived inside its segment.
    EXPECT_EQ(asked(), std::vector<std::string>{"/api/users/u 1/memberships/by-id/m-1/schedule-patterns"});
    EXPECT_EQ(membershipSchedulePath("u/1", "m 1", "schedule-patterns"),
              "/api/users/u%2F1/memberships/by-id/m%201/schedule-patterns");
    EXPECT_THROW(membershipSchedulePath("u-1", "", "schedule-exceptions"), std::invalid_argument);
    EXPECT_EQ(membershipSchedulePath("u-1", "m-1", "schedule-exceptions", "e-1"),
              "/api/users/u-1/memberships/by-id/m-1/schedule-exceptions/e-1");
}

TEST_F(ScheduleProvidersTest, TwoListenersShareOneRequest) {
    const auto key = SchedulePatternsKey{"u-1", "m-1"};
    int changes = 0;
    auto first = platform::listen(*container, schedulePatternsProvider(key), [&](const auto*, const auto&) { ++changes; });
    auto second = platform::listen(*container, schedulePatternsProvider(key), [&](const auto*, const auto&) { ++changes; });
    ASSERT_TRUE(loop.runUntil([&] { return changes >= 2; }));
    loop.runUntilIdle();
    EXPECT_EQ(asked().size(), 1u);
    first.close();
    second.close();
    loop.runUntilIdle();
    (void)settled(schedulePatternsProvider(key));
    EXPECT_EQ(asked().size(), 2u);
}

TEST_F(ScheduleProvidersTest, TheMonthsScheduleAsksForItsFirstAndLastDay) {
    setAnswer(Json{{"success", true},
                   {"data",
                    {{"patterns", Json::array({{{"id", "p"}, {"membership_id", "m"}}})},
                     {"exceptions",
                      Json::array({{{"id", "e"}, {"membership_id", "m"}, {"exception_date", "2024-05-07"}}})}}}});
    auto month = settled(computedScheduleProvider(ComputedScheduleKey{"u-1", "2024-05-01", "2024-05-31"}));
    ASSERT_FALSE(month.hasError());
    EXPECT_EQ(month.valueOrNull()->patterns.size(), 1u);
    EXPECT_EQ(month.valueOrNull()->exceptions.at(0).exceptionDate.toString(), "2024-05-07");
    EXPECT_EQ(asked(), std::vector<std::string>{"/api/users/u-1/schedule?start_date=2024-05-01&end_date=2024-05-31"});

    setAnswer(Json{{"success", true}, {"data", {{"patterns", Json::array()}}}});
    auto partial = settled(computedScheduleProvider(ComputedScheduleKey{"u-1", "2024-06-01", "2024-06-30"}));
    EXPECT_TRUE(partial.hasError());
}

}  // namespace
}  // namespace quorvane
