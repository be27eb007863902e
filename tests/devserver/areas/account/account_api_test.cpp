#include "tests/devserver/dev_server_fixture.h"

namespace quorvane::devserver::testing {
namespace {

class DevserverAccountTest : public DevServerTest {
protected:
    Answer changePassword(const Json& body, const std::string& token) { return api().patch("/sso/me", body, token); }
};

TEST_F(DevserverAccountTest, PasswordChangeChecksTheCurrentPasswordAndTheNewOne) {
    std::string token = api().signIn().access;
    struct Case {
        Json body;
        int status;
        const char* code;
    };
    const Case cases[] = {
        {{{"pass", "new-password-1"}, {"currentPass", "wrong-password"}}, 403, "invalid_current_password"},
        {{{"pass", "new-password-1"}}, 422, "current_password_required"},
        {{{"pass", "new-password-1"}, {"currentPass", ""}}, 422, "current_password_required"},
        {{{"pass", "short"}, {"currentPass", kTestPassword}}, 400, "weak_password"},
        {{{"currentPass", kTestPassword}}, 400, "invalid_request"},
        {{{"pass", 12345678}, {"currentPass", kTestPassword}}, 400, "invalid_request"},
    };
    for (const auto& c : cases) {
        Answer answer = changePassword(c.body, token);
        EXPECT_EQ(answer.status, c.status) << c.body.dump();
        EXPECT_EQ(answer.body["error"], c.code) << c.body.dump();
    }
    EXPECT_EQ(api().send("PATCH", "/sso/me", "not json", token).status, 400);

    Answer ok = changePassword({{"pass", "new-password-1"}, {"currentPass", kTestPassword}}, token);
    EXPECT_EQ(ok.status, 200);
    EXPECT_EQ(api().signInRaw(kTestEmail, kTestPassword).status, 401);
    EXPECT_EQ(api().signInRaw(kTestEmail, "new-password-1").status, 200);
}

TEST_F(DevserverAccountTest, RepeatedWrongPasswordsAreRefusedOutright) {
    std::string token = api().signIn().access;
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(changePassword({{"pass", "new-password-1"}, {"currentPass", "wrong"}}, token).status, 403);
    }
    Answer locked = changePassword({{"pass", "new-password-1"}, {"currentPass", kTestPassword}}, token);
    EXPECT_EQ(locked.status, 429);
    EXPECT_EQ(locked.body["error"], "too_many_attempts");
    EXPECT_EQ(api().signInRaw(kTestEmail, kTestPassword).status, 200);
}

TEST_F(DevserverAccountTest, SignOutEverywhereEndsEverySessionOfTheMemberOnly) {
    Tokens first = api().signIn();
    Tokens second = api().signIn();
    Tokens other = api().signIn(memberEmail("marcus-chen"), kTestPassword);
    Answer answer = api().post("/sso/me/logout_all", Json::object(), first.access);
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body["revokedSessions"], 4) << "the two seeded as well";
    EXPECT_EQ(api().get("/sso/me/sessions", second.access).status, 401) << "its access tokens are refused";
    EXPECT_EQ(api().get("/sso/me/sessions", other.access).status, 200);
    EXPECT_EQ(api().refresh(first.refresh).status, 400);
    EXPECT_EQ(api().refresh(second.refresh).status, 400);
    EXPECT_EQ(api().refresh(other.refresh).status, 200);
    EXPECT_EQ(api().post("/sso/me/logout_all", Json::object()).status, 401);
}

TEST_F(DevserverAccountTest, DeletingTheAccountForgetsTheMemberAndItsSessions) {
    Tokens mine = api().signIn(memberEmail("marcus-chen"), kTestPassword);
    const std::string id = demoMemberId("marcus-chen");
    std::string viewer = api().signIn().access;
    ASSERT_FALSE(api().get("/follows/by_following_id/" + id, viewer).body.empty());

    Answer gone = api().send("DELETE", "/sso/users/me", "", mine.access);
    EXPECT_EQ(gone.status, 200);
    EXPECT_EQ(api().get("/users/profile/" + id, viewer).status, 404);
    EXPECT_EQ(api().get("/users/profile/" + id, mine.access).status, 401);
    EXPECT_EQ(api().refresh(mine.refresh).status, 400);
    EXPECT_EQ(api().signInRaw(memberEmail("marcus-chen"), kTestPassword).status, 401);
    EXPECT_TRUE(api().get("/follows/by_following_id/" + id, viewer).body.empty());
    EXPECT_TRUE(api().get("/follows/" + id, viewer).body.empty());
    // The other members are still there.
    EXPECT_EQ(api().get("/users/profile/" + demoMemberId("priya-natarajan"), viewer).status, 200);
    EXPECT_EQ(api().get("/users/profile/" + demoId(), viewer).status, 200);
}

// As a hostile member would try it: no token, a body naming another member,
// and the spent token of a deleted account.
TEST_F(DevserverAccountTest, AnAccountIsDeletedOnlyByItsOwnLiveToken) {
    const std::string grace = demoMemberId("grace-liu");
    std::string viewer = api().signIn().access;
    EXPECT_EQ(api().del("/sso/users/me", std::nullopt).status, 401);
    EXPECT_EQ(api().get("/users/profile/" + grace, viewer).status, 200);

    Tokens marcus = api().signIn(memberEmail("marcus-chen"), kTestPassword);
    Answer gone = api().del("/sso/users/me", marcus.access, Json{{"id", grace}, {"userId", grace}});
    EXPECT_EQ(gone.status, 200);
    EXPECT_EQ(api().get("/users/profile/" + grace, viewer).status, 200) << "only the caller's own account goes";
    EXPECT_EQ(api().get("/users/profile/" + demoMemberId("marcus-chen"), viewer).status, 404);
    // A second deletion with the spent token finds no session to act for.
    EXPECT_EQ(api().del("/sso/users/me", marcus.access).status, 401);
    EXPECT_EQ(api().get("/users/profile/" + demoId(), viewer).status, 200);
}

}  // namespace
}  // namespace quorvane::devserver::testing
