// A space's invitations against a loopback API server: an entry that cannot
// be read is skipped and reported while the rest of the list is kept, and a
// report names the operation only.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <mutex>
#include <thread>

#include "app/api/vexo_instance.h"
#include "app/repositories/invite/invite_repository.h"
#include "platform/async/test_event_loop.h"
#include "platform/sentry/sentry.h"
#include "tests/app/api/fake_session.h"
#include "tests/app/repositories/scripted_answers.h"
#include "tests/platform/http/loopback_server.h"

namespace {

using namespace quorvane;
using Json = nlohmann::ordered_json;

class InviteRepositoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto f = platform::sentry::Sentry::init([this](platform::sentry::SentryOptions& o) {
            o.dsn = "https://key@example.invalid/1";
            o.transport = std::make_shared<repository_test::NoTransport>();
            o.beforeSend = [this](platform::sentry::SentryEvent e, platform::sentry::Hint& h) {
                std::vector<std::string> keys;
                for (const auto& [key, value] : h.entries) keys.push_back(key);
                hints.push_back(keys);
                functions.push_back(h.get("function") && h.get("function")->string() ? *h.get("function")->string()
                                                                                       : std::string());
                return std::optional<platform::sentry::SentryEvent>(e);
            };
        });
        loop.runUntilIdle();
        auto answer = [this](const char* route) {
            return [this, route](const httplib::Request&, httplib::Response& res) {
                repository_test::answer(res, script.next(route, {200, Json{{"data", Json::array()}}}));
            };
        };
        server.server().Get(R"(/spaces/[^/]+/invites)", answer("list"));
        server.start();
        ApiConfig config;
        config.apiBaseUrl = server.url();
        config.oauthClientId = "11111111-2222-3333-4444-555555555555";
        session.bearer = "member-token";
        repo = std::make_shared<InviteRepositoryImpl>(VexoInstance::create(session.hooks(), std::nullopt, config));
    }
    void TearDown() override {
        server.stop();
        platform::sentry::Sentry::close();
    }
    template <class T>
    platform::Future<T> settle(platform::Future<T> f) {
        for (int i = 0; i < 2000 && !f.isReady(); ++i) {
            loop.runUntilIdle();
            if (loop.pendingTimers() > 0) loop.advance(std::chrono::milliseconds(100));
            if (!f.isReady()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(f.isReady());
        loop.runUntilIdle();
        return f;
    }

    platform::TestEventLoop loop;
    testing_http::LoopbackServer server;
    testing_api::FakeSession session;
    repository_test::Script script;
    std::shared_ptr<InviteRepositoryImpl> repo;
    std::vector<std::vector<std::string>> hints;
    std::vector<std::string> functions;
};

TEST_F(InviteRepositoryTest, AnUnreadableEntryIsSkippedAndTheRestKept) {
    script.push("list", 200,
                Json{{"data", Json::array({Json{{"id", "a"}, {"status", "pending"}, {"sentAt", "2026-03-01T10:00:00Z"}},
                                           Json{{"id", "b"}, {"status", "sent"}},
                                           Json{{"id", "c"}, {"accepted", true}}, Json("not a record")})}});
    auto listed = settle(repo->listSpaceInvites("s1"));
    ASSERT_FALSE(listed.hasError());
    const std::vector<InviteModel> invites = listed.get();
    ASSERT_EQ(invites.size(), 2u);
    EXPECT_EQ(invites[0].id, "a");
    EXPECT_EQ(invites[0].sentAt, platform::DateTime::parse("2026-03-01T10:00:00Z")) << "the camelCase key is read";
    EXPECT_EQ(invites[1].id, "c");
    EXPECT_EQ(invites[1].status, InviteStatus::accepted);
    EXPECT_EQ(functions, (std::vector<std::string>{"listSpaceInvites()", "listSpaceInvites()"}));
    for (const auto& keys : hints)
        for (const std::string& key : keys) {
            EXPECT_NE(key, "inviteId");
            EXPECT_NE(key, "spaceId");
        }
}

}  // namespace
