#include "tests/devserver/dev_server_fixture.h"

#include "devserver/areas/dental_schools/dental_schools_api.h"

namespace quorvane::devserver::testing {
namespace {

class DevserverNetworkTest : public DevServerTest {
protected:
    void SetUp() override {
        DevServerTest::SetUp();
        token_ = api().signIn().access;
    }
    std::string umich() const { return "/users/network?attribute=school&value=" + dentalSchoolId("umich"); }
    std::string token_;
};

TEST_F(DevserverNetworkTest, ASchoolRosterPagesByOffsetWithTheQueryClassFirst) {
    Answer first = api().get(umich() + "&year=2027", token_);
    ASSERT_EQ(first.status, 200);
    EXPECT_EQ(first.body["total"], 21);
    ASSERT_EQ(first.body["data"].size(), 20u);
    EXPECT_EQ(first.body["next_offset"], 20);
    EXPECT_EQ(first.body["available"], true);
    // The demo member starts hidden.
    EXPECT_EQ(first.body["viewer_discoverable"], false);
    EXPECT_EQ(first.body["data"][0]["match_year"], 2027);
    EXPECT_EQ(first.body["data"][0]["job_position"], "dentalStudent");
    // Then the later classes, the earlier ones, and the members without a year last.
    EXPECT_EQ(first.body["data"][6]["match_year"], 2028);
    EXPECT_EQ(first.body["data"][16]["match_year"], 2026);
    EXPECT_FALSE(first.body["data"][17].contains("match_year"));
    Answer second = api().get(umich() + "&year=2027&offset=20", token_);
    ASSERT_EQ(second.status, 200);
    EXPECT_FALSE(second.body.contains("next_offset"));
    ASSERT_EQ(second.body["data"].size(), 1u);
    EXPECT_EQ(second.body["data"][0]["last_name"], "Hughes");
    Answer small = api().get(umich() + "&limit=5&offset=15", token_);
    EXPECT_EQ(small.body["data"].size(), 5u);
    EXPECT_EQ(small.body["next_offset"], 20);
}

TEST_F(DevserverNetworkTest, OnlyMembersWhoOptedInAreListedAndNeverTheViewer) {
    const std::string sam = api().signIn(memberEmail("sam-okafor"), kTestPassword).access;
    Answer seen = api().get(umich(), sam);
    EXPECT_EQ(seen.body["total"], 20);
    EXPECT_EQ(seen.body["viewer_discoverable"], true);
    for (const Json& row : seen.body["data"]) EXPECT_NE(row["id"], demoMemberId("sam-okafor"));
    Answer residents = api().get("/users/network?attribute=residency&value=gprUCSF", token_);
    EXPECT_EQ(residents.body["total"], 3);
    // Marcus Chen is a discoverable endodontist; neither orthodontist opted in.
    Answer endo = api().get("/users/network?attribute=specialty&value=endodontist&title=Endodontist", token_);
    ASSERT_EQ(endo.body["data"].size(), 1u);
    EXPECT_EQ(endo.body["data"][0]["first_name"], "Marcus");
    EXPECT_EQ(endo.body["data"][0]["is_licensed_dentist"], true);
    EXPECT_EQ(api().get("/users/network?attribute=specialty&value=orthodontist", token_).body["total"], 0);
    Answer city = api().get("/users/network?attribute=city&value=austin&state=TX", token_);
    EXPECT_EQ(city.body["total"], 1);
}

TEST_F(DevserverNetworkTest, ABadQueryIsRefusedWithItsReason) {
    for (const std::string& query : {std::string("attribute=School&value=x"), std::string("attribute=school"),
                                     std::string("attribute=school&value=%20"), std::string("attribute=city&value=Austin"),
                                     std::string("attribute=school&value=x&offset=-1"),
                                     std::string("attribute=school&value=x&year=20x")}) {
        Answer refused = api().get("/users/network?" + query, token_);
        EXPECT_EQ(refused.status, 400) << query;
        EXPECT_FALSE(refused.body.value("message", "").empty()) << query;
    }
    EXPECT_EQ(api().get(umich()).status, 401);
}

TEST_F(DevserverNetworkTest, TheOptInChangesOnlyTheTokensMember) {
    const std::string samToken = api().signIn(memberEmail("sam-okafor"), kTestPassword).access;
    const std::string portland = "/users/network?attribute=city&value=Portland&state=OR";
    EXPECT_EQ(api().get(portland, samToken).body["total"], 0);
    Answer mine = api().patch("/users/profile/" + demoId(), Json{{"networkDiscoverable", true}}, token_);
    ASSERT_EQ(mine.status, 200);
    EXPECT_EQ(mine.body["networkDiscoverable"], true);
    EXPECT_EQ(api().get(umich(), token_).body["viewer_discoverable"], true);
    // Another member's opt-in cannot be changed, nor anyone's by a forged id.
    const std::string sam = demoMemberId("sam-okafor");
    EXPECT_EQ(api().patch("/users/profile/" + sam, Json{{"networkDiscoverable", false}}, token_).status, 403);
    EXPECT_EQ(api().get(portland, samToken).body["total"], 1);
    EXPECT_EQ(api().get(umich(), samToken).body["total"], 20);
}

TEST_F(DevserverNetworkTest, SwitchedOffListsAnswerUnavailableWithoutPeople) {
    auto options = testOptions(clock());
    options.settings["network-rosters"] = "off";
    startServer(options);
    token_ = api().signIn().access;
    Answer off = api().get(umich(), token_);
    ASSERT_EQ(off.status, 200);
    EXPECT_EQ(off.body["available"], false);
    EXPECT_TRUE(off.body["data"].empty());
}

}  // namespace
}  // namespace quorvane::devserver::testing
