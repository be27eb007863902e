#include "tests/devserver/dev_server_fixture.h"

#include "devserver/areas/dental_schools/dental_schools_api.h"

namespace quorvane::devserver::testing {
namespace {

class DevserverPeopleTest : public DevServerTest {
protected:
    void SetUp() override {
        DevServerTest::SetUp();
        token_ = api().signIn().access;
    }
    Json connectNotice(const std::string& from, const std::string& to) {
        return Json{{"senderId", from}, {"receiverId", to}, {"type", "connectRequest"}, {"referenceId", to}};
    }
    std::string token_;
};

TEST_F(DevserverPeopleTest, ANotificationIsSentByItsSenderAndTakenBackByEitherSide) {
    const std::string omar = demoMemberId("omar-haddad");
    EXPECT_EQ(api().post("/notifications", connectNotice(omar, demoId()), token_).status, 403);
    Json body = connectNotice(demoId(), omar);
    body["senderName"] = "Dana Reyes";
    Answer sent = api().post("/notifications", body, token_);
    ASSERT_EQ(sent.status, 200);
    EXPECT_TRUE(sent.body.is_string());

    std::string stranger = api().signIn(memberEmail("alex-morgan"), kTestPassword).access;
    EXPECT_EQ(api().del("/notifications", stranger, connectNotice(demoId(), omar)).status, 403);
    std::string receiver = api().signIn(memberEmail("omar-haddad"), kTestPassword).access;
    Answer removed = api().del("/notifications", receiver, connectNotice(demoId(), omar));
    ASSERT_EQ(removed.status, 200);
    EXPECT_EQ(removed.body["deleted"], 1);
    EXPECT_EQ(api().del("/notifications", token_, connectNotice(demoId(), omar)).body["deleted"], 0);
    // The seeded request from Sam came with its notification.
    EXPECT_EQ(api().del("/notifications", token_, connectNotice(demoMemberId("sam-okafor"), demoId())).body["deleted"], 1);
}

TEST_F(DevserverPeopleTest, TheSearchPagesWithACursorAndFiltersByRepeatedKeys) {
    Answer first = api().get("/users/search?position=dentalStudent&limit=20", token_);
    ASSERT_EQ(first.status, 200);
    ASSERT_EQ(first.body["data"].size(), 20u);
    ASSERT_EQ(first.body["next_cursor"], "20");
    Answer second = api().get("/users/search?position=dentalStudent&limit=20&cursor=20", token_);
    EXPECT_EQ(second.body["data"].size(), 14u);
    EXPECT_FALSE(second.body.contains("next_cursor"));

    Answer two = api().get("/users/search?position=endodontist&position=periodontist", token_);
    EXPECT_EQ(two.body["data"].size(), 2u);
    Answer bySchool = api().get("/users/search?school_id=" + dentalSchoolId("highpoint"), token_);
    ASSERT_EQ(bySchool.body["data"].size(), 1u);
    EXPECT_EQ(bySchool.body["data"][0]["first_name"], "Tariq");
    EXPECT_EQ(bySchool.body["data"][0]["job_position"], "dentalStudent");
    EXPECT_EQ(bySchool.body["data"][0]["distance_tier"], "far");
}

TEST_F(DevserverPeopleTest, TheSearchTextCoversNamesPositionsAndSchoolsButNeverTheSearcher) {
    for (const auto& [q, expected] : std::vector<std::pair<std::string, std::string>>{
             {"OKAFOR", "Sam"}, {"prosthodontist", "Helen"}, {"workman", "Tariq"}}) {
        Answer found = api().get("/users/search?q=" + q, token_);
        ASSERT_EQ(found.body["data"].size(), 1u) << q;
        EXPECT_EQ(found.body["data"][0]["first_name"], expected) << q;
    }
    EXPECT_TRUE(api().get("/users/search?q=dana", token_).body["data"].empty());
    EXPECT_TRUE(api().get("/users/search?q=operations", token_).body["data"].empty());
    EXPECT_EQ(api().get("/users/search?limit=many", token_).status, 400);
    EXPECT_EQ(api().get("/users/search").status, 401);
}

TEST_F(DevserverPeopleTest, TheSchoolDirectoryIsOpenAndSearchedByName) {
    Answer found = api().get("/public/dental-schools?search=high%20point&limit=10&offset=0");
    ASSERT_EQ(found.status, 200);
    ASSERT_EQ(found.body["data"].size(), 1u);
    EXPECT_EQ(found.body["data"][0]["id"], dentalSchoolId("highpoint"));
    EXPECT_EQ(found.body["data"][0]["city"], "High Point");
    EXPECT_EQ(found.body["data"][0]["state"], "NC");
    EXPECT_EQ(found.body["data"][0]["institution_type"], "private");
    EXPECT_EQ(api().get("/public/dental-schools?limit=2").body["data"].size(), 2u);
    EXPECT_EQ(api().get("/public/dental-schools?limit=0").status, 400);
    // The directory holds 250 full records; some lack a short name, a
    // country or coordinates. A city finds its schools too.
    Answer all = api().get("/public/dental-schools?limit=500");
    ASSERT_EQ(all.body["data"].size(), 250u);
    EXPECT_EQ(all.body["total"], 250);
    int noShortName = 0, noCountry = 0, noPlace = 0;
    for (const Json& school : all.body["data"]) {
        EXPECT_EQ(school.size() + (school.contains("country") ? 0 : 1), 20u) << school.dump();
        noShortName += school["short_name"].is_null() ? 1 : 0;
        noCountry += school.contains("country") ? 0 : 1;
        noPlace += school["latitude"].is_null() ? 1 : 0;
    }
    EXPECT_GT(noShortName, 0);
    EXPECT_GT(noCountry, 0);
    EXPECT_GT(noPlace, 0);
    EXPECT_EQ(api().get("/public/dental-schools?search=ann%20arbor").body["data"].size(), 1u);
    // By id, open to anyone; an unknown id is a 404.
    Answer one = api().get("/public/dental-schools/" + dentalSchoolId("umich"));
    ASSERT_EQ(one.status, 200);
    EXPECT_EQ(one.body["data"]["name"], "University of Michigan School of Dentistry");
    EXPECT_EQ(api().get("/public/dental-schools/no-such-school").status, 404);
}

}  // namespace
}  // namespace quorvane::devserver::testing
