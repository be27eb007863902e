#include "tests/devserver/dev_server_fixture.h"

namespace quorvane::devserver::testing {
namespace {

class DevserverWaitlistTest : public DevServerTest {};

TEST_F(DevserverWaitlistTest, AnAddressOfAMemberIsTakenAndANewOneIsAvailable) {
    struct Case {
        std::string email;
        bool available;
    };
    const std::vector<Case> cases = {
        {kTestEmail, false},
        {"  DEMO@Quorvane.Test ", false},
        {memberEmail("grace-liu"), false},
        {"new.applicant@school.edu", true},
    };
    for (const auto& c : cases) {
        Answer answer = api().post("/public/waitlist?check_email=1", {{"email", c.email}});
        ASSERT_EQ(answer.status, 200) << c.email << " " << answer.body.dump();
        EXPECT_EQ(answer.body, Json({{"available", c.available}})) << c.email;
    }
}

TEST_F(DevserverWaitlistTest, TheQueryFormAnswersTheSame) {
    EXPECT_EQ(api().get("/public/waitlist?check_email=1&email=demo%40quorvane.test").body["available"], false);
    EXPECT_EQ(api().get("/public/waitlist?check_email=1&email=someone%40else.org").body["available"], true);
    EXPECT_EQ(api().get("/public/waitlist?check_email=1").status, 400);
    EXPECT_EQ(api().get("/public/waitlist/check-email?email=demo%40quorvane.test").body["available"], false);
    EXPECT_EQ(api().get("/public/waitlist/check-email?email=someone%40else.org").body["available"], true);
    EXPECT_EQ(api().get("/public/waitlist/check-email").status, 400);
}

TEST_F(DevserverWaitlistTest, BadInputGetsTheErrorAnswer) {
    const std::vector<std::string> bodies = {"", "not json", "[1]", R"({"email": 7})", R"({})", R"({"email": "  "})",
                                             R"({"email": "no-at-sign"})", R"({"email": "@x.org"})",
                                             R"({"email": "a@"})"};
    for (const auto& body : bodies) {
        Answer answer = api().send("POST", "/public/waitlist?check_email=1", body);
        EXPECT_EQ(answer.status, 400) << body;
        EXPECT_EQ(answer.body["error"], "invalid_request") << body;
    }
}

TEST_F(DevserverWaitlistTest, OnlyTheCheckIsAnswered) {
    Answer answer = api().post("/public/waitlist", {{"email", "new@school.edu"}});
    EXPECT_EQ(answer.status, 501);
    EXPECT_EQ(answer.body["error"], "not_implemented");
    EXPECT_EQ(api().send("DELETE", "/public/waitlist?check_email=1").status, 405);
}

}  // namespace
}  // namespace quorvane::devserver::testing
