// The digest choices and the test push as members meet them: each member
// reads and changes only the own choices, a value that is not a boolean is
// refused, and the test push is refused to members who are not
// administrators and to a second test within 30 seconds.
#include "tests/devserver/dev_server_fixture.h"

namespace quorvane::devserver::testing {
namespace {

class DevserverDigestTest : public DevServerTest {
protected:
    void SetUp() override {
        DevServerTest::SetUp();
        dana_ = api().signIn().access;
        alex_ = api().signIn(memberEmail("alex-morgan"), kTestPassword).access;
    }
    std::string dana_, alex_;
};

TEST_F(DevserverDigestTest, EachMemberChangesOnlyTheOwnChoices) {
    Answer first = api().get("/api/me/digest-settings", dana_);
    ASSERT_EQ(first.status, 200) << first.body.dump();
    EXPECT_EQ(first.body, Json({{"emailEnabled", true}, {"pushEnabled", true}}));

    Answer changed = api().patch("/api/me/digest-settings", {{"pushEnabled", false}}, dana_);
    ASSERT_EQ(changed.status, 200) << changed.body.dump();
    EXPECT_EQ(changed.body, Json({{"emailEnabled", true}, {"pushEnabled", false}}));
    EXPECT_EQ(api().get("/api/me/digest-settings", dana_).body["pushEnabled"], false);
    // Alex's choices are untouched by Dana's change.
    EXPECT_EQ(api().get("/api/me/digest-settings", alex_).body["pushEnabled"], true);

    for (const std::string& bearer : {std::string(), std::string("forged")}) {
        EXPECT_EQ(api().get("/api/me/digest-settings", bearer).status, 401);
        EXPECT_EQ(api().patch("/api/me/digest-settings", {{"pushEnabled", true}}, bearer).status, 401);
    }
    EXPECT_EQ(api().get("/api/me/digest-settings", dana_).body["pushEnabled"], false);
}

TEST_F(DevserverDigestTest, AValueThatIsNotABooleanIsRefusedAndChangesNothing) {
    for (const Json& body : {Json({{"emailEnabled", "false"}}), Json({{"pushEnabled", 0}}),
                             Json({{"emailEnabled", false}, {"pushEnabled", "no"}})}) {
        Answer a = api().patch("/api/me/digest-settings", body, dana_);
        EXPECT_EQ(a.status, 400) << body.dump();
        EXPECT_EQ(a.body.value("error", ""), "invalid_request");
    }
    EXPECT_EQ(api().get("/api/me/digest-settings", dana_).body,
              Json({{"emailEnabled", true}, {"pushEnabled", true}}));
}

TEST_F(DevserverDigestTest, TheTestPushIsForAdministratorsOnceEveryThirtySeconds) {
    EXPECT_EQ(api().post("/push/test", Json::object(), dana_).status, 403);
    EXPECT_EQ(api().post("/push/test", Json::object()).status, 401);

    Answer sent = api().post("/push/test", Json::object(), alex_);
    ASSERT_EQ(sent.status, 200) << sent.body.dump();
    ASSERT_EQ(sent.body["devices"].size(), 2u);
    EXPECT_EQ(sent.body["devices"][0]["ok"], true);
    EXPECT_FALSE(sent.body["devices"][0].contains("error"));
    EXPECT_EQ(sent.body["devices"][1]["ok"], false);
    EXPECT_EQ(sent.body["devices"][1]["error"], "registration token expired");

    clock().advance(std::chrono::seconds(29));
    EXPECT_EQ(api().post("/push/test", Json::object(), alex_).status, 429);
    clock().advance(std::chrono::seconds(1));
    EXPECT_EQ(api().post("/push/test", Json::object(), alex_).status, 200);
    // A refused member's attempt does not start anyone's wait.
    EXPECT_EQ(api().post("/push/test", Json::object(), dana_).status, 403);
}

}  // namespace
}  // namespace quorvane::devserver::testing
