// The blocks area as members, strangers and callers without a token meet
// it: each member reads and changes only the own list, a block ends the
// follows both ways, and bad bodies change nothing. Also who holds a
// handle, as the profile links resolve it.
#include "tests/devserver/dev_server_fixture.h"

#include "devserver/areas/spaces/spaces_api.h"

namespace quorvane::devserver::testing {
namespace {

class DevserverBlocksTest : public DevServerTest {
protected:
    void SetUp() override {
        DevServerTest::SetUp();
        dana_ = api().signIn().access;
        marcus_ = api().signIn(memberEmail("marcus-chen"), kTestPassword).access;
        grace_ = api().signIn(memberEmail("grace-liu"), kTestPassword).access;
    }
    std::vector<std::string> blockedBy(const std::string& bearer) {
        Answer a = api().get("/users/me/blocks", bearer);
        EXPECT_EQ(a.status, 200) << a.body.dump();
        std::vector<std::string> ids;
        for (const auto& e : a.body["data"]) ids.push_back(e.value("id", ""));
        return ids;
    }
    bool follows(const std::string& from, const std::string& to, const std::string& bearer) {
        Answer a = api().get("/follows/" + from, bearer);
        for (const auto& f : a.body)
            if (f.value("followingId", "") == to) return true;
        return false;
    }
    std::string dana_, marcus_, grace_;
};

TEST_F(DevserverBlocksTest, ABlockIsTheBlockersOwnAndEndsTheFollowsBothWays) {
    const std::string dana = demoMemberId(kDemoMemberName);
    const std::string marcus = demoMemberId("marcus-chen");
    EXPECT_EQ(blockedBy(grace_), std::vector<std::string>{demoMemberId("sam-okafor")}) << "the seed";
    EXPECT_TRUE(blockedBy(dana_).empty());
    ASSERT_TRUE(follows(dana, marcus, dana_));
    ASSERT_TRUE(follows(marcus, dana, dana_));

    Answer blocked = api().post("/users/me/blocks", Json{{"userId", marcus}}, dana_);
    EXPECT_EQ(blocked.status, 201) << blocked.body.dump();
    EXPECT_EQ(api().post("/users/me/blocks", Json{{"userId", marcus}}, dana_).status, 200) << "again: no second block";
    EXPECT_EQ(blockedBy(dana_), std::vector<std::string>{marcus});
    EXPECT_FALSE(follows(dana, marcus, dana_));
    EXPECT_FALSE(follows(marcus, dana, dana_));
    // Nobody else's list moved, and nobody else can undo Dana's block.
    EXPECT_TRUE(blockedBy(marcus_).empty());
    EXPECT_EQ(api().del("/users/me/blocks/" + marcus, marcus_).status, 404);
    EXPECT_EQ(api().del("/users/me/blocks/" + demoMemberId("sam-okafor"), dana_).status, 404) << "Grace's block";
    EXPECT_EQ(blockedBy(grace_).size(), 1u);

    EXPECT_EQ(api().del("/users/me/blocks/" + marcus, dana_).status, 200);
    EXPECT_TRUE(blockedBy(dana_).empty());
    EXPECT_EQ(api().del("/users/me/blocks/" + marcus, dana_).status, 404);
}

TEST_F(DevserverBlocksTest, BadBodiesAndMissingTokensChangeNothing) {
    struct Case {
        std::string body;
        int status;
    };
    const std::vector<Case> cases{
        {R"({"userId": 42})", 400},
        {R"({"userId": ""})", 400},
        {R"({})", 400},
        {R"(["x"])", 400},
        {R"({"userId": "no-such-member"})", 404},
        {Json{{"userId", demoMemberId(kDemoMemberName)}}.dump(), 400},
    };
    for (const auto& c : cases) EXPECT_EQ(api().send("POST", "/users/me/blocks", c.body, dana_).status, c.status) << c.body;
    EXPECT_TRUE(blockedBy(dana_).empty());
    const std::string marcus = demoMemberId("marcus-chen");
    EXPECT_EQ(api().get("/users/me/blocks", std::string()).status, 401);
    EXPECT_EQ(api().post("/users/me/blocks", Json{{"userId", marcus}}, std::string()).status, 401);
    EXPECT_EQ(api().del("/users/me/blocks/" + demoMemberId("sam-okafor"), std::string()).status, 401);
    EXPECT_EQ(blockedBy(grace_).size(), 1u);
}

TEST_F(DevserverBlocksTest, AHandleNamesItsHolderOrIsNotFound) {
    struct Case {
        std::string handle;
        int status;
        Json body;
    };
    const std::vector<Case> cases{
        {"dana_reyes", 200, {{"type", "member"}, {"id", demoMemberId(kDemoMemberName)}, {"handle", "dana_reyes"}}},
        {"OMAR_HADDAD", 200, {{"type", "member"}, {"id", demoMemberId("omar-haddad")}, {"handle", "omar_haddad"}}},
        {"endo-forum", 200, {{"type", "space"}, {"id", demoSpaceId("endo-forum")}, {"handle", "endo-forum"}}},
        {"nobody-here", 404, Json()},
        {"a", 404, Json()},
    };
    for (const auto& c : cases) {
        for (const std::string& bearer : {std::string(), marcus_}) {
            Answer a = api().get("/public/handles/" + c.handle, bearer);
            ASSERT_EQ(a.status, c.status) << c.handle;
            if (c.status == 200) EXPECT_EQ(a.body, c.body) << c.handle;
        }
    }
}

}  // namespace
}  // namespace quorvane::devserver::testing
