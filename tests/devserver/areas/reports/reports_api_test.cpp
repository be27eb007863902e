#include "tests/devserver/dev_server_fixture.h"

#include "devserver/areas/jobs/job_board.h"
#include "devserver/areas/postable/demo_posts.h"

namespace quorvane::devserver::testing {
namespace {

class DevserverReportsTest : public DevServerTest {
protected:
    void SetUp() override {
        DevServerTest::SetUp();
        dana_ = api().signIn().access;
    }
    static Json report(const std::string& target, const char* reason = "spam", const char* type = "case") {
        return Json{{"targetType", type}, {"targetId", target}, {"reason", reason}};
    }
    std::string dana_;
};

TEST_F(DevserverReportsTest, AReportIsTakenOnceAndAdminsListIt) {
    const std::string crown = demoPostId(demoPost("crown-upper-molar"));
    Json first = report(crown, "phi_exposure");
    first["details"] = "  a name on the tray  ";
    Answer made = api().post("/reports", first, dana_);
    ASSERT_EQ(made.status, 201) << made.body.dump();
    EXPECT_EQ(made.body["existing"], false);
    ASSERT_TRUE(made.body["id"].is_string());
    Answer again = api().post("/reports", report(crown, "other"), dana_);
    EXPECT_EQ(again.status, 201);
    EXPECT_EQ(again.body["existing"], true);
    EXPECT_EQ(again.body["id"], made.body["id"]);

    EXPECT_EQ(api().get("/reports", dana_).status, 403);
    const std::string admin = api().signIn(memberEmail("alex-morgan"), kTestPassword).access;
    Answer listed = api().get("/reports", admin);
    ASSERT_EQ(listed.status, 200);
    ASSERT_EQ(listed.body["data"].size(), 1u);
    EXPECT_EQ(listed.body["data"][0]["details"], "a name on the tray");
    EXPECT_EQ(listed.body["data"][0]["reporterId"], demoId());
}

TEST_F(DevserverReportsTest, ASeededJobListingIsReportedOnce) {
    const std::string harbor = demoJobId("harbor-hygienist");
    Answer made = api().post("/reports", report(harbor, "spam", "job_listing"), dana_);
    ASSERT_EQ(made.status, 201) << made.body.dump();
    EXPECT_EQ(made.body["existing"], false);
    EXPECT_EQ(api().post("/reports", report(harbor, "other", "job_listing"), dana_).body["existing"], true);
    // A removed listing is its poster's and staff's only.
    const std::string sam = api().signIn(memberEmail("sam-okafor"), kTestPassword).access;
    EXPECT_EQ(api().post("/reports", report(demoJobId("reyes-assistant"), "spam", "job_listing"), sam).status, 404);
}

TEST_F(DevserverReportsTest, RefusalsNameWhatIsWrong) {
    const std::string crown = demoPostId(demoPost("crown-upper-molar"));
    const std::string club = demoPostId(demoPost("implant-lower-left"));
    struct Case {
        const char* what;
        Json body;
        int status;
    };
    for (const Case& c : {Case{"unknown type", report(crown, "spam", "comment"), 400},
                          Case{"unknown reason", report(crown, "boring"), 400},
                          Case{"unknown case", report("nope"), 404},
                          Case{"an unknown job listing", report("job-1", "spam", "job_listing"), 404},
                          Case{"no target", Json{{"targetType", "case"}, {"reason", "spam"}}, 400}}) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(api().post("/reports", c.body, dana_).status, c.status);
    }
    EXPECT_EQ(api().post("/reports", report(crown), std::nullopt).status, 401);
    // The implant club's case, reported by Sam, who is not in the club.
    const std::string sam = api().signIn(memberEmail("sam-okafor"), kTestPassword).access;
    EXPECT_EQ(api().post("/reports", report(club), sam).status, 404);
}

TEST_F(DevserverReportsTest, AFlurryOfReportsIsSlowedDown) {
    const char* cases[] = {"case-1", "case-2", "case-3", "case-4", "case-6", "case-7"};
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(api().post("/reports", report(demoPostId(demoPost(cases[i]))), dana_).status, 201) << i;
    }
    Answer slowed = api().post("/reports", report(demoPostId(demoPost(cases[5]))), dana_);
    EXPECT_EQ(slowed.status, 429);
    EXPECT_EQ(slowed.body["code"], "too_many_reports");
    EXPECT_FALSE(slowed.body.contains("error")) << "the sheet words it by its status";
    clock().advance(std::chrono::seconds(61));
    EXPECT_EQ(api().post("/reports", report(demoPostId(demoPost(cases[5]))), dana_).status, 201);
}

}  // namespace
}  // namespace quorvane::devserver::testing
