// The administrators' user management: the records decoded strictly, the
// bodies' key order, and the service and its notifiers against a loopback
// server (paths, bodies, accepted statuses, what is reported and what is
// not, and the open-invitation lookup).
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <filesystem>
#include <mutex>

#include <unistd.h>

#include "app/api/vexo_instance.h"
#include "app/config/root/root_providers.h"
#include "app/services/auth/store/credential_keys.h"
#include "app/services/providers/user_management_providers.h"
#include "app/services/user_management_service.h"
#include "platform/async/test_event_loop.h"
#include "platform/prefs/file_preferences.h"
#include "platform/sentry/sentry.h"
#include "platform/state/providers.h"
#include "tests/app/api/fake_session.h"
#include "tests/app/repositories/scripted_answers.h"
#include "tests/platform/http/loopback_server.h"

using namespace quorvane;
using namespace platform;
using Json = nlohmann::ordered_json;

namespace {

std::vector<std::string> userManagementKeys(const Json& j) {
    std::vector<std::string> out;
    for (auto it = j.begin(); it != j.end(); ++it) out.push_back(it.key());
    return out;
}

// --- records -----------------------------------------------------------

struct DecodeCase {
    const char* name;
    const char* json;
    bool decodes;
};

TEST(UserManagementRecordsTest, BulkAnswersDecodeStrictly) {
    const DecodeCase cases[] = {
        {"bare success", R"({"success": true})", true},
        {"no summary, no results", R"({"success": false, "message": "x", "summary": null, "results": null})", true},
        {"no success", R"({"message": "x"})", false},
        {"success as text", R"({"success": "true"})", false},
        {"summary without errorCount",
         R"({"success": true, "summary": {"action": "a", "totalUsers": 1, "successCount": 1}})", false},
        {"count as text", R"({"success": true, "summary": {"action": "a", "totalUsers": "1", "successCount": 1, "errorCount": 0}})",
         false},
        {"result without userId", R"({"success": true, "results": [{"success": true}]})", false},
        {"result email as number", R"({"success": true, "results": [{"userId": "u", "success": true, "userEmail": 3}]})",
         false},
        {"results not a list", R"({"success": true, "results": {}})", false},
        {"not an object", R"([])", false},
    };
    for (const auto& c : cases) {
        const Json json = Json::parse(c.json);
        if (c.decodes) EXPECT_NO_THROW(BulkOperationResponse::fromJson(json)) << c.name;
        else EXPECT_ANY_THROW(BulkOperationResponse::fromJson(json)) << c.name;
    }
}

TEST(UserManagementRecordsTest, NumbersAreTruncatedAndTheAnswerRoundTrips) {
    const auto r = BulkOperationResponse::fromJson(Json::parse(R"({"success": true, "message": "done",
        "summary": {"action": "updateRole", "totalUsers": 3.0, "successCount": 2.9, "errorCount": 1},
        "results": [{"userId": "a", "success": true, "newRole": "student"}, {"userId": "b", "success": false, "error": "no"}]})"));
    ASSERT_TRUE(r.summary);
    EXPECT_EQ(r.summary->totalUsers, 3);
    EXPECT_EQ(r.summary->successCount, 2);
    ASSERT_TRUE(r.results);
    ASSERT_EQ(r.results->size(), 2u);
    EXPECT_EQ((*r.results)[0].newRole, "student");
    EXPECT_EQ((*r.results)[1].error, "no");
    EXPECT_EQ(BulkOperationResponse::fromJson(r.toJson()), r);
    EXPECT_EQ(userManagementKeys(r.toJson()), (std::vector<std::string>{"success", "message", "summary", "results"}));
    EXPECT_EQ(userManagementKeys(r.summary->toJson()),
              (std::vector<std::string>{"action", "totalUsers", "successCount", "errorCount"}));
    EXPECT_EQ(userManagementKeys((*r.results)[0].toJson()),
              (std::vector<std::string>{"userId", "success", "userEmail", "error", "newRole", "action"}));
}

TEST(UserManagementRecordsTest, AnInvitationWritesAllSeventeenKeysInOrder) {
    const Json empty = AdminInviteModel().toJson();
    EXPECT_EQ(userManagementKeys(empty),
              (std::vector<std::string>{"id", "email", "invitingUser", "sentAt", "acceptedAt", "accepted", "applicationId",
                                        "declined", "declinedAt", "templateId", "status", "isExpired", "daysSinceSent",
                                        "invitingUserName", "invitingUserEmail", "intendedRole", "message"}));
    for (const auto& [key, value] : empty.items()) EXPECT_TRUE(value.is_null()) << key;

    const auto invite = AdminInviteModel::fromJson(Json::parse(
        R"({"id": "i1", "email": "A@B.test", "sentAt": "2026-12-29T10:00:00Z", "accepted": false, "daysSinceSent": 1.7})"));
    EXPECT_EQ(invite.daysSinceSent, 1);
    ASSERT_TRUE(invite.sentAt);
    EXPECT_EQ(AdminInviteModel::fromJson(invite.toJson()), invite);
    EXPECT_ANY_THROW(AdminInviteModel::fromJson(Json::parse(R"({"sentAt": "yesterday"})")));
    EXPECT_ANY_THROW(AdminInviteModel::fromJson(Json::parse(R"({"accepted": "no"})")));

    EXPECT_TRUE(InviteResponse::fromJson(Json::parse(R"({"success": true, "invite": {"id": "i"}})")).invite);
    EXPECT_ANY_THROW(InviteResponse::fromJson(Json::parse(R"({"invite": {}})")));
    EXPECT_EQ(userManagementKeys(InviteResponse().toJson()),
              (std::vector<std::string>{"success", "message", "invite", "error"}));
}

TEST(UserManagementBodiesTest, KeysGoInOrderAndOptionalOnesOnlyWhenGiven) {
    using Keys = std::vector<std::string>;
    const Json bulk = bulkOperationBody("updateRole", {"b", "a"}, "student");
    EXPECT_EQ(userManagementKeys(bulk), (Keys{"action", "userIds", "applicationId", "newRole"}));
    EXPECT_EQ(bulk["userIds"], Json::array({"b", "a"}));
    EXPECT_EQ(bulk["applicationId"], "quorvane-app");
    EXPECT_EQ(userManagementKeys(bulkOperationBody("suspend", {"a"}, std::nullopt)),
              (Keys{"action", "userIds", "applicationId"}));

    PlatformInviteRequest r;
    r.contextId = "app-id";
    r.email = "new@clinic.test";
    r.invitingUser = "alex-morgan";
    r.role = "dentist";
    EXPECT_EQ(userManagementKeys(platformInviteBody(r)), (Keys{"email", "invitingUser", "contextId", "contextType", "role"}));
    EXPECT_EQ(platformInviteBody(r)["contextType"], "application");
    r.facultyMember = false;
    EXPECT_FALSE(platformInviteBody(r).contains("facultyMember")) << "false is left out like none";
    r.message = "hi";
    r.firstName = "Sam";
    r.lastName = "Okafor";
    r.preferredFirstName = "Sammy";
    r.phone = "+15551234567";
    r.npi = "1234567893";
    r.jobPos = "generalDentist";
    r.facultyMember = true;
    r.facultyDentalSchool = std::map<std::string, std::string>{{"name", "School"}, {"id", "s1"}};
    const Json full = platformInviteBody(r);
    EXPECT_EQ(userManagementKeys(full),
              (Keys{"email", "invitingUser", "contextId", "contextType", "role", "message", "firstName", "lastName",
                    "preferredFirstName", "phone", "npi", "jobPos", "facultyMember", "facultyDentalSchool"}));
    EXPECT_EQ(full["facultyDentalSchool"], (Json{{"id", "s1"}, {"name", "School"}}));
}

// --- against a loopback server ------------------------------------------

struct UserManagementReport {
    std::string function;
    std::string hintText;  // every hint entry, "key=value;"
};

class UserManagementServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform::sentry::Sentry::init([this](platform::sentry::SentryOptions& o) {
            o.dsn = "https://public@127.0.0.1:9/1";
            o.transport = std::make_shared<repository_test::NoTransport>();
            o.beforeSend = [this](platform::sentry::SentryEvent event, platform::sentry::Hint& hint)
                -> std::optional<platform::sentry::SentryEvent> {
                UserManagementReport r;
                for (const char* key : {"name", "function", "action", "userCount", "status", "email"}) {
                    const auto* v = hint.get(key);
                    if (v == nullptr) continue;
                    r.hintText += std::string(key) + "=" + (v->string() ? *v->string() : std::to_string(v->integer().value_or(-1))) + ";";
                    if (std::string(key) == "function" && v->string()) r.function = *v->string();
                }
                for (const auto& e : event.exceptions) r.hintText += e.value.value_or("");
                std::lock_guard lock(mutex);
                reports.push_back(r);
                return std::nullopt;
            };
        }).ignore();
        loop.runUntilIdle();
        auto& s = server.server();
        s.Post("/sso/admin/users/bulk-actions", [this](const httplib::Request&, httplib::Response& res) {
            repository_test::answer(res, script.next("bulk", {200, Json{{"success", true}}}));
        });
        s.Post("/admin/invites", [this](const httplib::Request&, httplib::Response& res) {
            repository_test::answer(res, script.next("invite", {201, Json{{"success", true}}}));
        });
        s.Get("/admin/invites", [this](const httplib::Request&, httplib::Response& res) {
            repository_test::answer(res, script.next("list", {200, Json{{"invites", Json::array()}}}));
        });
        server.start();
        config.apiBaseUrl = server.url();
        config.oauthClientId = "11111111-2222-3333-4444-555555555555";
        session.bearer = "admin-token";
        ProviderContainer::Options o;
        o.overrides.push_back(apiConfigProvider.overrideWithValue(config));
        o.overrides.push_back(restSessionHooksProvider.overrideWithValue(session.hooks()));
        // The signed-in member's id, where the session keeps it.
        prefsDir = std::filesystem::temp_directory_path() / ("quorvane-user-management-" + std::to_string(::getpid()));
        std::filesystem::create_directories(prefsDir);
        FilePreferences::Options prefsOptions;
        prefsOptions.path = (prefsDir / "prefs.json").string();
        auto opened = FilePreferences::open(prefsOptions);
        loop.runUntilIdle();
        prefs = opened.get();
        prefs->setString(kAuthenticatedUserId, "alex-morgan").ignore();
        loop.runUntilIdle();
        o.overrides.push_back(sharedPreferencesProvider.overrideWithValue(prefs));
        c = std::make_unique<ProviderContainer>(std::move(o));
    }
    void TearDown() override {
        platform::sentry::Sentry::close();
        c.reset();
        prefs.reset();
        std::error_code ignored;
        std::filesystem::remove_all(prefsDir, ignored);
    }

    template <class T>
    T settle(Future<T>& f) {
        for (int i = 0; i < 40 && !f.isReady(); ++i) {
            loop.runUntilIdle();
            loop.advance(std::chrono::seconds(1));
        }
        loop.runUntilIdle();
        return f.get();
    }
    void settleVoid(Future<void>& f) {
        for (int i = 0; i < 40 && !f.isReady(); ++i) {
            loop.runUntilIdle();
            loop.advance(std::chrono::seconds(1));
        }
        loop.runUntilIdle();
        f.get();
    }
    std::shared_ptr<UserManagementService> service() { return read(*c, userManagementServiceProvider); }
    std::vector<UserManagementReport> reportsSeen() {
        std::lock_guard lock(mutex);
        return reports;
    }
    std::string errorText(const std::exception_ptr& e) {
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& x) {
            return x.what();
        }
    }

    TestEventLoop loop;
    testing_http::LoopbackServer server;
    repository_test::Script script;
    ApiConfig config;
    testing_api::FakeSession session;
    std::filesystem::path prefsDir;
    std::shared_ptr<Preferences> prefs;
    std::unique_ptr<ProviderContainer> c;
    std::mutex mutex;
    std::vector<UserManagementReport> reports;
};

TEST_F(UserManagementServiceTest, TheBulkActionGoesToTheSignOnBaseWithTheExactBody) {
    script.push("bulk", 200, Json::parse(R"({"success": true,
        "summary": {"action": "updateRole", "totalUsers": 2, "successCount": 2, "errorCount": 0}})"));
    auto f = service()->performBulkOperation("updateRole", {"sam-okafor", "dana-reyes"}, "dentist");
    const BulkOperationResponse r = settle(f);
    EXPECT_TRUE(r.success);
    ASSERT_TRUE(r.summary);
    EXPECT_EQ(r.summary->successCount, 2);
    const auto seen = server.requests();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].path, "/sso/admin/users/bulk-actions");
    EXPECT_EQ(seen[0].body,
              R"({"action":"updateRole","userIds":["sam-okafor","dana-reyes"],"applicationId":"quorvane-app","newRole":"dentist"})");
    EXPECT_TRUE(reportsSeen().empty());
}

TEST_F(UserManagementServiceTest, ABulkActionAnswered204FailsIsReportedOnceAndLeavesTheNotifierInError) {
    script.push("bulk", 204, Json());
    auto ops = notifier(*c, bulkUserOperationsProvider);
    auto keep = listen(*c, bulkUserOperationsProvider, [](const auto*, const auto&) {});
    auto f = ops->performBulkOperation("suspend", {"a", "b", "c"}, std::nullopt);
    settleVoid(f);
    const auto state = read(*c, bulkUserOperationsProvider);
    ASSERT_TRUE(state.hasError());
    EXPECT_EQ(errorText(state.error()), "Failed to perform bulk operation: 204");
    const auto seen = reportsSeen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].function, "performBulkOperation()");
    EXPECT_NE(seen[0].hintText.find("action=suspend;"), std::string::npos) << seen[0].hintText;
    EXPECT_NE(seen[0].hintText.find("userCount=3;"), std::string::npos) << seen[0].hintText;
}

TEST_F(UserManagementServiceTest, AnAnswerThatDoesNotDecodeFailsTheNotifier) {
    script.push("bulk", 200, Json::parse(R"({"success": true, "summary": {"action": "x", "totalUsers": 1, "successCount": 1}})"));
    auto ops = notifier(*c, bulkUserOperationsProvider);
    auto keep = listen(*c, bulkUserOperationsProvider, [](const auto*, const auto&) {});
    auto f = ops->performBulkOperation("activate", {"a"}, std::nullopt);
    settleVoid(f);
    EXPECT_TRUE(read(*c, bulkUserOperationsProvider).hasError());
    EXPECT_EQ(reportsSeen().size(), 1u);
}

TEST_F(UserManagementServiceTest, AnInvitationAnswered201PassesAnd202Fails) {
    script.push("invite", 201, Json::parse(R"({"success": true, "invite": {"id": "i1", "email": "new@clinic.test"}})"));
    auto inv = notifier(*c, userInvitationProvider);
    auto keep = listen(*c, userInvitationProvider, [](const auto*, const auto&) {});
    PlatformInviteRequest r;
    r.contextId = "app-id";
    r.email = "new@clinic.test";
    r.invitingUser = "someone-else";
    r.role = "dentist";
    auto first = inv->inviteUser(r);
    const auto ok = settle(first);
    ASSERT_TRUE(ok.hasValue());
    ASSERT_TRUE(ok.requireValue());
    EXPECT_EQ(ok.requireValue()->invite.value().id, "i1");
    ASSERT_EQ(server.requests().size(), 1u);
    EXPECT_EQ(Json::parse(server.requests()[0].body)["invitingUser"], "alex-morgan") << "the signed-in member invites";

    script.push("invite", 202, Json{{"success", true}});
    auto second = inv->inviteUser(r);
    const auto failed = settle(second);
    ASSERT_TRUE(failed.hasError());
    EXPECT_EQ(errorText(failed.error()), "Failed to invite user: 202");
    EXPECT_TRUE(read(*c, userInvitationProvider).hasError());
}

TEST_F(UserManagementServiceTest, AFailedInvitationIsReportedWithoutTheAddress) {
    script.push("invite", 202, Json{{"success", true}});
    PlatformInviteRequest r;
    r.contextId = "app-id";
    r.email = "private.person@clinic.test";
    r.invitingUser = "alex-morgan";
    r.role = "dentist";
    auto f = service()->inviteUser(r);
    for (int i = 0; i < 40 && !f.isReady(); ++i) {
        loop.runUntilIdle();
        loop.advance(std::chrono::seconds(1));
    }
    EXPECT_ANY_THROW(f.get());
    const auto seen = reportsSeen();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].function, "inviteUser()");
    EXPECT_NE(seen[0].hintText.find("status=202;"), std::string::npos) << seen[0].hintText;
    EXPECT_EQ(seen[0].hintText.find("private.person"), std::string::npos) << seen[0].hintText;
    EXPECT_EQ(seen[0].hintText.find("email="), std::string::npos) << seen[0].hintText;
}

struct LookupCase {
    const char* name;
    const char* invites;
    std::optional<std::string> foundId;
};

TEST_F(UserManagementServiceTest, TheLookupFindsTheOpenInvitationOfTheAddress) {
    const LookupCase cases[] = {
        {"capitals differ, declined and expired still open",
         R"([{"id": "i1", "email": "Sam@Clinic.Test", "declined": true, "isExpired": true}])", "i1"},
        {"an accepted one is passed over",
         R"([{"id": "i1", "email": "sam@clinic.test", "accepted": true}, {"id": "i2", "email": "sam@clinic.test"}])", "i2"},
        {"a malformed entry ahead of the match is skipped",
         R"([{"id": "bad", "email": "sam@clinic.test", "sentAt": "not a time"}, {"id": "i3", "email": "sam@clinic.test", "accepted": false}])",
         "i3"},
        {"another address", R"([{"id": "i1", "email": "other@clinic.test"}])", std::nullopt},
        {"not a list", R"({"id": "i1"})", std::nullopt},
    };
    for (const auto& lc : cases) {
        const std::size_t before = server.requests().size();
        script.push("list", 200, Json{{"invites", Json::parse(lc.invites)}});
        auto f = service()->checkEmailInviteStatus("SAM@Clinic.test");
        const auto found = settle(f);
        EXPECT_EQ(found ? found->id : std::nullopt, lc.foundId) << lc.name;
        const auto seen = server.requests();
        ASSERT_EQ(seen.size(), before + 1) << lc.name;
        const auto& last = seen.back();
        EXPECT_EQ(last.params.find("search")->second, "sam@clinic.test") << lc.name;
        EXPECT_EQ(last.params.find("page")->second, "1");
        EXPECT_EQ(last.params.find("limit")->second, "50");
    }
    script.push("list", 200, Json::array());
    auto f = service()->checkEmailInviteStatus("sam@clinic.test");
    EXPECT_FALSE(settle(f)) << "a body of another shape is no open invitation";
    EXPECT_TRUE(reportsSeen().empty()) << "the lookup reports nothing";
}

}  // namespace
