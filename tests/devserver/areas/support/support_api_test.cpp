// The support and analytics areas over real HTTP: submissions with their
// triage, signing and the one-time storage PUT, the 503 switch and who may
// read the statistics.
#include "devserver/areas/support/support_api.h"
#include "tests/devserver/dev_server_fixture.h"

namespace quorvane::devserver::testing {
namespace {

class SupportApiTest : public DevServerTest {
protected:
    Json bugBody(const std::string& severity = "annoying") {
        return Json{{"whatHappened", "The feed froze"}, {"whatTrying", ""}, {"severity", severity}};
    }
    // PUTs `bytes` to the signed address with the signed headers.
    httplib::Result put(const Json& signedUpload, const std::string& bytes, bool withHeaders = true) {
        const std::string url = signedUpload["uploadUrl"].get<std::string>();
        const std::string base = "http://127.0.0.1:" + std::to_string(server_->storagePort());
        EXPECT_EQ(url.rfind(base, 0), 0u) << url;
        httplib::Client storage("127.0.0.1", server_->storagePort());
        httplib::Headers headers;
        std::string type = "application/octet-stream";
        if (withHeaders) {
            for (auto it = signedUpload["headers"].begin(); it != signedUpload["headers"].end(); ++it) {
                if (it.key() == "Content-Type") type = it.value().get<std::string>();
                else headers.emplace(it.key(), it.value().get<std::string>());
            }
        }
        return storage.Put(url.substr(base.size()).c_str(), headers, bytes, type.c_str());
    }
};

TEST_F(SupportApiTest, ABugReportOpensAnIssueWithATriageAndIsKept) {
    Tokens demo = api().signIn();
    Answer first = api().post("/support/bug", bugBody(), demo.access);
    ASSERT_EQ(first.status, 200) << first.body.dump();
    EXPECT_EQ(first.body["issueIdentifier"], "BUG-101");
    EXPECT_EQ(first.body["issueNumber"], 101);
    EXPECT_TRUE(first.body["issueUrl"].is_string());
    EXPECT_EQ(first.body["triage"]["escalated"], false);
    EXPECT_EQ(first.body["triage"]["queuePosition"], 1);

    // Without a bearer (a displaced session) it is still taken.
    Answer critical = api().post("/support/bug", bugBody("critical"));
    ASSERT_EQ(critical.status, 200);
    EXPECT_EQ(critical.body["triage"]["escalated"], true);
    EXPECT_EQ(critical.body["triage"]["responseTargetBusinessDays"], 1);
    EXPECT_EQ(critical.body["triage"]["queuePosition"], 2);

    Answer feature = api().post("/support/feature", {{"goal", "Find cases by diagnosis"},
                                                     {"featureType", "enhancement"},
                                                     {"priority", "medium"},
                                                     {"importance", "daily_use"}});
    ASSERT_EQ(feature.status, 200);
    EXPECT_EQ(feature.body["issueIdentifier"], "FR-103");

    EXPECT_EQ(api().post("/support/bug", {{"whatHappened", "x"}, {"severity", "meh"}}).status, 400);
    EXPECT_EQ(api().post("/support/feature", {{"goal", "x"}}).status, 400);

    // Only administrators read what was kept.
    EXPECT_EQ(api().get("/support/submissions", demo.access).status, 403);
    Tokens admin = api().signIn(memberEmail("alex-morgan"), kTestPassword);
    Answer kept = api().get("/support/submissions", admin.access);
    ASSERT_EQ(kept.status, 200);
    ASSERT_EQ(kept.body["data"].size(), 3u);
    EXPECT_EQ(kept.body["data"][0]["kind"], "bug");
    EXPECT_EQ(kept.body["data"][0]["memberId"], demoId());
    EXPECT_EQ(kept.body["data"][1]["memberId"], "");
    EXPECT_EQ(kept.body["data"][2]["kind"], "feature");
}

TEST_F(SupportApiTest, AnAttachmentIsSignedOnceAndStorageChecksTheSignedHeadersAndLength) {
    Tokens demo = api().signIn();
    EXPECT_EQ(api().post("/support/bug/attachments/sign",
                         {{"filename", "attachment_1.png"}, {"contentType", "image/png"}, {"sizeBytes", 4}})
                  .status,
              401);
    struct Refusal {
        Json body;
        std::string error;
    };
    for (const Refusal& r : std::vector<Refusal>{
             {{{"filename", "attachment_1.gif"}, {"contentType", "image/gif"}, {"sizeBytes", 4}}, "unsupported_type"},
             {{{"filename", "attachment_1.png"}, {"contentType", "image/png"}, {"sizeBytes", 104857601}}, "too_large"},
             {{{"filename", "attachment_1.png"}, {"contentType", "image/png"}, {"sizeBytes", 0}}, "too_large"},
             {{{"filename", "attachment_1.png"}, {"contentType", "image/png"}}, "invalid_request"}}) {
        Answer refused = api().post("/support/bug/attachments/sign", r.body, demo.access);
        EXPECT_EQ(refused.status, 400) << r.body.dump();
        EXPECT_EQ(refused.body["error"], r.error) << r.body.dump();
    }

    Answer signedUpload = api().post("/support/bug/attachments/sign",
                                     {{"filename", "attachment_1.png"}, {"contentType", "image/png"}, {"sizeBytes", 4}},
                                     demo.access);
    ASSERT_EQ(signedUpload.status, 200) << signedUpload.body.dump();
    EXPECT_EQ(signedUpload.body["headers"]["Content-Type"], "image/png");
    const std::string objectPath = signedUpload.body["objectPath"];

    // Reporting it before its bytes are in is refused.
    Json withAttachment = bugBody();
    withAttachment["attachments"] = Json::array(
        {Json{{"objectPath", objectPath}, {"filename", "attachment_1.png"}, {"contentType", "image/png"}}});
    EXPECT_EQ(api().post("/support/bug", withAttachment, demo.access).body["error"], "unknown_attachment");

    auto unsignedHeaders = put(signedUpload.body, "abcd", false);
    ASSERT_TRUE(unsignedHeaders);
    EXPECT_EQ(unsignedHeaders->status, 403);
    auto wrongLength = put(signedUpload.body, "abcde");
    ASSERT_TRUE(wrongLength);
    EXPECT_EQ(wrongLength->status, 403);
    EXPECT_NE(wrongLength->body.find("size_mismatch"), std::string::npos);
    auto stored = put(signedUpload.body, "abcd");
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->status, 200) << stored->body;
    auto again = put(signedUpload.body, "abcd");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 403);

    EXPECT_EQ(api().post("/support/bug", withAttachment, demo.access).status, 200);
}

TEST_F(SupportApiTest, ASignedAddressRunsOut) {
    Tokens demo = api().signIn();
    Answer signedUpload = api().post("/support/bug/attachments/sign",
                                     {{"filename", "attachment_1.mp4"}, {"contentType", "video/mp4"}, {"sizeBytes", 2}},
                                     demo.access);
    ASSERT_EQ(signedUpload.status, 200);
    clock().advance(std::chrono::seconds(SupportApi::kUploadLifetime + 1));
    auto late = put(signedUpload.body, "ab");
    ASSERT_TRUE(late);
    EXPECT_EQ(late->status, 403);
}

TEST_F(SupportApiTest, TheUnavailableSettingAnswers503OnEverySupportRoute) {
    ::setenv("QUORVANE_DEVSERVER_SUPPORT_UNAVAILABLE", "1", 1);
    startServer(testOptions(clock()));
    ::unsetenv("QUORVANE_DEVSERVER_SUPPORT_UNAVAILABLE");
    Tokens demo = api().signIn();
    EXPECT_EQ(api().post("/support/bug", bugBody(), demo.access).status, 503);
    EXPECT_EQ(api().post("/support/feature", {{"goal", "A goal of mine"}}, demo.access).status, 503);
    Answer sign = api().post("/support/bug/attachments/sign",
                             {{"filename", "attachment_1.png"}, {"contentType", "image/png"}, {"sizeBytes", 4}},
                             demo.access);
    EXPECT_EQ(sign.status, 503);
    EXPECT_EQ(sign.body["error"], "support_unavailable");
}

TEST_F(SupportApiTest, PlatformStatisticsAreForAdministratorsAndCountTheStore) {
    Tokens demo = api().signIn();
    EXPECT_EQ(api().get("/analytics/platform_stats", demo.access).status, 403);

    Tokens admin = api().signIn(memberEmail("alex-morgan"), kTestPassword);
    Answer stats = api().get("/analytics/platform_stats", admin.access);
    ASSERT_EQ(stats.status, 200);
    EXPECT_GT(stats.body["totalUsers"].get<int>(), 20);
    EXPECT_EQ(stats.body["activeUsers"], stats.body["totalUsers"]);
    // The seeded spaces and cases (the study club's feed and the case
    // photos' and the case page's demo cases, the students' eleven
    // education cases, the school dashboards' three graded crowns and Jade
    // Kim's 45 in the UCSF course among them).
    EXPECT_EQ(stats.body["totalSpaces"], 30);
    EXPECT_EQ(stats.body["totalCases"], 103);
    EXPECT_GE(stats.body["totalArticles"].get<int>(), 7);
    EXPECT_GT(stats.body["totalComments"].get<int>(), 0);
    EXPECT_GT(stats.body["totalMessages"].get<int>(), 120);
    EXPECT_FALSE(stats.body.contains("userGrowthPercentage"));
}

}  // namespace
}  // namespace quorvane::devserver::testing
