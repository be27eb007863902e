// The connected apps over REST as members and callers without a token meet
// them: each member lists and revokes only the own apps, another member's
// client id is unknown to them, and a revoked app asks for consent again.
#include "tests/devserver/dev_server_fixture.h"

namespace quorvane::devserver::testing {
namespace {

class DevserverConnectedAppsTest : public DevServerTest {
protected:
    void SetUp() override {
        DevServerTest::SetUp();
        dana_ = api().signIn().access;
        grace_ = api().signIn(memberEmail("grace-liu"), kTestPassword).access;
    }
    std::vector<std::string> clientsOf(const std::string& bearer) {
        Answer a = api().get("/users/me/connected-apps", bearer);
        EXPECT_EQ(a.status, 200) << a.body.dump();
        std::vector<std::string> ids;
        for (const auto& app : a.body["connected_apps"]) ids.push_back(app.value("client_id", ""));
        return ids;
    }
    std::string dana_, grace_;
};

TEST_F(DevserverConnectedAppsTest, TheListIsTheMembersOwnWithTheKeysTheClientReads) {
    Answer a = api().get("/users/me/connected-apps", dana_);
    ASSERT_EQ(a.status, 200) << a.body.dump();
    ASSERT_TRUE(a.body["connected_apps"].is_array());
    ASSERT_EQ(a.body["connected_apps"].size(), 1u);
    EXPECT_FALSE(a.body.contains("data"));
    const Json& app = a.body["connected_apps"][0];
    EXPECT_EQ(app["client_id"], devserver::demoId("oauth-client", "chairside-notes"));
    EXPECT_EQ(app["name"], "Chairside Notes");
    EXPECT_EQ(app["scopes"], Json::array({"profile:read", "cases:read"}));
    EXPECT_TRUE(app["connected_at"].is_string());
    EXPECT_TRUE(app["last_used_at"].is_null());
    EXPECT_TRUE(clientsOf(grace_).empty());
}

TEST_F(DevserverConnectedAppsTest, AMemberRevokesOnlyTheOwnApps) {
    const std::string chairside = devserver::demoId("oauth-client", "chairside-notes");
    // Grace cannot see or end Dana's app, by its id or any other spelling.
    EXPECT_EQ(api().del("/users/me/connected-apps/" + chairside, grace_).status, 404);
    EXPECT_EQ(api().del("/users/me/connected-apps/%2E%2E", grace_).status, 404);
    EXPECT_EQ(clientsOf(dana_), std::vector<std::string>{chairside});

    for (const std::string& bearer : {std::string(), std::string("forged")}) {
        EXPECT_EQ(api().get("/users/me/connected-apps", bearer).status, 401);
        EXPECT_EQ(api().del("/users/me/connected-apps/" + chairside, bearer).status, 401);
    }
    EXPECT_EQ(clientsOf(dana_).size(), 1u);

    EXPECT_EQ(api().del("/users/me/connected-apps/" + chairside, dana_).status, 200);
    EXPECT_TRUE(clientsOf(dana_).empty());
    EXPECT_EQ(api().del("/users/me/connected-apps/" + chairside, dana_).status, 404) << "already gone";
}

TEST_F(DevserverConnectedAppsTest, AnAllowedAppIsListedAndAfterItsRevokeAsksConsentAgain) {
    const std::string authorize =
        "/sso/oauth/authorize?client_id=case-helper&redirect_uri=http%3A%2F%2F127.0.0.1%3A47012%2Fcallback"
        "&response_type=code&code_challenge=abc&code_challenge_method=S256&state=s1";
    Answer asked = api().get(authorize, dana_);
    ASSERT_EQ(asked.status, 200) << asked.body.dump();
    ASSERT_EQ(asked.body["consent_required"], true);
    Answer allowed =
        api().post("/sso/oauth/consent", Json{{"consent_token", asked.body["consent_token"]}, {"decision", "allow"}}, dana_);
    ASSERT_EQ(allowed.status, 200) << allowed.body.dump();
    EXPECT_EQ(clientsOf(dana_), (std::vector<std::string>{devserver::demoId("oauth-client", "chairside-notes"), "case-helper"}));
    EXPECT_TRUE(clientsOf(grace_).empty());

    EXPECT_EQ(api().del("/users/me/connected-apps/case-helper", dana_).status, 200);
    Answer again = api().get(authorize, dana_);
    EXPECT_EQ(again.status, 200);
    EXPECT_EQ(again.body["consent_required"], true);
}

}  // namespace
}  // namespace quorvane::devserver::testing
