// The member's privacy choices: read from the own record, changed through
// the profile change with their wire words only, and never another's; a
// member who turned search off is found by no search, and one who takes
// messages from nobody is brought into no chat by another.
#include "tests/devserver/dev_server_fixture.h"

namespace quorvane::devserver::testing {
namespace {

class DevserverPrivacyChoicesTest : public DevServerTest {
protected:
    void SetUp() override {
        DevServerTest::SetUp();
        dana_ = api().signIn().access;
        grace_ = api().signIn(memberEmail("grace-liu"), kTestPassword).access;
    }
    Json choicesOf(const std::string& bearer) {
        Answer a = api().get("/users/me/privacy", bearer);
        EXPECT_EQ(a.status, 200) << a.body.dump();
        return a.body["data"];
    }
    std::string dana_, grace_;
};

TEST_F(DevserverPrivacyChoicesTest, EverySeededMemberStatesTheChoices) {
    EXPECT_EQ(choicesOf(dana_),
              (Json{{"searchable", true}, {"whoCanMessage", "everyone"}, {"defaultCaseAudience", "spaces"}}));
    Answer record = api().get("/users/profile/" + demoMemberId("grace-liu"), dana_);
    for (const char* key : {"searchable", "whoCanMessage", "defaultCaseAudience"})
        EXPECT_TRUE(record.body.contains(key)) << key;
}

// Each profile switch is stated in every seeded record, so no reader's own
// default decides it; being suggested is unanswered (null) unless seeded.
TEST_F(DevserverPrivacyChoicesTest, EverySeededMemberStatesEveryProfileSwitch) {
    for (const char* name : {"dana-reyes", "marcus-chen", "priya-natarajan", "sam-okafor", "lena-fischer", "jonah-park",
                             "helen-brooks", "rafael-ortiz", "grace-liu", "omar-haddad", "alex-morgan", "ivan-jovic"}) {
        Answer record = api().get("/users/profile/" + demoMemberId(name), grace_);
        ASSERT_EQ(record.status, 200) << name;
        for (const char* key : {"publicProfileEnabled", "shareContactWithConnections", "sharePhoneWithConnections",
                                "showScheduleOnProfile"})
            EXPECT_TRUE(record.body.contains(key) && record.body[key].is_boolean()) << name << " " << key;
        EXPECT_TRUE(record.body.contains("networkDiscoverable")) << name;
    }
    Answer priya = api().get("/users/profile/" + demoMemberId("priya-natarajan"), dana_);
    EXPECT_EQ(priya.body["sharePhoneWithConnections"], false) << "as seeded";
    EXPECT_EQ(priya.body["shareContactWithConnections"], true);
    EXPECT_EQ(priya.body["publicProfileEnabled"], false);
    Answer rafael = api().get("/users/profile/" + demoMemberId("rafael-ortiz"), dana_);
    EXPECT_TRUE(rafael.body["networkDiscoverable"].is_null());
    EXPECT_EQ(rafael.body["showScheduleOnProfile"], true);
}

TEST_F(DevserverPrivacyChoicesTest, TheProfileChangeTakesTheWireWordsOnly) {
    const std::string path = "/users/profile/" + demoId();
    Answer changed = api().patch(path, Json{{"whoCanMessage", "following"}, {"defaultCaseAudience", "feed"}}, dana_);
    ASSERT_EQ(changed.status, 200) << changed.body.dump();
    EXPECT_EQ(api().patch(path, Json{{"searchable", false}}, dana_).status, 200);
    EXPECT_EQ(choicesOf(dana_),
              (Json{{"searchable", false}, {"whoCanMessage", "following"}, {"defaultCaseAudience", "feed"}}));
    EXPECT_EQ(choicesOf(grace_)["whoCanMessage"], "everyone") << "Grace's are her own";

    struct Case {
        Json body;
    };
    const Case refused[] = {
        {Json{{"whoCanMessage", "Following"}}},
        {Json{{"whoCanMessage", 1}}},
        {Json{{"whoCanMessage", nullptr}}},
        {Json{{"defaultCaseAudience", "everyone"}}},
        {Json{{"defaultCaseAudience", true}}},
        {Json{{"searchable", "maybe"}}},
        {Json{{"whoCanMessage", "nobody"}, {"defaultCaseAudience", "public"}}},
    };
    for (const Case& c : refused) EXPECT_EQ(api().patch(path, c.body, dana_).status, 400) << c.body.dump();
    EXPECT_EQ(choicesOf(dana_)["whoCanMessage"], "following") << "a refused change changes nothing";
    // Another member's choices, or none without a token.
    EXPECT_EQ(api().patch("/users/profile/" + demoMemberId("grace-liu"), Json{{"whoCanMessage", "nobody"}}, dana_).status,
              403);
    EXPECT_EQ(choicesOf(grace_)["whoCanMessage"], "everyone");
    EXPECT_EQ(api().get("/users/me/privacy", std::string()).status, 401);
}

TEST_F(DevserverPrivacyChoicesTest, SearchOffHidesTheMemberAndNobodyClosesNewChats) {
    const std::string sam = demoMemberId("sam-okafor");
    const std::string samToken = api().signIn(memberEmail("sam-okafor"), kTestPassword).access;
    auto found = [&] {
        const Answer search = api().get("/users/search?q=okafor", dana_);
        for (const Json& row : search.body["data"])
            if (row.value("first_name", "") == "Sam") return true;
        return false;
    };
    ASSERT_TRUE(found());
    ASSERT_EQ(api().patch("/users/profile/" + sam, Json{{"searchable", false}}, samToken).status, 200);
    EXPECT_FALSE(found());

    Json room{{"id", "room-to-sam"}, {"roomName", nullptr}, {"roomType", "oneToOne"}, {"adminId", demoId()}};
    ASSERT_EQ(api().post("/chat/chat_rooms", room, dana_).status, 200);
    ASSERT_EQ(api().patch("/users/profile/" + sam, Json{{"whoCanMessage", "nobody"}}, samToken).status, 200);
    Answer refused = api().post("/chat/chat_rooms/room-to-sam/members", Json{{"userId", sam}}, dana_);
    EXPECT_EQ(refused.status, 403) << refused.body.dump();
    EXPECT_EQ(refused.body.value("error", ""), "messages_closed");
    ASSERT_EQ(api().patch("/users/profile/" + sam, Json{{"whoCanMessage", "everyone"}}, samToken).status, 200);
    EXPECT_EQ(api().post("/chat/chat_rooms/room-to-sam/members", Json{{"userId", sam}}, dana_).status, 201);
}

}  // namespace
}  // namespace quorvane::devserver::testing
