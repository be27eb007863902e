// The demo member's case of the case photos' page: three photos in order,
// the cover second; the first stays pending, the second's enhanced URL
// answers 404, the third has no enhancement. Readable as any public case,
// never without a token, and only its owner changes its cover.
#include "tests/devserver/dev_server_fixture.h"

#include "devserver/areas/postable/demo_posts.h"
#include "devserver/areas/postable/posts_api.h"

namespace quorvane::devserver::testing {
namespace {

class CasePhotosSeedTest : public DevServerTest {
protected:
    void SetUp() override {
        startServer(testOptions(clock_));
        storage_ = std::make_unique<httplib::Client>("127.0.0.1", server_->storagePort());
        dana_ = api().signIn().access;
        marcus_ = api().signIn(memberEmail("marcus-chen"), kTestPassword).access;
    }
    void TearDown() override {
        storage_.reset();
        DevServerTest::TearDown();
    }
    int readStatus(const std::string& url) {
        auto got = storage_->Get(url.substr(url.find("/storage/")).c_str());
        return got ? got->status : 0;
    }
    const std::string caseId_ = demoCaseId("case-photos-demo");
    std::unique_ptr<httplib::Client> storage_;
    std::string dana_;
    std::string marcus_;
};

TEST_F(CasePhotosSeedTest, ThreePhotosPendingMissingAndPlainWithTheCoverSecond) {
    const DemoPost& plan = demoPost("case-photos-demo");
    EXPECT_EQ(plan.owner, "dana-reyes");
    EXPECT_EQ(api().get("/postables/" + caseId_, dana_).body.value("ownerId", ""), demoId());
    Answer photos = api().get("/photos/parent/" + caseId_, dana_);
    ASSERT_EQ(photos.status, 200);
    Json list = photos.body.is_object() && photos.body.contains("data") ? photos.body["data"] : photos.body;
    ASSERT_EQ(list.size(), 3u);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(list[i].value("displayOrder", -1), i);
    EXPECT_FALSE(list[0].value("isPrimary", true));
    EXPECT_TRUE(list[1].value("isPrimary", false));
    EXPECT_FALSE(list[2].value("isPrimary", true));

    EXPECT_EQ(list[0].value("enhanceStatus", ""), "pending");
    EXPECT_FALSE(list[0].contains("enhancedUrl"));
    // Made at start: the app counts it as still being enhanced.
    EXPECT_EQ(list[0].value("createdAt", ""), utcTimestamp(clock_.now()));

    ASSERT_TRUE(list[1].contains("enhancedUrl"));
    EXPECT_FALSE(list[1].contains("enhanceStatus"));
    EXPECT_EQ(readStatus(list[1]["enhancedUrl"].get<std::string>()), 404);
    EXPECT_EQ(readStatus(list[1]["url"].get<std::string>()), 200);

    EXPECT_FALSE(list[2].contains("enhancedUrl"));
    EXPECT_FALSE(list[2].contains("enhanceStatus"));

    // Still pending long after: its enhancement never finishes.
    // (An hour outlives the first token: sign in again.)
    clock_.advance(std::chrono::seconds(3600));
    Answer later = api().get("/photos/" + list[0].value("id", ""), api().signIn().access);
    ASSERT_EQ(later.status, 200);
    EXPECT_EQ(later.body.value("enhanceStatus", ""), "pending");
}

TEST_F(CasePhotosSeedTest, OtherMembersReadItNobodyReadsItWithoutATokenAndOnlyTheOwnerMovesTheCover) {
    Answer asMarcus = api().get("/photos/parent/" + caseId_, marcus_);
    EXPECT_EQ(asMarcus.status, 200);
    EXPECT_EQ(api().get("/photos/parent/" + caseId_, std::nullopt).status, 401);
    EXPECT_EQ(api().get("/postables/" + caseId_, std::nullopt).status, 401);
    Json list = asMarcus.body.is_object() && asMarcus.body.contains("data") ? asMarcus.body["data"] : asMarcus.body;
    ASSERT_EQ(list.size(), 3u);
    const std::string first = list[0].value("id", "");
    EXPECT_EQ(api().patch("/photos/actions/primary/" + first, Json{{"isPrimary", true}}, marcus_).status, 403);
    EXPECT_EQ(api().del("/photos/" + first, marcus_).status, 403);
    EXPECT_EQ(api().patch("/photos/actions/primary/" + first, Json{{"isPrimary", true}}, dana_).status, 200);
}

}  // namespace
}  // namespace quorvane::devserver::testing
