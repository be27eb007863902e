// The profile credentials area as members, strangers and callers without a
// token meet it: each member reads and changes only the own credentials,
// another member's id answers as an unknown one, bad fields change nothing.
#include "tests/devserver/dev_server_fixture.h"

namespace quorvane::devserver::testing {
namespace {

constexpr const char* kProfileCredentials = "/api/user-profiles/credentials";

class DevserverProfileCredentialsTest : public DevServerTest {
protected:
    void SetUp() override {
        DevServerTest::SetUp();
        dana_ = api().signIn().access;
        marcus_ = api().signIn(memberEmail("marcus-chen"), kTestPassword).access;
    }
    Json listOf(const std::string& bearer) {
        Answer a = api().get(kProfileCredentials, bearer);
        EXPECT_EQ(a.status, 200) << a.body.dump();
        return a.body["credentials"];
    }
    Answer patch(const std::string& id, const Json& body, const std::string& bearer) {
        return api().send("PATCH", std::string(kProfileCredentials) + "/" + id, body.dump(), bearer);
    }
    std::string dana_, marcus_;
};

TEST_F(DevserverProfileCredentialsTest, TheSeedAndTheOwnersWrites) {
    Json dana = listOf(dana_);
    ASSERT_EQ(dana.size(), 3u);
    EXPECT_EQ(dana[0]["credentialType"], "degree");
    EXPECT_EQ(dana[0]["graduationYear"], 2012);
    EXPECT_EQ(dana[1]["licenseNumber"], "****4821");
    EXPECT_EQ(dana[2]["source"], "npi");
    EXPECT_FALSE(dana[0].contains("ownerId"));
    EXPECT_TRUE(listOf(marcus_).empty());

    Answer made = api().post(kProfileCredentials,
                             Json{{"credentialType", "degree"}, {"credentialValue", "MS"}, {"isPrimary", false},
                                  {"issuingState", nullptr}, {"source", "manual"}, {"graduationYear", 2015}},
                             marcus_);
    ASSERT_EQ(made.status, 201) << made.body.dump();
    const std::string id = made.body.value("id", "");
    Answer changed = patch(id, Json{{"institutionName", "UCSF"}}, marcus_);
    ASSERT_EQ(changed.status, 200) << changed.body.dump();
    EXPECT_EQ(changed.body["institutionName"], "UCSF");
    EXPECT_EQ(changed.body["graduationYear"], 2015) << "a field not sent stays";
    Answer unlinked = patch(id,
                            Json{{"educationSourceType", nullptr}, {"educationSourceId", nullptr},
                                 {"institutionName", nullptr}, {"graduationYear", nullptr}},
                            marcus_);
    EXPECT_TRUE(unlinked.body["institutionName"].is_null());
    EXPECT_TRUE(unlinked.body["graduationYear"].is_null());
    EXPECT_EQ(listOf(marcus_).size(), 1u);
    EXPECT_EQ(api().del(std::string(kProfileCredentials) + "/" + id, marcus_).status, 200);
    EXPECT_TRUE(listOf(marcus_).empty());
}

TEST_F(DevserverProfileCredentialsTest, AnotherMembersCredentialIsNotThere) {
    const std::string danas = listOf(dana_)[1].value("id", "");
    EXPECT_EQ(patch(danas, Json{{"credentialValue", "Taken over"}}, marcus_).status, 404);
    EXPECT_EQ(api().del(std::string(kProfileCredentials) + "/" + danas, marcus_).status, 404);
    EXPECT_EQ(patch("no-such-credential", Json::object(), dana_).status, 404);
    EXPECT_EQ(listOf(dana_)[1]["credentialValue"], "General Dentistry");
    EXPECT_EQ(listOf(dana_).size(), 3u);
    // No token: nothing is read or changed.
    EXPECT_EQ(api().get(kProfileCredentials, std::string()).status, 401);
    EXPECT_EQ(api().post(kProfileCredentials, Json{{"credentialType", "degree"}, {"credentialValue", "X"}}, std::string())
                  .status,
              401);
    EXPECT_EQ(patch(danas, Json::object(), std::string()).status, 401);
}

TEST_F(DevserverProfileCredentialsTest, BadFieldsAreRefusedNamingTheField) {
    struct Case {
        Json body;
        std::string field;
    };
    const std::vector<Case> cases{
        {{{"credentialType", "diploma"}, {"credentialValue", "X"}}, "credentialType"},
        {{{"credentialType", "degree"}}, "credentialValue"},
        {{{"credentialType", "degree"}, {"credentialValue", 3}}, "credentialValue"},
        {{{"credentialType", "degree"}, {"credentialValue", "X"}, {"isPrimary", "yes"}}, "isPrimary"},
        {{{"credentialType", "degree"}, {"credentialValue", "X"}, {"graduationYear", "2012"}}, "graduationYear"},
        {{{"credentialType", "license"}, {"credentialValue", "X"}, {"issuingState", 7}}, "issuingState"},
    };
    for (const auto& c : cases) {
        Answer a = api().post(kProfileCredentials, c.body, dana_);
        EXPECT_EQ(a.status, 400) << c.body.dump();
        EXPECT_EQ(a.body.value("field", ""), c.field) << c.body.dump();
    }
    const std::string id = listOf(dana_)[0].value("id", "");
    EXPECT_EQ(patch(id, Json{{"credentialType", "nothing"}}, dana_).status, 400);
    EXPECT_EQ(api().send("PATCH", std::string(kProfileCredentials) + "/" + id, "[1]", dana_).status, 400);
    EXPECT_EQ(listOf(dana_).size(), 3u);
    EXPECT_EQ(listOf(dana_)[0]["credentialType"], "degree");
}

}  // namespace
}  // namespace quorvane::devserver::testing
