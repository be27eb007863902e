// The organizations area as members, strangers and callers without a token
// meet it: the owners of the seeded spaces by id, and nothing written.
#include "tests/devserver/dev_server_fixture.h"

#include "devserver/server/demo_seed.h"

namespace quorvane::devserver::testing {
namespace {

class DevserverOrganizationsTest : public DevServerTest {
protected:
    void SetUp() override {
        DevServerTest::SetUp();
        sam_ = api().signIn(memberEmail("sam-okafor"), kTestPassword).access;
    }
    static std::string path(const char* slug) { return "/organizations/" + devserver::demoId("organization", slug); }
    std::string sam_;
};

TEST_F(DevserverOrganizationsTest, AnyMemberReadsTheOwnersOfTheSeededSpaces) {
    Answer school = api().get(path("umich-dentistry"), sam_);
    ASSERT_EQ(school.status, 200) << school.body.dump();
    const Json& data = school.body["data"];
    EXPECT_EQ(data["id"], devserver::demoId("organization", "umich-dentistry"));
    EXPECT_EQ(data["name"], "University of Michigan School of Dentistry");
    EXPECT_EQ(data["externalType"], "dental_school");
    EXPECT_EQ(data["externalId"], "umich-sod");
    EXPECT_EQ(data["address"], "1011 N University Ave, Ann Arbor, MI 48109");
    Answer dso = api().get(path("bright-smiles"), sam_);
    ASSERT_EQ(dso.status, 200);
    EXPECT_EQ(dso.body["data"]["externalType"], "dso");
    EXPECT_TRUE(dso.body["data"]["externalId"].is_null());
}

TEST_F(DevserverOrganizationsTest, StrangersAndOddIdsGetNothing) {
    EXPECT_EQ(api().get(path("umich-dentistry")).status, 401) << "no token";
    EXPECT_EQ(api().get(path("umich-dentistry"), std::string("not-a-token")).status, 401);
    // A space's id, a member's id and odd texts are no organization.
    for (const std::string& id : {demoSpaceId("umich-dentistry"), demoMemberId("dana-reyes"), std::string("%2e%2e"),
                                  std::string("1%27%20OR%201%3D1")}) {
        EXPECT_EQ(api().get("/organizations/" + id, sam_).status, 404) << id;
    }
    // Read only.
    for (const char* method : {"POST", "PATCH", "PUT", "DELETE"}) {
        Answer a = api().send(method, path("umich-dentistry"), "{}", sam_);
        EXPECT_TRUE(a.status == 404 || a.status == 405) << method << " " << a.status;
    }
}

}  // namespace
}  // namespace quorvane::devserver::testing
