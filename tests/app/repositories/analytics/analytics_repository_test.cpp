// The platform statistics: the answers read, figures the answer lacks left
// absent, and every failure an unavailable result rather than zeros.
#include <gtest/gtest.h>

#include <atomic>

#include <nlohmann/json.hpp>

#include "app/api/vexo_instance.h"
#include "app/providers/analytics/analytics_providers.h"
#include "app/repositories/user/user_repository.h"
#include "app/repositories/user/user_repository_provider.h"
#include "platform/async/test_event_loop.h"
#include "platform/state/providers.h"
#include "tests/app/api/fake_session.h"
#include "tests/platform/http/loopback_server.h"

namespace {

using namespace quorvane;
using Json = nlohmann::ordered_json;

TEST(AnalyticsReaders, StatisticsAnswersReadAsGivenAndNothingIsMadeUp) {
    auto platformStats = AnalyticsRepositoryImpl::readPlatformStats(
        Json{{"totalUsers", 51}, {"totalSpaces", 11}, {"totalPosts", 7}, {"totalMessages", 3}});
    EXPECT_EQ(platformStats.activeUsers, 51);
    EXPECT_EQ(platformStats.totalSpaces, 11);
    EXPECT_FALSE(platformStats.userGrowthPercentage);
    EXPECT_FALSE(platformStats.activityGrowthPercentage);
    auto grown = AnalyticsRepositoryImpl::readPlatformStats(
        Json{{"totalUsers", 4}, {"activeUsers", 2}, {"userGrowthPercentage", 12.5}, {"spaceGrowthPercentage", nullptr}});
    EXPECT_EQ(grown.activeUsers, 2);
    EXPECT_EQ(grown.userGrowthPercentage, 12.5);
    EXPECT_FALSE(grown.spaceGrowthPercentage);

    auto content = AnalyticsRepositoryImpl::readContentStats(Json{{"totalCases", 22}, {"totalLikes", 9}});
    EXPECT_EQ(content, (ContentStatsModel{0, 22, 0, 9, std::nullopt, std::nullopt}));

    for (const Json& bad : {Json::array(), Json{{"totalUsers", "12"}}, Json{{"totalUsers", 1.5}},
                            Json{{"userGrowthPercentage", "high"}}, Json("text")})
        EXPECT_THROW(AnalyticsRepositoryImpl::readPlatformStats(bad), AnalyticsUnavailableException) << bad.dump();

    const std::vector<std::pair<Json, std::int64_t>> messages = {
        {Json::array({1, 2, 3}), 3},
        {Json{{"total", 41}}, 41},
        {Json{{"total", nullptr}}, 0},
        {Json{{"data", Json::array({1, 2})}}, 2},
    };
    for (const auto& [answer, n] : messages) EXPECT_EQ(AnalyticsRepositoryImpl::readMessageCount(answer), n);
    EXPECT_THROW(AnalyticsRepositoryImpl::readMessageCount(Json{{"data", 5}}), AnalyticsUnavailableException);
    EXPECT_THROW(AnalyticsRepositoryImpl::readMessageCount(Json{{"total", "5"}}), AnalyticsUnavailableException);
}

class AnalyticsLoopbackTest : public ::testing::Test {
protected:
    void SetUp() override {
        server.server().Get("/analytics/platform_stats", [this](const httplib::Request&, httplib::Response& res) {
            ++statsGets;
            res.status = statsStatus;
            res.set_content(stats.dump(), "application/json");
        });
        server.server().Get("/chat/messages", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"total": 12})", "application/json");
        });
        server.server().Get("/users", [this](const httplib::Request& req, httplib::Response& res) {
            ++userGets;
            Json page = Json::array();
            if (req.get_param_value("offset") == "0") {
                for (int i = 0; i < 5; ++i)
                    page.push_back(Json{{"id", "m" + std::to_string(i)}, {"role", i == 0 ? "admin" : "dentist"}});
            }
            res.set_content(page.dump(), "application/json");
        });
        server.start();
        ApiConfig config;
        config.apiBaseUrl = server.url();
        config.oauthClientId = "11111111-2222-3333-4444-555555555555";
        session.bearer = "admin-token";
        api = VexoInstance::create(session.hooks(), std::nullopt, config);
        platform::ProviderContainer::Options o;
        o.overrides.push_back(analyticsRepositoryProvider.overrideWithValue(
            std::static_pointer_cast<AnalyticsRepository>(std::make_shared<AnalyticsRepositoryImpl>(api->client()))));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
    }
    template <class P>
    auto settle(const P& provider) {
        auto f = platform::readFuture(*container, provider);
        for (int i = 0; i < 100 && !f.isReady(); ++i) {
            loop.runUntilIdle();
            if (!f.isReady()) loop.advance(std::chrono::seconds(1));
        }
        EXPECT_TRUE(f.isReady());
        return f;
    }

    platform::TestEventLoop loop;
    testing_http::LoopbackServer server;
    testing_api::FakeSession session;
    std::shared_ptr<VexoInstance> api;
    std::unique_ptr<platform::ProviderContainer> container;
    int statsStatus = 200;
    std::atomic<int> statsGets{0};
    std::atomic<int> userGets{0};
    Json stats = Json{{"totalUsers", 5}, {"totalSpaces", 3}, {"totalCases", 22}, {"totalNotifications", 40}};
};

TEST_F(AnalyticsLoopbackTest, TheProvidersLoadTheFiguresWithTheBearer) {
    auto platformStats = settle(platformStatsProvider);
    ASSERT_FALSE(platformStats.hasError());
    EXPECT_EQ(platformStats.get().totalUsers, 5);
    EXPECT_EQ(server.last().header("Authorization"), "Bearer admin-token");
    auto content = settle(contentStatsProvider);
    EXPECT_EQ(content.get().totalCases, 22);
    auto activity = settle(activityStatsProvider);
    ASSERT_FALSE(activity.hasError());
    EXPECT_EQ(activity.get().totalMessages, 12);
    EXPECT_EQ(activity.get().totalNotifications, 40);
    EXPECT_FALSE(activity.get().thirtyPercentOfMembers);
    EXPECT_FALSE(activity.get().activityPercentage);
}

TEST_F(AnalyticsLoopbackTest, StatisticsThatCannotBeLoadedAreUnavailableNotZero) {
    statsStatus = 403;
    auto platformStats = settle(platformStatsProvider);
    EXPECT_TRUE(platformStats.hasError());
    statsStatus = 200;
    stats = Json{{"totalUsers", "many"}};
    auto content = settle(contentStatsProvider);
    EXPECT_FALSE(content.hasError());  // its own figures are fine
    container->invalidate(platformStatsProvider.def());
    auto again = settle(platformStatsProvider);
    EXPECT_TRUE(again.hasError());
}

TEST_F(AnalyticsLoopbackTest, TheThreeSourcesLoadedTogetherShareOneStatisticsAnswerAndNeverPageThroughMembers) {
    auto platformStats = platform::readFuture(*container, platformStatsProvider);
    auto content = platform::readFuture(*container, contentStatsProvider);
    auto activity = settle(activityStatsProvider);
    for (int i = 0; i < 100 && !(platformStats.isReady() && content.isReady()); ++i) {
        loop.runUntilIdle();
        loop.advance(std::chrono::seconds(1));
    }
    ASSERT_TRUE(platformStats.isReady() && content.isReady());
    EXPECT_EQ(platformStats.get().totalUsers, 5);
    EXPECT_EQ(content.get().totalCases, 22);
    EXPECT_EQ(activity.get().totalMessages, 12);
    EXPECT_EQ(statsGets.load(), 1);
    EXPECT_EQ(userGets.load(), 0) << "the message total needs no member list";
    // A refresh asks again, once, as the watching screen reads all three.
    container->invalidate(platformStatsProvider.def());
    container->invalidate(contentStatsProvider.def());
    container->invalidate(activityStatsProvider.def());
    auto pendingContent = platform::readFuture(*container, contentStatsProvider);
    auto pendingActivity = platform::readFuture(*container, activityStatsProvider);
    auto again = settle(platformStatsProvider);
    auto contentAgain = settle(contentStatsProvider);
    auto activityAgain = settle(activityStatsProvider);
    EXPECT_FALSE(contentAgain.hasError() || activityAgain.hasError());
    EXPECT_EQ(again.get().totalSpaces, 3);
    EXPECT_EQ(statsGets.load(), 2);
}

}  // namespace
