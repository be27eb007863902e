// The privacy controls repository against a loopback API server: the
// requests each operation sends, how each status is taken (block, unblock,
// revoke, sign out others, the export), the envelope under "data", and a
// write sent with a token that ran out, which refreshes once and replays.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <mutex>
#include <thread>

#include "app/api/vexo_instance.h"
#include "app/repositories/privacy/privacy_controls_repository.h"
#include "platform/async/test_event_loop.h"
#include "platform/http/vexo_exception.h"
#include "tests/app/api/fake_session.h"
#include "tests/app/repositories/scripted_answers.h"
#include "tests/platform/http/loopback_server.h"

namespace {

using namespace quorvane;
using Json = nlohmann::ordered_json;

// How an operation ended: "ok", "privacy <status>", "client <status>".
template <class T>
std::string outcomeOf(const platform::Future<T>& f) {
    try {
        (void)f.get();
        return "ok";
    } catch (const PrivacyControlsException& e) {
        return "privacy " + (e.status ? std::to_string(*e.status) : std::string("null"));
    } catch (const platform::VexoException& e) {
        return "client " + std::to_string(e.statusCode());
    } catch (const std::exception& e) {
        return std::string("other ") + e.what();
    }
}

class PrivacyControlsRepositoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto route = [this](const char* name, std::pair<int, Json> fallback) {
            return [this, name, fallback](const httplib::Request& req, httplib::Response& res) {
                {
                    std::lock_guard lock(mutex);
                    requests.push_back(req.method + " " + req.path + " " + req.body + " " +
                                       req.get_header_value("Authorization"));
                }
                repository_test::answer(res, script.next(name, fallback));
            };
        };
        server.server().Get("/users/me/privacy", route("privacy", {200, Json{{"data", Json::object()}}}));
        server.server().Get("/users/me/blocks", route("blocks", {200, Json{{"data", Json::array()}}}));
        server.server().Post("/users/me/blocks", route("block", {201, Json::object()}));
        server.server().Delete(R"(/users/me/blocks/.+)", route("unblock", {200, Json::object()}));
        server.server().Get("/sso/me/sessions", route("sessions", {200, Json{{"data", Json::array()}}}));
        server.server().Delete(R"(/sso/me/sessions/.+)", route("revoke", {200, Json::object()}));
        server.server().Post("/sso/me/logout_others", route("others", {200, Json::object()}));
        server.server().Post("/users/me/data-export", route("export", {202, Json::object()}));
        server.server().Get("/users/me/data-export", route("latest", {404, Json::object()}));
        server.start();
        ApiConfig config;
        config.apiBaseUrl = server.url();
        config.oauthClientId = "11111111-2222-3333-4444-555555555555";
        session.bearer = "member-token";
        repo = std::make_shared<PrivacyControlsRepositoryImpl>(VexoInstance::create(session.hooks(), std::nullopt, config));
    }
    void TearDown() override { server.stop(); }
    template <class T>
    platform::Future<T> settle(platform::Future<T> f) {
        for (int i = 0; i < 3000 && !f.isReady(); ++i) {
            loop.runUntilIdle();
            if (loop.pendingTimers() > 0) loop.advance(std::chrono::milliseconds(100));
            if (!f.isReady()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_TRUE(f.isReady());
        loop.runUntilIdle();
        return f;
    }
    std::vector<std::string> sent() {
        std::lock_guard lock(mutex);
        return requests;
    }

    platform::TestEventLoop loop;
    testing_http::LoopbackServer server;
    testing_api::FakeSession session;
    repository_test::Script script;
    std::shared_ptr<PrivacyControlsRepositoryImpl> repo;
    std::mutex mutex;
    std::vector<std::string> requests;
};

TEST_F(PrivacyControlsRepositoryTest, WritesTakeTheirStatusesAsTheTableSays) {
    struct Case {
        const char* route;
        int status;
        std::string outcome;
    };
    const Case cases[] = {
        {"block", 200, "ok"},           {"block", 201, "ok"},           {"block", 204, "privacy 204"},
        {"block", 403, "privacy 403"},  {"block", 404, "privacy 404"},  {"block", 500, "client 500"},
        {"unblock", 200, "ok"},         {"unblock", 204, "ok"},         {"unblock", 404, "ok"},
        {"unblock", 403, "privacy 403"}, {"unblock", 502, "client 502"}, {"revoke", 204, "ok"},
        {"revoke", 404, "ok"},          {"revoke", 409, "privacy 409"}, {"revoke", 503, "client 503"},
        {"others", 200, "ok"},          {"others", 204, "ok"},          {"others", 302, "privacy 302"},
        {"others", 400, "privacy 400"}, {"others", 500, "client 500"},
    };
    for (const Case& c : cases) {
        script.pushEvery(c.route, c.status);
        const std::string route = c.route;
        platform::Future<void> f = route == "block"     ? repo->block("u 1")
                                   : route == "unblock" ? repo->unblock("u 1")
                                   : route == "revoke"  ? repo->revokeSession("s/1")
                                                        : repo->signOutOtherDevices();
        EXPECT_EQ(outcomeOf(settle(std::move(f))), c.outcome) << c.route << " " << c.status;
        script.clear(c.route);
    }
}

TEST_F(PrivacyControlsRepositoryTest, TheRequestsAndTheirIdsAsOneSegment) {
    EXPECT_EQ(outcomeOf(settle(repo->block("u1"))), "ok");
    EXPECT_EQ(outcomeOf(settle(repo->unblock("u 1"))), "ok");
    EXPECT_EQ(outcomeOf(settle(repo->revokeSession("s/1"))), "ok");
    EXPECT_EQ(outcomeOf(settle(repo->signOutOtherDevices())), "ok");
    const auto lines = sent();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0], R"(POST /users/me/blocks {"userId":"u1"} Bearer member-token)");
    EXPECT_EQ(lines[1], "DELETE /users/me/blocks/u 1  Bearer member-token");
    EXPECT_EQ(lines[2], "DELETE /sso/me/sessions/s/1  Bearer member-token") << "the server decodes %2F";
    EXPECT_EQ(lines[3], "POST /sso/me/logout_others  Bearer member-token");
}

TEST_F(PrivacyControlsRepositoryTest, TheExportRequestsFourOutcomes) {
    struct Case {
        int status;
        DataExportRequest outcome;
    };
    const Case cases[] = {
        {200, DataExportRequest::started},     {201, DataExportRequest::started},
        {202, DataExportRequest::started},     {429, DataExportRequest::rateLimited},
        {404, DataExportRequest::unavailable}, {501, DataExportRequest::unavailable},
        {503, DataExportRequest::unavailable}, {409, DataExportRequest::failed},
        {500, DataExportRequest::failed},      {204, DataExportRequest::failed},
        {302, DataExportRequest::failed},      {400, DataExportRequest::failed},
    };
    for (const Case& c : cases) {
        script.pushEvery("export", c.status);
        auto f = settle(repo->requestDataExport());
        ASSERT_FALSE(f.hasError()) << c.status;
        EXPECT_EQ(f.get(), c.outcome) << c.status;
        script.clear("export");
    }
    // No answer at all.
    server.stop();
    auto gone = settle(repo->requestDataExport());
    ASSERT_FALSE(gone.hasError());
    EXPECT_EQ(gone.get(), DataExportRequest::failed);
}

TEST_F(PrivacyControlsRepositoryTest, TheLatestExportIsAbsentForEveryRefusalBelow500) {
    for (int status : {404, 403, 302, 410}) {
        script.pushEvery("latest", status);
        auto f = settle(repo->latestDataExport());
        ASSERT_FALSE(f.hasError()) << status;
        EXPECT_FALSE(f.get().has_value()) << status;
        script.clear("latest");
    }
    script.pushEvery("latest", 200, Json{{"data", {{"status", nullptr}}}});
    auto pending = settle(repo->latestDataExport());
    ASSERT_TRUE(pending.get().has_value());
    EXPECT_EQ(pending.get()->status, "pending");
    EXPECT_TRUE(pending.get()->inProgress());
    script.clear("latest");
    script.pushEvery("latest", 500);
    EXPECT_EQ(outcomeOf(settle(repo->latestDataExport())), "client 500");
}

TEST_F(PrivacyControlsRepositoryTest, ReadsTakeThePayloadUnderData) {
    script.push("privacy", 200, Json{{"searchable", false}});
    EXPECT_EQ(outcomeOf(settle(repo->choices())), "privacy null") << "no data";
    script.push("privacy", 200, Json{{"data", Json::array()}});
    EXPECT_EQ(outcomeOf(settle(repo->choices())), "privacy null") << "data not an object";
    script.push("privacy", 200, Json{{"data", {{"whoCanMessage", "following"}, {"defaultCaseAudience", "feed"}}}});
    auto choices = settle(repo->choices());
    ASSERT_FALSE(choices.hasError());
    EXPECT_EQ(choices.get(), (PrivacyChoices{true, WhoCanMessage::following, CaseAudience::feed}));
    script.push("privacy", 200, Json{{"data", {{"searchable", "yes"}}}});
    EXPECT_TRUE(settle(repo->choices()).hasError());

    script.push("blocks", 200,
                Json{{"data", Json::array({Json{{"id", ""}}, Json(5),
                                           Json{{"id", "u1"}, {"firstName", " "}, {"lastName", "Lee"}}})}});
    auto blocked = settle(repo->blockedMembers());
    ASSERT_FALSE(blocked.hasError());
    ASSERT_EQ(blocked.get().size(), 1u);
    EXPECT_EQ(blocked.get()[0].id, "u1");
    EXPECT_EQ(blocked.get()[0].displayName(), "Lee");
    script.push("blocks", 200, Json{{"data", Json::array({Json{{"id", "u1"}, {"handle", 3}}})}});
    EXPECT_TRUE(settle(repo->blockedMembers()).hasError()) << "a field of the wrong type fails the read";

    script.push("sessions", 200, Json{{"data", Json::object()}});
    auto none = settle(repo->sessions());
    ASSERT_FALSE(none.hasError());
    EXPECT_TRUE(none.get().empty());
    script.push("sessions", 200,
                Json{{"data", Json::array({Json{{"id", "b"}, {"deviceClass", "web"}},
                                           Json{{"id", "a"}, {"deviceClass", "ios"}, {"current", true}}})}});
    auto two = settle(repo->sessions());
    ASSERT_EQ(two.get().size(), 2u);
    EXPECT_EQ(two.get()[0].id, "b") << "the server's order";
    EXPECT_TRUE(two.get()[1].current);
}

TEST_F(PrivacyControlsRepositoryTest, AWriteWithATokenThatRanOutRefreshesOnceAndSucceeds) {
    script.push("revoke", 401, Json{{"error", "invalid_token"}});
    auto revoked = settle(repo->revokeSession("s1"));
    EXPECT_EQ(outcomeOf(revoked), "ok");
    EXPECT_EQ(session.refreshes, 1);
    const auto lines = sent();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0], "DELETE /sso/me/sessions/s1  Bearer member-token");
    EXPECT_EQ(lines[1], "DELETE /sso/me/sessions/s1  Bearer fresh-token");
}

}  // namespace
