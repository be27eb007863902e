#include "tests/devserver/dev_server_fixture.h"

#include <set>

namespace quorvane::devserver::testing {
namespace {

using namespace std::chrono_literals;

class DevserverUsersTest : public DevServerTest {
protected:
    void SetUp() override {
        DevServerTest::SetUp();
        token_ = api().signIn().access;
    }
    std::string token_;
};

TEST_F(DevserverUsersTest, TheOwnRecordCarriesTheKeysTheClientReads) {
    Answer answer = api().get("/users/profile/" + demoId(), token_);
    ASSERT_EQ(answer.status, 200);
    const Json& member = answer.body;
    EXPECT_EQ(member["id"], demoId());
    EXPECT_EQ(member["email"], kTestEmail);
    EXPECT_EQ(member["firstName"], "Dana");
    EXPECT_EQ(member["lastName"], "Reyes");
    EXPECT_EQ(member["role"], "dentist");
    EXPECT_EQ(member["position"], "generalDentist");
    EXPECT_EQ(member["resetPass"], false);
    EXPECT_EQ(member["professionalRoles"], Json::array({"general_dentist"}));
    EXPECT_TRUE(member["createdAt"].is_string());
    for (const auto& [key, value] : member.items()) {
        EXPECT_EQ(key.find("password"), std::string::npos) << key;
        EXPECT_EQ(key.find("Hash"), std::string::npos) << key;
    }
}

TEST_F(DevserverUsersTest, EachKindOfMemberIsSeeded) {
    struct Kind {
        const char* name;
        const char* key;
        Json expected;
    };
    const Kind kinds[] = {
        {"dentist", "marcus-chen", {{"role", "dentist"}, {"position", "endodontist"}}},
        {"student", "sam-okafor", {{"role", "student"}, {"position", "dentalStudent"}}},
        {"faculty", "helen-brooks", {{"isFacultyMember", true}}},
        {"practice", "grace-liu", {{"isPracticeOwner", true}, {"practiceName", "Harbor Family Dental"}}},
        {"administrator", "alex-morgan", {{"role", "admin"}}},
    };
    for (const auto& kind : kinds) {
        SCOPED_TRACE(kind.name);
        Answer answer = api().get("/users/profile/" + demoMemberId(kind.key), token_);
        ASSERT_EQ(answer.status, 200);
        for (const auto& [key, value] : kind.expected.items()) EXPECT_EQ(answer.body[key], value) << key;
    }
}

TEST_F(DevserverUsersTest, SingleMemberRoutesAnswerTheSameRecord) {
    const std::string id = demoMemberId("priya-natarajan");
    Answer profile = api().get("/users/profile/" + id, token_);
    ASSERT_EQ(profile.status, 200);
    EXPECT_EQ(api().get("/users/authenticated/" + id, token_).body, profile.body);
    EXPECT_EQ(api().get("/users/" + id, token_).body, profile.body);
}

TEST_F(DevserverUsersTest, AnUnknownMemberIsNotFound) {
    for (const char* path : {"/users/profile/nobody", "/users/authenticated/nobody", "/users/nobody",
                             "/sso/client/users_metadata/nobody"}) {
        SCOPED_TRACE(path);
        Answer answer = api().get(path, token_);
        // Reading another member's metadata is refused before the lookup.
        if (std::string(path).find("metadata") != std::string::npos) {
            EXPECT_EQ(answer.status, 403);
        } else {
            EXPECT_EQ(answer.status, 404);
            EXPECT_EQ(answer.body["error"], "not_found");
        }
    }
}

TEST_F(DevserverUsersTest, EveryUserRouteNeedsASignedInMember) {
    const std::string id = demoId();
    struct Route {
        const char* method;
        std::string path;
        std::string body;
    };
    const Route routes[] = {
        {"GET", "/users/profile/" + id, ""},
        {"GET", "/users/authenticated/" + id, ""},
        {"GET", "/users/" + id, ""},
        {"GET", "/users", ""},
        {"PATCH", "/users/profile/" + id, R"({"city":"Salem"})"},
        {"POST", "/users/batch/summary", R"({"userIds":[]})"},
        {"POST", "/sso/client/application_users/batch/complete", R"({"userIds":[]})"},
        {"GET", "/sso/client/users_metadata/" + id, ""},
    };
    for (const auto& route : routes) {
        SCOPED_TRACE(route.path);
        Answer answer = api().send(route.method, route.path, route.body);
        EXPECT_EQ(answer.status, 401);
    }
    EXPECT_EQ(api().get("/users/profile/" + id, token_).body["city"], "Portland");
}

TEST_F(DevserverUsersTest, TheMemberChangesTheirOwnProfile) {
    Answer answer = api().patch("/users/profile/" + demoId(),
                                {{"firstName", "Dani"},
                                 {"phone", nullptr},
                                 {"graduation_year", 2012},
                                 {"practiceOwner", true},
                                 {"goals", {"mentorship"}}},
                                token_);
    ASSERT_EQ(answer.status, 200) << answer.body.dump();
    EXPECT_EQ(answer.body["firstName"], "Dani");
    EXPECT_FALSE(answer.body.contains("phone"));
    EXPECT_EQ(answer.body["graduationYear"], 2012);
    EXPECT_EQ(answer.body["isPracticeOwner"], true);
    EXPECT_EQ(answer.body["goals"], Json::array({"mentorship"}));
    EXPECT_EQ(api().get("/users/profile/" + demoId(), token_).body, answer.body);
}

// The profile form's encoding: flags as "true"/"false", years as decimal
// text, the shown specialty (null clears it) and the further ones.
TEST_F(DevserverUsersTest, TheProfileFormsEncodingIsStoredAsItsTypes) {
    Answer answer = api().patch("/users/profile/" + demoId(),
                                {{"isPracticeOwner", "true"},
                                 {"isResearcher", "false"},
                                 {"graduationYear", "2012"},
                                 {"residencyGraduationYear", nullptr},
                                 {"displaySpecialty", "periodontist"},
                                 {"secondarySpecialties", {"orthodontist", "endodontist"}}},
                                token_);
    ASSERT_EQ(answer.status, 200) << answer.body.dump();
    EXPECT_EQ(answer.body["isPracticeOwner"], true);
    EXPECT_EQ(answer.body["isResearcher"], false);
    EXPECT_EQ(answer.body["graduationYear"], 2012);
    EXPECT_FALSE(answer.body.contains("residencyGraduationYear"));
    EXPECT_EQ(answer.body["displaySpecialty"], "periodontist");
    EXPECT_EQ(answer.body["displaySpecialtySource"], "self");
    EXPECT_EQ(answer.body["secondarySpecialties"], Json::array({"orthodontist", "endodontist"}));
    Answer cleared = api().patch("/users/profile/" + demoId(), {{"displaySpecialty", nullptr}}, token_);
    ASSERT_EQ(cleared.status, 200);
    EXPECT_FALSE(cleared.body.contains("displaySpecialty"));
    EXPECT_FALSE(cleared.body.contains("displaySpecialtySource"));
}

TEST_F(DevserverUsersTest, FinishingAboutYouStampsTheTime) {
    clock().advance(90s);
    Answer answer = api().patch("/users/profile/" + demoId(), {{"aboutYouComplete", true}}, token_);
    ASSERT_EQ(answer.status, 200);
    EXPECT_EQ(answer.body["aboutYouCompletedAt"], "2023-11-14T22:14:50Z");
}

TEST_F(DevserverUsersTest, BadProfileChangesAreRefusedWhole) {
    struct Case {
        const char* name;
        std::string body;
    };
    const Case cases[] = {
        {"the role", Json{{"city", "Salem"}, {"role", "admin"}}.dump()},
        {"the id", Json{{"id", "other"}}.dump()},
        {"the e-mail", Json{{"email", "me@quorvane.test"}}.dump()},
        {"internal flag", Json{{"isInternal", true}}.dump()},
        {"unknown field", Json{{"favouriteColour", "teal"}}.dump()},
        {"year as words", Json{{"city", "Salem"}, {"graduationYear", "twenty twelve"}}.dump()},
        {"name as number", Json{{"firstName", 5}}.dump()},
        {"flag as other text", Json{{"isPracticeOwner", "yes"}}.dump()},
        {"list of numbers", Json{{"goals", {1, 2}}}.dump()},
        {"about you as text", Json{{"aboutYouComplete", "yes"}}.dump()},
        {"malformed JSON", "{\"city\":"},
        {"a list", "[]"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Answer answer = api().send("PATCH", "/users/profile/" + demoId(), c.body, token_);
        EXPECT_EQ(answer.status, 400);
        EXPECT_EQ(answer.body["error"], "invalid_request");
    }
    Json member = api().get("/users/profile/" + demoId(), token_).body;
    EXPECT_EQ(member["city"], "Portland");
    EXPECT_EQ(member["role"], "dentist");
}

TEST_F(DevserverUsersTest, OnlyTheMemberOrAnAdministratorChangesAProfile) {
    const std::string grace = demoMemberId("grace-liu");
    Answer refused = api().patch("/users/profile/" + grace, {{"city", "Nowhere"}}, token_);
    EXPECT_EQ(refused.status, 403);
    EXPECT_EQ(refused.body["error"], "forbidden");
    EXPECT_EQ(api().get("/users/profile/" + grace, token_).body["city"], "Portland");

    std::string admin = api().signIn("alex.morgan@quorvane.test", kTestPassword).access;
    Answer changed = api().patch("/users/profile/" + grace, {{"city", "Bangor"}}, admin);
    EXPECT_EQ(changed.status, 200);
    EXPECT_EQ(changed.body["city"], "Bangor");
}

TEST_F(DevserverUsersTest, TheMetadataIsTextAndOnlyForTheMemberOrAnAdministrator) {
    std::string grace = api().signIn("grace.liu@quorvane.test", kTestPassword).access;
    const std::string graceId = demoMemberId("grace-liu");
    Answer own = api().get("/sso/client/users_metadata/" + graceId, grace);
    ASSERT_EQ(own.status, 200);
    EXPECT_EQ(own.body["isPracticeOwner"], "true");
    EXPECT_EQ(own.body["practiceName"], "Harbor Family Dental");
    EXPECT_EQ(own.body["position"], "generalDentist");
    EXPECT_EQ(own.body["yearsInPractice"], "15");
    for (const auto& [key, value] : own.body.items()) EXPECT_TRUE(value.is_string()) << key;

    EXPECT_EQ(api().get("/sso/client/users_metadata/" + graceId, token_).status, 403);
    std::string admin = api().signIn("alex.morgan@quorvane.test", kTestPassword).access;
    EXPECT_EQ(api().get("/sso/client/users_metadata/" + graceId, admin).status, 200);
}

TEST_F(DevserverUsersTest, BatchesAnswerKnownMembersOnceInRequestOrder) {
    const std::string sam = demoMemberId("sam-okafor");
    const std::string helen = demoMemberId("helen-brooks");
    const Json request = {{"userIds", {helen, "nobody", sam, helen}}};

    Answer complete = api().post("/sso/client/application_users/batch/complete", request, token_);
    ASSERT_EQ(complete.status, 200);
    ASSERT_EQ(complete.body.size(), 2u);
    EXPECT_EQ(complete.body[0]["id"], helen);
    EXPECT_EQ(complete.body[1]["id"], sam);
    EXPECT_EQ(complete.body[1], api().get("/users/profile/" + sam, token_).body);

    Answer summary = api().post("/users/batch/summary", request, token_);
    ASSERT_EQ(summary.status, 200);
    ASSERT_EQ(summary.body.size(), 2u);
    EXPECT_EQ(summary.body[0]["id"], helen);
    EXPECT_EQ(summary.body[0]["lastName"], "Brooks");
    EXPECT_FALSE(summary.body[0].contains("email"));
    EXPECT_FALSE(summary.body[0].contains("phone"));
}

TEST_F(DevserverUsersTest, BadBatchesGetErrors) {
    const std::string tooMany = Json{{"userIds", Json(std::vector<std::string>(1001, "x"))}}.dump();
    for (const std::string& body : {std::string(R"({"userIds":"x"})"), std::string(R"({"ids":[]})"),
                                    std::string(R"({"userIds":[1]})"), std::string("not json"), tooMany}) {
        SCOPED_TRACE(body.substr(0, 40));
        for (const char* path : {"/users/batch/summary", "/sso/client/application_users/batch/complete"}) {
            Answer answer = api().send("POST", path, body, token_);
            EXPECT_EQ(answer.status, 400);
            EXPECT_EQ(answer.body["error"], "invalid_request");
        }
    }
    Answer empty = api().post("/users/batch/summary", {{"userIds", Json::array()}}, token_);
    EXPECT_EQ(empty.status, 200);
    EXPECT_EQ(empty.body, Json::array());
}

TEST_F(DevserverUsersTest, TheMemberListPagesAndLeavesOutInternalAccounts) {
    Answer all = api().get("/users?limit=500&offset=0&include=profile", token_);
    ASSERT_EQ(all.status, 200);
    ASSERT_TRUE(all.body.is_array());
    std::set<std::string> ids;
    for (const auto& member : all.body) {
        ids.insert(member["id"].get<std::string>());
        EXPECT_NE(member["isInternal"], true);
    }
    EXPECT_EQ(ids.size(), all.body.size());
    EXPECT_TRUE(ids.count(demoId()));
    EXPECT_FALSE(ids.count(demoMemberId("ops-team")));

    const std::string admin = api().signIn("alex.morgan@quorvane.test", kTestPassword).access;
    Answer withInternal = api().get("/users?limit=500&offset=0&include=profile&includeInternalAccounts=true", admin);
    ASSERT_EQ(withInternal.status, 200);
    EXPECT_EQ(withInternal.body.size(), all.body.size() + 1);

    Answer first = api().get("/users?limit=4&offset=0", token_);
    Answer second = api().get("/users?limit=4&offset=4", token_);
    ASSERT_EQ(first.body.size(), 4u);
    EXPECT_EQ(first.body[0], all.body[0]);
    EXPECT_EQ(second.body[0], all.body[4]);
    Answer past = api().get("/users?limit=4&offset=" + std::to_string(all.body.size()), token_);
    EXPECT_EQ(past.body, Json::array());

    for (const char* query : {"limit=0", "limit=-1", "limit=ten", "offset=-4", "offset=1.5"}) {
        SCOPED_TRACE(query);
        Answer answer = api().get(std::string("/users?") + query, token_);
        EXPECT_EQ(answer.status, 400);
        EXPECT_EQ(answer.body["error"], "invalid_request");
    }
}

TEST_F(DevserverUsersTest, OnlyAdministratorsListTheInternalAccounts) {
    const std::string path = "/users?limit=500&offset=0&include=profile&includeInternalAccounts=true";
    Answer member = api().get(path, token_);
    EXPECT_EQ(member.status, 403);
    EXPECT_EQ(member.body["error"], "forbidden");
    const std::string grace = api().signIn("grace.liu@quorvane.test", kTestPassword).access;
    EXPECT_EQ(api().get(path, grace).status, 403);
    EXPECT_EQ(api().get("/users?limit=500&offset=0&includeInternalAccounts=false", token_).status, 200);
    const std::string admin = api().signIn("alex.morgan@quorvane.test", kTestPassword).access;
    Answer listed = api().get(path, admin);
    ASSERT_EQ(listed.status, 200);
    bool internalSeen = false;
    for (const auto& record : listed.body) internalSeen = internalSeen || record["id"] == demoMemberId("ops-team");
    EXPECT_TRUE(internalSeen);
}

}  // namespace
}  // namespace quorvane::devserver::testing
