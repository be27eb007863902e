// The pattern writer against a loopback server: which answers count as a
// stored pattern, what a failure says, the body and path sent, and the
// membership's list read again after a write and only then.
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
#include "app/views/schedule/providers/schedule_pattern_notifier.h"
#include "app/views/schedule/providers/schedule_providers.h"
#include "platform/async/test_event_loop.h"
#include "platform/state/providers.h"
#include "tests/app/api/fake_session.h"
#include "tests/platform/http/loopback_server.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;

template <class T>
std::string messageOf(const platform::Future<T>& f) {
    try {
        std::rethrow_exception(f.error());
    } catch (const std::exception& e) {
        return e.what();
    }
    return {};
}

SchedulePatternModel mornings(std::string id = {}) {
    SchedulePatternModel p;
    p.id = std::move(id);
    p.membershipId = "m-1";
    p.patternName = "Mornings";
    SchedulePatternDayModel day;
    day.dayOfWeek = 1;
    day.startTime = "08:00";
    day.endTime = "12:00";
    p.days.push_back(day);
    return p;
}

class SchedulePatternNotifierTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& s = api.server();
        s.Get("/api/users/u-1/memberships/by-id/m-1/schedule-patterns", [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard lock(mutex);
            ++listReads;
            res.set_content(R"({"success":true,"data":[]})", "application/json");
        });
        auto write = [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex);
            sent.emplace_back(req.method + " " + req.path, req.body);
            res.status = status;
            res.set_content(answer.dump(), "application/json");
        };
        s.Post(R"(/api/users/([^/]+)/memberships/by-id/([^/]+)/schedule-patterns)", write);
        s.Put(R"(/api/users/([^/]+)/memberships/by-id/([^/]+)/schedule-patterns/([^/]+))", write);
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
        // A screen showing the membership's patterns.
        patterns = platform::listen(*container, schedulePatternsProvider(SchedulePatternsKey{"u-1", "m-1"}),
                                    [](const auto*, const auto&) {});
        loop.runUntilIdle();
    }
    void TearDown() override {
        patterns.close();
        holder.close();
        container.reset();
        loop.runUntilIdle();
        api.stop();
    }
    void answerWith(int code, Json body) {
        std::lock_guard lock(mutex);
        status = code;
        answer = std::move(body);
    }
    int reads() {
        std::lock_guard lock(mutex);
        return listReads;
    }
    std::shared_ptr<SchedulePatternNotifier> notifier() {
        if (!holder.isActive()) holder = platform::listen(*container, schedulePatternProvider, [](const auto*, const auto&) {});
        return platform::notifier(*container, schedulePatternProvider);
    }
    template <class T>
    platform::Future<T> settle(platform::Future<T> f) {
        loop.runUntilIdle();
        EXPECT_TRUE(f.isReady());
        f.ignore();
        return f;
    }

    platform::TestEventLoop loop;
    testing_api::FakeSession session;
    testing_http::LoopbackServer api;
    std::mutex mutex;
    int status = 201;
    Json answer;
    int listReads = 0;
    std::vector<std::pair<std::string, std::string>> sent;
    std::unique_ptr<platform::ProviderContainer> container;
    platform::ProviderSubscription patterns, holder;
};

TEST_F(SchedulePatternNotifierTest, ACreateCountsWhenAnyTwoHundredSaysItStoredANamedPattern) {
    struct Case {
        const char* what;
        int status;
        Json body;
        std::optional<std::string> id;  // none: "Failed to create schedule pattern"
    } cases[] = {
        {"201 with the id", 201, {{"success", true}, {"data", {{"id", "p-9"}}}}, "p-9"},
        {"200 with the id: stored all the same", 200, {{"success", true}, {"data", {{"id", "p-10"}}}}, "p-10"},
        {"success false", 201, {{"success", false}, {"data", {{"id", "p-11"}}}}, std::nullopt},
        {"no id", 201, {{"success", true}, {"data", Json::object()}}, std::nullopt},
        {"an id that is no text", 201, {{"success", true}, {"data", {{"id", 12}}}}, std::nullopt},
        {"no data", 201, {{"success", true}}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        answerWith(c.status, c.body);
        const int before = reads();
        auto created = settle(notifier()->createPattern("u-1", "m-1", mornings()));
        if (c.id) {
            ASSERT_FALSE(created.hasError()) << messageOf(created);
            EXPECT_EQ(created.get(), *c.id);
            EXPECT_EQ(reads(), before + 1) << "the membership's list is read again";
        } else {
            ASSERT_TRUE(created.hasError());
            EXPECT_EQ(messageOf(created), "Failed to create schedule pattern");
            EXPECT_EQ(reads(), before) << "a failed write leaves the list as it was";
        }
    }
    std::lock_guard lock(mutex);
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.front().first, "POST /api/users/u-1/memberships/by-id/m-1/schedule-patterns");
    const Json body = Json::parse(sent.front().second);
    EXPECT_EQ(body.value("id", "?"), "") << "a new pattern goes with its empty id";
    EXPECT_EQ(body["pattern_name"], "Mornings");
    EXPECT_EQ(body["days"][0]["day_of_week"], 1);
}

TEST_F(SchedulePatternNotifierTest, AnUpdateCountsOnlyOnATwoHundredThatSaysSo) {
    answerWith(200, {{"success", true}, {"data", {{"id", "p 1"}}}});
    const int before = reads();
    auto updated = settle(notifier()->updatePattern("u-1", "m-1", mornings("p 1")));
    ASSERT_FALSE(updated.hasError()) << messageOf(updated);
    EXPECT_EQ(reads(), before + 1);
    {
        std::lock_guard lock(mutex);
        EXPECT_EQ(sent.back().first, "PUT /api/users/u-1/memberships/by-id/m-1/schedule-patterns/p 1")
            << "the id travels as one segment";
    }
    for (auto [code, body] : {std::pair{201, Json{{"success", true}}}, std::pair{200, Json{{"success", false}}}}) {
        answerWith(code, body);
        auto refused = settle(notifier()->updatePattern("u-1", "m-1", mornings("p-1")));
        ASSERT_TRUE(refused.hasError());
        EXPECT_EQ(messageOf(refused), "Failed to update schedule pattern");
    }
    EXPECT_EQ(reads(), before + 1);
}

TEST_F(SchedulePatternNotifierTest, TheClientsOwnFailurePassesThroughAndAnEmptyIdSendsNothing) {
    answerWith(403, {{"error", "forbidden"}});
    auto refused = settle(notifier()->createPattern("u-1", "m-1", mornings()));
    ASSERT_TRUE(refused.hasError());
    EXPECT_NE(messageOf(refused), "Failed to create schedule pattern") << "the shared client's error, as it is";

    const std::size_t before = [&] {
        std::lock_guard lock(mutex);
        return sent.size();
    }();
    EXPECT_TRUE(settle(notifier()->createPattern("", "m-1", mornings())).hasError());
    EXPECT_TRUE(settle(notifier()->updatePattern("u-1", "m-1", mornings())).hasError()) << "no id to update";
    std::lock_guard lock(mutex);
    EXPECT_EQ(sent.size(), before);
}

}  // namespace
}  // namespace quorvane
