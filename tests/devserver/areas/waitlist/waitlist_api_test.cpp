#include "tests/devserver/dev_server_fixture.h"

#include <set>

#include "devserver/areas/waitlist/waitlist_api.h"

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

namespace quorvane::devserver::testing {
namespace {

std::string plainBase64(const std::string& bytes) {
    static const char* alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) |
                           (static_cast<unsigned char>(bytes[i + 1]) << 8) | static_cast<unsigned char>(bytes[i + 2]);
        for (int s = 18; s >= 0; s -= 6) out += alphabet[(v >> s) & 63];
    }
    if (i + 1 == bytes.size()) {
        const unsigned v = static_cast<unsigned char>(bytes[i]) << 16;
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += "==";
    } else if (i + 2 == bytes.size()) {
        const unsigned v = (static_cast<unsigned char>(bytes[i]) << 16) | (static_cast<unsigned char>(bytes[i + 1]) << 8);
        out += alphabet[(v >> 18) & 63];
        out += alphabet[(v >> 12) & 63];
        out += alphabet[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

const std::string kJpegBytes = std::string("\xFF\xD8\xFF\xE0", 4) + std::string(60, 'j');
const std::string kPngBytes = std::string("\x89PNG\r\n\x1a\n", 8) + std::string(60, 'p');

Json applicationBody(const std::string& email) {
    return {{"email", email},   {"firstName", "Rowan"}, {"lastName", "Applicant"}, {"phone", "555-0100"},
            {"profileType", "dentist"}, {"position", "General Dentist"}, {"npiNumber", ""},
            {"termsAccepted", true}, {"practiceName", "Rowan Dental"}};
}

class DevserverWaitlistReviewTest : public DevServerTest {
protected:
    std::string adminToken() { return api().signIn(memberEmail("alex-morgan"), kTestPassword).access; }
    Answer listAs(const std::string& token, const std::string& query) {
        return api().get("/api/admin/waitlist" + query, token);
    }
};

TEST_F(DevserverWaitlistReviewTest, EveryAdministratorsRouteRefusesMembersAndStrangers) {
    const std::string pending = WaitlistApi::seededApplicationId(0);
    struct Route {
        std::string method;
        std::string path;
        Json body;
    };
    const std::vector<Route> routes = {
        {"GET", "/api/admin/waitlist", nullptr},
        {"GET", "/api/admin/waitlist/" + pending, nullptr},
        {"GET", "/api/waitlist/" + pending + "/audit", nullptr},
        {"GET", "/api/waitlist/count", nullptr},
        {"POST", "/api/admin/waitlist/approve/" + pending, Json::object()},
        {"POST", "/api/admin/waitlist/reject/" + pending, {{"reason", "x"}, {"sendEmail", false}}},
    };
    const std::string member = api().signIn().access;
    for (const auto& r : routes) {
        const std::string body = r.body.is_null() ? "" : r.body.dump();
        EXPECT_EQ(api().send(r.method, r.path, body).status, 401) << r.path;
        EXPECT_EQ(api().send(r.method, r.path, body, member).status, 403) << r.path;
        EXPECT_EQ(api().send(r.method, r.path, body, std::string("not-a-token")).status, 401) << r.path;
    }
    // Nothing was decided by the refused calls.
    Answer one = api().get("/api/admin/waitlist/" + pending, adminToken());
    ASSERT_EQ(one.status, 200);
    EXPECT_EQ(one.body["data"]["status"], "pending");
}

TEST_F(DevserverWaitlistReviewTest, TheSeedHoldsEveryStatusAndTheCountsAgree) {
    const std::string admin = adminToken();
    const std::vector<std::pair<std::string, int>> counts = {
        {"", 30}, {"?status=pending", 16}, {"?status=approved", 6}, {"?status=rejected", 4},
        {"?status=expired", 2}, {"?status=withdrawn", 2}};
    for (const auto& [query, expected] : counts) {
        Answer count = api().get("/api/waitlist/count" + query, admin);
        ASSERT_EQ(count.status, 200) << query;
        EXPECT_EQ(count.body, Json({{"count", expected}})) << query;
    }
    Answer rejected = listAs(admin, "?status=rejected&limit=20&offset=0&sortBy=applied_at&sortOrder=desc");
    ASSERT_EQ(rejected.status, 200);
    int withReason = 0;
    for (const auto& a : rejected.body["data"]["applications"]) {
        if (a["rejectionReason"].is_string()) ++withReason;
        EXPECT_EQ(a["statusChangedBy"], demoMemberId("alex-morgan"));
    }
    EXPECT_EQ(withReason, 1);
}

TEST_F(DevserverWaitlistReviewTest, PagesFollowTheSortAndNeverOverlap) {
    const std::string admin = adminToken();
    Answer first = listAs(admin, "?limit=20&offset=0&sortBy=applied_at&sortOrder=desc");
    Answer second = listAs(admin, "?limit=20&offset=20&sortBy=applied_at&sortOrder=desc");
    ASSERT_EQ(first.status, 200);
    ASSERT_EQ(second.status, 200);
    EXPECT_EQ(first.body["data"]["applications"].size(), 20u);
    EXPECT_EQ(second.body["data"]["applications"].size(), 10u);
    EXPECT_EQ(first.body["data"]["total"], 30);
    EXPECT_EQ(first.body["data"]["applications"][0]["id"], WaitlistApi::seededApplicationId(0));
    std::set<std::string> seen;
    for (const auto* page : {&first, &second})
        for (const auto& a : page->body["data"]["applications"]) EXPECT_TRUE(seen.insert(a["id"]).second);
    Answer oldest = listAs(admin, "?limit=1&offset=0&sortBy=applied_at&sortOrder=asc");
    EXPECT_EQ(oldest.body["data"]["applications"][0]["id"], WaitlistApi::seededApplicationId(29));
    Answer byEmail = listAs(admin, "?limit=30&sortBy=email&sortOrder=asc");
    std::string last;
    for (const auto& a : byEmail.body["data"]["applications"]) {
        EXPECT_LE(last, a["email"].get<std::string>());
        last = a["email"];
    }
}

TEST_F(DevserverWaitlistReviewTest, ABadListQueryIsRefused) {
    const std::string admin = adminToken();
    for (const std::string query : {"?status=PENDING", "?limit=0", "?limit=101", "?limit=x", "?offset=-1",
                                    "?sortBy=name", "?sortOrder=up", "?page=2", "?status=pending&debug=1"}) {
        Answer answer = listAs(admin, query);
        EXPECT_EQ(answer.status, 400) << query;
        EXPECT_EQ(answer.body["error"], "invalid_request") << query;
    }
    EXPECT_EQ(api().get("/api/waitlist/count?status=nope", admin).status, 400);
    EXPECT_EQ(api().get("/api/admin/waitlist/unknown-id", admin).status, 404);
    EXPECT_EQ(api().get("/api/waitlist/unknown-id/audit", admin).status, 404);
    EXPECT_EQ(api().get("/api/admin/waitlist/%2E%2E", admin).status, 404);
}

TEST_F(DevserverWaitlistReviewTest, ApprovingDecidesOnceAndLeavesNoSecretInTheAnswer) {
    const std::string admin = adminToken();
    const std::string id = WaitlistApi::seededApplicationId(1);
    Answer approved = api().post("/api/admin/waitlist/approve/" + id, {{"adminNotes", "Checked the NPI."}}, admin);
    ASSERT_EQ(approved.status, 200) << approved.body.dump();
    EXPECT_EQ(approved.body["success"], true);
    EXPECT_EQ(approved.body["data"]["welcomeEmailSent"], true);
    EXPECT_EQ(approved.body["data"]["application"]["status"], "approved");
    EXPECT_EQ(approved.body["data"]["application"]["statusChangedBy"], demoMemberId("alex-morgan"));
    for (const char* secret : {"approvalToken", "approvalTokenExpiresAt", "tempPassword", "activationToken"}) {
        EXPECT_EQ(approved.body.dump().find(secret), std::string::npos) << secret;
        EXPECT_EQ(api().get("/api/admin/waitlist/" + id, admin).body.dump().find(secret), std::string::npos);
    }
    Answer again = api().post("/api/admin/waitlist/approve/" + id, Json::object(), admin);
    EXPECT_EQ(again.status, 409);
    EXPECT_EQ(api().post("/api/admin/waitlist/reject/" + id, {{"reason", "late"}}, admin).status, 409);
    Answer log = api().get("/api/waitlist/" + id + "/audit?limit=20", admin);
    ASSERT_EQ(log.status, 200);
    ASSERT_TRUE(log.body.is_array());
    ASSERT_FALSE(log.body.empty());
    EXPECT_EQ(log.body[0]["action"], "approve");
    EXPECT_EQ(log.body[0]["notes"], "Checked the NPI.");
    EXPECT_EQ(log.body[0]["performedBy"], demoMemberId("alex-morgan"));
    EXPECT_EQ(api().get("/api/waitlist/count?status=pending", admin).body["count"], 15);
}

TEST_F(DevserverWaitlistReviewTest, ApprovingWithoutABodyIsAccepted) {
    const std::string admin = adminToken();
    Answer approved = api().send("POST", "/api/admin/waitlist/approve/" + WaitlistApi::seededApplicationId(2), "", admin);
    EXPECT_EQ(approved.status, 200) << approved.body.dump();
}

TEST_F(DevserverWaitlistReviewTest, RejectingKeepsTheReasonAndTheEmailChoice) {
    const std::string admin = adminToken();
    const std::string id = WaitlistApi::seededApplicationId(3);
    Answer rejected =
        api().post("/api/admin/waitlist/reject/" + id, {{"reason", "No licence found."}, {"sendEmail", false}}, admin);
    ASSERT_EQ(rejected.status, 200) << rejected.body.dump();
    EXPECT_EQ(rejected.body["data"]["application"]["rejectionReason"], "No licence found.");
    EXPECT_EQ(rejected.body["data"]["emailSent"], false);
    Answer log = api().get("/api/waitlist/" + id + "/audit", admin);
    EXPECT_EQ(log.body[0]["action"], "reject");
    EXPECT_EQ(log.body[0]["newData"]["sendEmail"], false);
}

TEST_F(DevserverWaitlistReviewTest, DecisionsWithFieldsOfTheWrongTypeAreRefused) {
    const std::string admin = adminToken();
    const std::string id = WaitlistApi::seededApplicationId(4);
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"/api/admin/waitlist/reject/" + id, R"({"reason": 7})"},
        {"/api/admin/waitlist/reject/" + id, R"({"sendEmail": "no"})"},
        {"/api/admin/waitlist/reject/" + id, "not json"},
        {"/api/admin/waitlist/approve/" + id, R"({"adminNotes": ["a"]})"},
        {"/api/admin/waitlist/approve/" + id, "[1]"},
    };
    for (const auto& [path, body] : cases) EXPECT_EQ(api().send("POST", path, body, admin).status, 400) << body;
    EXPECT_EQ(api().get("/api/admin/waitlist/" + id, admin).body["data"]["status"], "pending");
}

TEST_F(DevserverWaitlistReviewTest, TheSeedsAuditLogsHoldEveryAction) {
    const std::string admin = adminToken();
    std::set<std::string> actions;
    for (int i = 0; i < WaitlistApi::kSeededApplications; ++i) {
        Answer log = api().get("/api/waitlist/" + WaitlistApi::seededApplicationId(i) + "/audit?limit=100", admin);
        ASSERT_EQ(log.status, 200);
        for (const auto& e : log.body) actions.insert(e["action"].get<std::string>());
    }
    EXPECT_EQ(actions, (std::set<std::string>{"approve", "create", "delete", "reject", "update", "view"}));
}

class DevserverWaitlistApplyTest : public DevServerTest {};

TEST_F(DevserverWaitlistApplyTest, AnApplicationJoinsTheListWithItsCreateEntry) {
    Answer applied = api().post("/public/waitlist-apply", applicationBody("rowan@clinic.test"));
    ASSERT_EQ(applied.status, 200) << applied.body.dump();
    EXPECT_EQ(applied.body["success"], true);
    const std::string id = applied.body["applicationId"];
    const std::string admin = api().signIn(memberEmail("alex-morgan"), kTestPassword).access;
    Answer one = api().get("/api/admin/waitlist/" + id, admin);
    ASSERT_EQ(one.status, 200);
    EXPECT_EQ(one.body["data"]["status"], "pending");
    EXPECT_EQ(one.body["data"]["applicationData"]["practiceName"], "Rowan Dental");
    EXPECT_EQ(api().get("/api/waitlist/" + id + "/audit", admin).body[0]["action"], "create");
    EXPECT_EQ(api().get("/api/waitlist/count?status=pending", admin).body["count"], 17);
}

TEST_F(DevserverWaitlistApplyTest, RefusalsAnswerTheirStatusAndCode) {
    ASSERT_EQ(api().post("/public/waitlist-apply", applicationBody("first@clinic.test")).status, 200);
    // The demo member's NPI.
    const std::string member = api().signIn().access;
    ASSERT_EQ(api().patch("/users/profile/" + demoId(), {{"npi", "1234567893"}}, member).status, 200);
    Json withNpi = applicationBody("npi@clinic.test");
    withNpi["npiNumber"] = "1234567893";
    Json noTerms = applicationBody("terms@clinic.test");
    noTerms["termsAccepted"] = false;
    Json wrongType = applicationBody("type@clinic.test");
    wrongType["firstName"] = 12;
    Json badPhoto = applicationBody("photo@clinic.test");
    badPhoto["profilePhotoId"] = "never-uploaded";
    struct Case {
        Json body;
        int status;
        Json code;
    };
    const std::vector<Case> cases = {
        {withNpi, 409, "npi_on_account"},
        {applicationBody(kTestEmail), 409, "already_registered"},
        {applicationBody("FIRST@clinic.test"), 409, "already_applied"},
        {noTerms, 400, nullptr},
        {wrongType, 400, nullptr},
        {badPhoto, 400, nullptr},
        {applicationBody("not-an-address"), 400, nullptr},
    };
    for (const auto& c : cases) {
        Answer answer = api().post("/public/waitlist-apply", c.body);
        EXPECT_EQ(answer.status, c.status) << c.body.dump() << answer.body.dump();
        if (c.code.is_string()) EXPECT_EQ(answer.body["code"], c.code) << c.body.dump();
        EXPECT_TRUE(answer.body["error"].is_string()) << c.body.dump();
    }
}

TEST_F(DevserverWaitlistApplyTest, AnAddressIsRefusedAfterAFewApplications) {
    for (int i = 0; i < WaitlistApi::kMaxApplyAttempts; ++i)
        EXPECT_NE(api().post("/public/waitlist-apply", applicationBody("again@clinic.test")).status, 429) << i;
    Answer refused = api().post("/public/waitlist-apply", applicationBody(" Again@Clinic.test "));
    EXPECT_EQ(refused.status, 429);
    EXPECT_EQ(api().post("/public/waitlist-apply", applicationBody("other@clinic.test")).status, 200);
}

TEST_F(DevserverWaitlistApplyTest, APhotoIsSniffedAndGetsTheServersId) {
    struct Case {
        std::string bytes;
        Json contentType;
        int status;
    };
    const std::vector<Case> cases = {
        {kJpegBytes, "image/jpeg", 201},
        {kPngBytes, "image/png", 201},
        {kPngBytes, nullptr, 201},
        {kPngBytes, "image/jpeg", 400},
        {"<html>not a photo</html>", "image/jpeg", 400},
        {"", "image/jpeg", 400},
    };
    for (const auto& c : cases) {
        Json body = {{"id", "11111111-1111-4111-8111-111111111111"}, {"name", "photo_1.jpg"},
                     {"contentType", c.contentType}, {"parentId", "22222222-2222-4222-8222-222222222222"},
                     {"body", plainBase64(c.bytes)}};
        Answer answer = api().post("/public/waitlist-photo", body);
        EXPECT_EQ(answer.status, c.status) << c.bytes.substr(0, 8) << answer.body.dump();
        if (c.status == 201) {
            EXPECT_EQ(answer.body["success"], true);
            EXPECT_NE(answer.body["id"], "11111111-1111-4111-8111-111111111111");
        }
    }
    EXPECT_EQ(api().send("POST", "/public/waitlist-photo", R"({"body": "not base64!"})").status, 400);
    EXPECT_EQ(api().send("POST", "/public/waitlist-photo", R"({"body": 7})").status, 400);
}

TEST_F(DevserverWaitlistApplyTest, AnUploadedPhotoCanBeNamedByTheApplication) {
    Answer photo = api().post("/public/waitlist-photo", {{"contentType", "image/jpeg"}, {"body", plainBase64(kJpegBytes)}});
    ASSERT_EQ(photo.status, 201);
    Json body = applicationBody("with.photo@clinic.test");
    body["profilePhotoId"] = photo.body["id"];
    EXPECT_EQ(api().post("/public/waitlist-apply", body).status, 200);
}

TEST_F(DevserverWaitlistApplyTest, APhotoAboveTheCapIsRefusedWith413) {
    const std::string big = kJpegBytes + std::string(WaitlistApi::kMaxPhotoBytes, 'x');
    Answer answer = api().post("/public/waitlist-photo", {{"contentType", "image/jpeg"}, {"body", plainBase64(big)}});
    EXPECT_EQ(answer.status, 413);
    const std::string atCap = kJpegBytes + std::string(WaitlistApi::kMaxPhotoBytes - kJpegBytes.size(), 'x');
    EXPECT_EQ(api().post("/public/waitlist-photo", {{"contentType", "image/jpeg"}, {"body", plainBase64(atCap)}}).status,
              201);
}

}  // namespace
}  // namespace quorvane::devserver::testing
