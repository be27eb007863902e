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
        server.server().Get("/invites", answer("all"));
        server.server().Get("/invites/pending", answer("pending"));
        server.server().Post(R"(/spaces/[^/]+/invites)", [this](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard lock(bodiesMutex);
                bodies.push_back(req.body);
            }
            repository_test::answer(res, script.next("create", {201, Json{{"data", Json{{"id", "n1"}}}}}));
        });
        server.server().Post(R"(/spaces/[^/]+/invites/batch)", answer("batch"));
        server.server().Post(R"(/invites/[^/]+/resend)", answer("resend"));
        server.server().Delete(R"(/invites/[^/]+)", answer("delete"));
        server.server().Patch(R"(/invites/[^/]+)", answer("answer"));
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
    std::mutex bodiesMutex;
    std::vector<std::string> bodies;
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

std::vector<std::string> idsOf(const std::vector<InviteModel>& invites) {
    std::vector<std::string> ids;
    for (const auto& i : invites) ids.push_back(i.id.value_or(""));
    return ids;
}

TEST_F(InviteRepositoryTest, TheMembersListsReadTheirShapes) {
    struct Case {
        const char* route;
        Json body;
        std::vector<std::string> ids;
        bool fails;
    };
    const Json entry = Json{{"id", "x"}};
    const std::vector<Case> cases = {
        {"all", Json::array({entry, Json("skipped")}), {"x"}, false},
        {"all", Json{{"data", Json::array({entry})}}, {"x"}, false},
        {"all", Json{{"invites", Json::array({entry})}}, {}, false},
        {"all", Json::array({entry, Json{{"id", "y"}, {"status", "sent"}}}), {"x"}, false},
        {"pending", Json{{"invites", Json::array({entry})}}, {"x"}, false},
        {"pending", Json::array({entry}), {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.route) + " " + c.body.dump());
        script.push(c.route, 200, c.body);
        auto f = settle(std::string(c.route) == "all" ? repo->getAllInvites() : repo->getPendingInvites());
        ASSERT_EQ(f.hasError(), c.fails);
        if (!c.fails) EXPECT_EQ(idsOf(f.get()), c.ids);
    }
}

TEST_F(InviteRepositoryTest, CreatingASpaceInvitationSendsOnlyWhatIsGivenAndTakesAnExistingOne) {
    auto plain = settle(repo->createSpaceInvite("a@example.test", "", Json::object(), std::string("1234567893"),
                                                "member", "s 1"));
    ASSERT_TRUE(plain.get());
    EXPECT_EQ(plain.get()->invite.id, "n1");
    EXPECT_TRUE(plain.get()->emailSent) << "no emailSent anywhere reads true";
    EXPECT_FALSE(plain.get()->alreadyExisted);
    ASSERT_EQ(bodies.size(), 1u);
    EXPECT_EQ(bodies[0], R"({"email":"a@example.test","roleOnAccept":"member","npiPrefill":"1234567893"})");

    script.push("create", 409, Json{{"existing", Json{{"id", "old"}}}, {"emailSent", false}});
    auto existing = settle(repo->createSpaceInvite("a@example.test", "hi", Json::object(), std::nullopt, "member", "s"));
    ASSERT_FALSE(existing.hasError());
    ASSERT_TRUE(existing.get());
    EXPECT_EQ(existing.get()->invite.id, "old");
    EXPECT_FALSE(existing.get()->emailSent);
    EXPECT_TRUE(existing.get()->alreadyExisted) << "the one there is not a new invitation";
    // Even an answer that says its e-mail went out made nothing now.
    script.push("create", 409, Json{{"existing", Json{{"id", "old"}}}, {"emailSent", true}});
    auto claimed = settle(repo->createSpaceInvite("a@example.test", "hi", Json::object(), std::nullopt, "member", "s"));
    ASSERT_TRUE(claimed.get());
    EXPECT_TRUE(claimed.get()->alreadyExisted);

    script.push("create", 409, Json{{"error", "duplicate"}});
    auto refused = settle(repo->createSpaceInvite("a@example.test", "", Json::object(), std::nullopt, "member", "s"));
    try {
        refused.get();
        ADD_FAILURE() << "a 409 without the existing invitation is refused";
    } catch (const InviteRequestException& e) {
        EXPECT_EQ(e.statusCode, 409);
        EXPECT_EQ(std::string(e.what()), "duplicate");
    }
}

TEST_F(InviteRepositoryTest, BatchRowsAndTheirRefusal) {
    script.push("batch", 200,
                Json{{"results", Json::array({Json{{"index", 0}, {"status", "sent"}, {"emailSent", true}},
                                              Json{{"status", "bounced"}, {"error", "no mailbox"}}, Json(3)})}});
    BatchSpaceInviteRequestRow row;
    row.email = "b@example.test";
    row.firstName = "";
    row.roleOnAccept = "member";
    EXPECT_EQ(row.toJson().dump(), R"({"email":"b@example.test","roleOnAccept":"member"})");
    auto f = settle(repo->createSpaceInvitesBatch(std::nullopt, std::nullopt, {row}, "s"));
    ASSERT_TRUE(f.get());
    const auto& rows = f.get()->rows;
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].index, 0);
    EXPECT_EQ(rows[0].status, BatchSpaceInviteStatus::sent);
    EXPECT_TRUE(rows[0].emailSent);
    EXPECT_EQ(rows[1].index, -1);
    EXPECT_EQ(batchSpaceInviteStatusText(rows[1].status), "BatchSpaceInviteStatus.failed");
    EXPECT_EQ(rows[1].error, "no mailbox");

    script.push("batch", 200, Json::object());
    auto refused = settle(repo->createSpaceInvitesBatch(std::nullopt, std::nullopt, {row}, "s"));
    try {
        refused.get();
        ADD_FAILURE() << "an answer without results is refused";
    } catch (const InviteRequestException& e) {
        EXPECT_EQ(e.statusCode, 200);
        EXPECT_EQ(std::string(e.what()), "Invite request failed (HTTP 200)");
    }
}

TEST_F(InviteRepositoryTest, AnsweringResendingAndCancellingReadTheirStatuses) {
    struct Case {
        const char* name;
        const char* route;
        int status;
        Json body;
        std::function<platform::Future<bool>(InviteRepository&)> run;
        bool expected;
    };
    auto resent = [](InviteRepository& r) -> platform::Future<bool> {
        auto pending = r.resendInvite("i");
        const ResendOutcome outcome = co_await std::move(pending);
        co_return outcome.success && outcome.emailSent;
    };
    auto decline = [](InviteRepository& r) { return r.declineRegisterInvite("i"); };
    auto cancel = [](InviteRepository& r) { return r.deleteInvite("i"); };
    const std::vector<Case> cases = {
        {"resend with an empty map", "resend", 200, Json::object(), resent, true},
        {"resend with a word for emailSent", "resend", 200, Json{{"emailSent", "yes"}}, resent, false},
        {"delete answered 204", "delete", 204, Json::object(), cancel, true},
        {"delete answered 202", "delete", 202, Json::object(), cancel, false},
        {"decline not declined", "answer", 200, Json{{"declined", false}}, decline, false},
        {"decline declined", "answer", 200, Json{{"declined", true}}, decline, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        script.push(c.route, c.status, c.body);
        auto f = settle(c.run(*repo));
        ASSERT_FALSE(f.hasError());
        EXPECT_EQ(f.get(), c.expected);
    }
}

}  // namespace
