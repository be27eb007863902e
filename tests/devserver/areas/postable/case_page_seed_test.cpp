// The demo member's case of the case page: two procedures over five photos
// with stages and captions, treatments, comments and a short link; and a
// post's home space, which no removal of a share takes away.
#include "tests/devserver/dev_server_fixture.h"

#include "devserver/areas/postable/demo_posts.h"
#include "devserver/areas/postable/posts_api.h"
#include "devserver/areas/spaces/spaces_api.h"

namespace quorvane::devserver::testing {
namespace {

class CasePageSeedTest : public DevServerTest {
protected:
    void SetUp() override {
        DevServerTest::SetUp();
        dana_ = api().signIn().access;
        marcus_ = api().signIn(memberEmail("marcus-chen"), kTestPassword).access;
    }
    static Json listOf(const Json& body) { return body.is_object() && body.contains("data") ? body["data"] : body; }
    const std::string caseId_ = demoCaseId("timeline-case");
    std::string dana_;
    std::string marcus_;
};

TEST_F(CasePageSeedTest, TheTimelineCaseCarriesCodesStagesCaptionsTreatmentsCommentsAndAShortId) {
    Answer post = api().get("/postables/" + caseId_, dana_);
    ASSERT_EQ(post.status, 200) << post.body.dump();
    EXPECT_EQ(post.body.value("ownerId", ""), demoId());
    EXPECT_EQ(post.body.value("shortId", ""), "tl30crn");
    EXPECT_EQ(post.body.value("primaryCdtCode", ""), "D2740");
    Answer photos = api().get("/photos/parent/" + caseId_, dana_);
    ASSERT_EQ(photos.status, 200);
    std::set<std::string> codes;
    std::set<std::string> stages;
    int captions = 0;
    for (const Json& p : listOf(photos.body)) {
        codes.insert(p.value("cdt_code", ""));
        stages.insert(p.value("procedure_stage", ""));
        if (!p.value("caption", "").empty()) ++captions;
    }
    EXPECT_EQ(listOf(photos.body).size(), 5u);
    EXPECT_EQ(codes, (std::set<std::string>{"D2740", "D3330"}));
    EXPECT_TRUE(stages.count("shade_check")) << "a stage the code does not list";
    EXPECT_TRUE(stages.count("")) << "a photo without a stage";
    EXPECT_EQ(captions, 4);
    Answer treatments = api().get("/postable_treatments/by_post_id/" + caseId_, dana_);
    ASSERT_EQ(treatments.status, 200);
    EXPECT_EQ(listOf(treatments.body).size(), 2u);
    Answer counts = api().post("/comments/batch/counts", Json{{"postableIds", Json::array({caseId_})}}, dana_);
    ASSERT_EQ(counts.status, 200);
    EXPECT_EQ(counts.body["data"].value(caseId_, 0), 3);
}

TEST_F(CasePageSeedTest, AHomeSpaceIsNeverRemovedWhileOtherSharesAre) {
    const std::string id = demoCaseId("molar-root-canal");
    const std::string home = demoSpaceId("endo-forum");
    const std::string other = demoSpaceId("restorative-circle");
    const std::string path = "/postables/" + id + "/spaces/";
    // Marcus is not the owner, and without a token nobody is.
    EXPECT_EQ(api().del(path + home, marcus_).status, 403);
    EXPECT_EQ(api().del(path + home, std::nullopt).status, 401);
    Answer refused = api().del(path + home, dana_);
    EXPECT_EQ(refused.status, 409) << refused.body.dump();
    Answer shares = api().get("/postables/" + id + "/spaces", dana_);
    ASSERT_EQ(shares.status, 200);
    ASSERT_EQ(listOf(shares.body).size(), 1u);
    EXPECT_TRUE(listOf(shares.body)[0].value("isOrigin", false));

    Answer added = api().post("/postables/" + id + "/spaces", Json{{"spaceIds", Json::array({other})}}, dana_);
    ASSERT_EQ(added.status, 200) << added.body.dump();
    EXPECT_EQ(api().del(path + other, marcus_).status, 403);
    EXPECT_EQ(api().del(path + other, dana_).status, 200);
    EXPECT_EQ(api().del(path + other, dana_).status, 404);
    EXPECT_EQ(api().del(path + "no-such-space", dana_).status, 404);
}

}  // namespace
}  // namespace quorvane::devserver::testing
