// The watermarks area over real HTTP as a space's owner and hostile members
// meet it: each member's catalogue and who may approve, the owner switching
// her club's mark on and off for members, and every refusal: a plain
// member, another space's owner, an unknown mark, a wrong body and no token.
#include "tests/devserver/dev_server_fixture.h"

#include "devserver/areas/watermarks/watermarks_api.h"
#include "devserver/server/demo_seed.h"

namespace quorvane::devserver::testing {
namespace {

class WatermarksApiTest : public DevServerTest {
protected:
    void SetUp() override {
        DevServerTest::SetUp();
        dana = api().signIn().access;
        marcus = api().signIn(memberEmail("marcus-chen"), kTestPassword).access;
        sam = api().signIn(memberEmail("sam-okafor"), kTestPassword).access;
    }
    Json mark(const std::string& token, const std::string& id) {
        Answer a = api().get("/watermarks", token);
        EXPECT_EQ(a.status, 200) << a.body.dump();
        for (const Json& m : a.body["marks"])
            if (m["id"] == id) return m;
        return Json();
    }
    std::string approval(const std::string& id) { return "/watermarks/" + id + "/approval"; }
    std::string dana, marcus, sam;
    const std::string club = demoWatermarkId("implant-study-club");
    const std::string endo = demoWatermarkId("endo-forum");
};

TEST_F(WatermarksApiTest, EachMemberReadsTheMarksTheyMayUseAndWhichTheyMayApprove) {
    const Json own = mark(dana, club);
    ASSERT_TRUE(own.is_object());
    EXPECT_EQ(own["canApprove"], true);
    EXPECT_EQ(own["approvedForMembers"], false);
    EXPECT_EQ(own["spaceId"], demoSpaceId("implant-study-club"));
    // Dana is a plain member of the forum, whose mark is approved.
    EXPECT_EQ(mark(dana, endo)["canApprove"], false);
    // Marcus belongs to the club, whose mark is not approved yet.
    EXPECT_TRUE(mark(marcus, club).is_null());
    EXPECT_EQ(mark(marcus, endo)["canApprove"], true);
    EXPECT_EQ(api().get("/watermarks").status, 401);
}

TEST_F(WatermarksApiTest, TheOwnerSwitchesHerMarkAndMembersSeeIt) {
    Answer on = api().patch(approval(club), Json{{"approved", true}}, dana);
    ASSERT_EQ(on.status, 200) << on.body.dump();
    EXPECT_EQ(on.body["approvedForMembers"], true);
    EXPECT_EQ(mark(marcus, club)["canApprove"], false) << "members now see it";
    Answer off = api().patch(approval(club), Json{{"approved", false}}, dana);
    ASSERT_EQ(off.status, 200);
    EXPECT_TRUE(mark(marcus, club).is_null());
}

TEST_F(WatermarksApiTest, HostileRequestsChangeNothing) {
    struct Case {
        std::string token;
        std::string path;
        Json body;
        int status;
    };
    const Case cases[] = {
        {marcus, approval(club), Json{{"approved", true}}, 403},  // a plain member of the club
        {dana, approval(endo), Json{{"approved", false}}, 403},   // a member of another's space
        {sam, approval(club), Json{{"approved", true}}, 403},     // a stranger to the club
        {"", approval(club), Json{{"approved", true}}, 401},
        {dana, approval(demoWatermarkId("nobody")), Json{{"approved", true}}, 404},
        {dana, approval(club), Json{{"approved", "yes"}}, 400},
        {dana, approval(club), Json{{"approved", 1}}, 400},
        {dana, approval(club), Json::object(), 400},
        {dana, approval(club), Json::array(), 400},
    };
    for (const Case& c : cases) {
        Answer a = api().patch(c.path, c.body, c.token.empty() ? std::optional<std::string>() : c.token);
        EXPECT_EQ(a.status, c.status) << c.path << " " << c.body.dump();
    }
    EXPECT_EQ(mark(dana, club)["approvedForMembers"], false);
    EXPECT_EQ(mark(marcus, endo)["approvedForMembers"], true);
}

}  // namespace
}  // namespace quorvane::devserver::testing
