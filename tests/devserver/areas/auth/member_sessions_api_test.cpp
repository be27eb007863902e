// A member's own signed-in sessions as members, strangers and callers
// without a token meet them: the list with the calling session marked,
// ending one (only one's own), ending every other, and the ended sessions'
// access tokens refused at once.
#include "tests/devserver/dev_server_fixture.h"

namespace quorvane::devserver::testing {
namespace {

class DevserverMemberSessionsTest : public DevServerTest {
protected:
    Tokens signInAs(const std::string& email, const std::string& userAgent) {
        httplib::Headers headers{{"User-Agent", userAgent}};
        Answer a = api().sendWithHeaders("POST", "/sso/public/auth/v2",
                                         Json{{"email", email}, {"password", kTestPassword}}.dump(), headers);
        EXPECT_EQ(a.status, 200) << a.body.dump();
        return Tokens{a.body.value("access_token", ""), a.body.value("refresh_token", "")};
    }
    Json sessionsOf(const std::string& bearer) {
        Answer a = api().get("/sso/me/sessions", bearer);
        EXPECT_EQ(a.status, 200) << a.body.dump();
        return a.body["data"];
    }
    static const Json* current(const Json& sessions) {
        for (const Json& s : sessions)
            if (s.value("current", false)) return &s;
        return nullptr;
    }
};

TEST_F(DevserverMemberSessionsTest, TheListHoldsTheSeededDevicesAndMarksTheCallingOne) {
    const Tokens desktop = signInAs(kTestEmail, "Quorvane/1.0 (Linux)");
    const Json sessions = sessionsOf(desktop.access);
    std::vector<std::string> devices;
    for (const Json& s : sessions) devices.push_back(s.value("deviceClass", ""));
    std::sort(devices.begin(), devices.end());
    EXPECT_EQ(devices, (std::vector<std::string>{"desktop", "ios", "web"}));
    const Json* mine = current(sessions);
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(mine->value("deviceClass", ""), "desktop");
    EXPECT_EQ(mine->value("createdAt", std::int64_t{0}), clock().clock()() * 1000) << "epoch milliseconds";
    int currents = 0;
    for (const Json& s : sessions) currents += s.value("current", false) ? 1 : 0;
    EXPECT_EQ(currents, 1);
    // A refresh keeps the session: same id, still current for the new token.
    clock().advance(std::chrono::seconds(30));
    Answer refreshed = api().refresh(desktop.refresh);
    ASSERT_EQ(refreshed.status, 200);
    const Json after = sessionsOf(refreshed.body.value("access_token", ""));
    ASSERT_NE(current(after), nullptr);
    EXPECT_EQ(current(after)->value("id", ""), mine->value("id", ""));
    EXPECT_EQ(current(after)->value("lastUsedAt", std::int64_t{0}), clock().clock()() * 1000);
    EXPECT_EQ(after.size(), sessions.size());

    const Tokens grace = signInAs(memberEmail("grace-liu"), "Mozilla/5.0 (iPhone; CPU iPhone OS 17_0)");
    const Json graces = sessionsOf(grace.access);
    ASSERT_EQ(graces.size(), 1u) << "only her own";
    EXPECT_EQ(graces[0].value("deviceClass", ""), "ios");
}

TEST_F(DevserverMemberSessionsTest, EndingASessionIsTheMembersOwnAndRefusesItsTokens) {
    const Tokens dana = signInAs(kTestEmail, "Quorvane/1.0");
    const Tokens danaPhone = signInAs(kTestEmail, "Android");
    const Tokens grace = signInAs(memberEmail("grace-liu"), "Quorvane/1.0");
    std::string phoneId;
    for (const Json& s : sessionsOf(danaPhone.access))
        if (s.value("current", false)) phoneId = s.value("id", "");
    ASSERT_FALSE(phoneId.empty());

    // Another member, a wrong id or no token: nothing ends.
    EXPECT_EQ(api().del("/sso/me/sessions/" + phoneId, grace.access).status, 404);
    EXPECT_EQ(api().del("/sso/me/sessions/no-such-session", dana.access).status, 404);
    EXPECT_EQ(api().del("/sso/me/sessions/" + phoneId, std::string()).status, 401);
    EXPECT_EQ(api().get("/sso/me/sessions", std::string()).status, 401);
    EXPECT_EQ(api().post("/sso/me/logout_others", Json::object(), std::string()).status, 401);
    EXPECT_EQ(api().get("/sso/me/sessions", danaPhone.access).status, 200);

    EXPECT_EQ(api().del("/sso/me/sessions/" + phoneId, dana.access).status, 200);
    EXPECT_EQ(api().get("/sso/me/sessions", danaPhone.access).status, 401) << "its access token is refused";
    EXPECT_EQ(api().refresh(danaPhone.refresh).status, 400) << "and its refresh token";
    EXPECT_EQ(api().del("/sso/me/sessions/" + phoneId, dana.access).status, 404) << "gone already";
    EXPECT_EQ(sessionsOf(grace.access).size(), 1u);
}

TEST_F(DevserverMemberSessionsTest, SigningOutOthersKeepsOnlyTheCallingSession) {
    const Tokens dana = signInAs(kTestEmail, "Quorvane/1.0");
    const Tokens danaWeb = signInAs(kTestEmail, "Mozilla/5.0");
    const Tokens grace = signInAs(memberEmail("grace-liu"), "Quorvane/1.0");
    Answer done = api().post("/sso/me/logout_others", Json::object(), dana.access);
    ASSERT_EQ(done.status, 200) << done.body.dump();
    EXPECT_EQ(done.body["data"].value("revoked", 0), 3) << "the two seeded and the browser";
    const Json left = sessionsOf(dana.access);
    ASSERT_EQ(left.size(), 1u);
    EXPECT_TRUE(left[0].value("current", false));
    EXPECT_EQ(api().get("/sso/me/sessions", danaWeb.access).status, 401);
    EXPECT_EQ(api().refresh(danaWeb.refresh).status, 400);
    EXPECT_EQ(api().get("/sso/me/sessions", grace.access).status, 200) << "another member's stay";
}

}  // namespace
}  // namespace quorvane::devserver::testing
