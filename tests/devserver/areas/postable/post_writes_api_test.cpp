// The writes of cases and articles and what hangs off them: who may make,
// change and delete a post, the patient-data refusal, likes, the notices a
// post and a like may send, and the bulk deletes its owner makes after the
// post is gone.
#include "tests/devserver/dev_server_fixture.h"

#include "devserver/areas/spaces/spaces_api.h"

namespace quorvane::devserver::testing {
namespace {

class DevserverPostWritesTest : public DevServerTest {
protected:
    void SetUp() override {
        DevServerTest::SetUp();
        dana_ = api().signIn().access;
        marcus_ = api().signIn(memberEmail("marcus-chen"), kTestPassword).access;
    }
    Json aCase(const std::string& id, const std::string& title = "Cracked cusp") const {
        return Json{{"id", id},       {"ownerId", demoId()},    {"title", title}, {"description", "Margins."},
                    {"spaceId", demoSpaceId("endo-forum")}, {"published", true}, {"postableType", "case"}};
    }
    std::string dana_;
    std::string marcus_;
};

TEST_F(DevserverPostWritesTest, CasesAreWrittenByTheirOwnersOnly) {
    struct Row {
        const char* name;
        Json body;
        std::string bearer;
        int status;
    };
    Json forged = aCase("c-forged");
    forged["ownerId"] = demoMemberId("marcus-chen");
    Json patientTitle = aCase("c-phi", "Mrs Patient's crown");
    Json privateSpace = aCase("c-club");
    privateSpace["spaceId"] = demoSpaceId("implant-study-club");
    privateSpace["ownerId"] = demoMemberId("grace-liu");
    for (const Row& r : {Row{"made", aCase("c1"), dana_, 201}, Row{"taken id", aCase("c1"), dana_, 409},
                         Row{"another owner", forged, dana_, 403}, Row{"patient in the title", patientTitle, dana_, 422},
                         Row{"a space the member is not in", privateSpace, api().signIn(memberEmail("grace-liu"), kTestPassword).access, 403}}) {
        SCOPED_TRACE(r.name);
        Answer a = api().post("/cases", r.body, r.bearer);
        EXPECT_EQ(a.status, r.status) << a.body.dump();
        if (r.status == 422) {
            EXPECT_EQ(a.body["code"], "possible_phi");
            EXPECT_EQ(a.body["field"], "title");
        }
    }
    EXPECT_EQ(api().get("/postables/c1", dana_).body["ownerId"], demoId());
    EXPECT_EQ(api().patch("/cases/c1", Json{{"title", "Changed"}}, marcus_).status, 403);
    EXPECT_EQ(api().patch("/cases/c1", Json{{"description", "A patient named"}}, dana_).status, 422);
    Answer changed = api().patch("/cases/c1", Json{{"title", "Changed"}, {"photos", Json::array({1})}}, dana_);
    EXPECT_EQ(changed.status, 200);
    EXPECT_EQ(changed.body["title"], "Changed");
    EXPECT_FALSE(changed.body.contains("photos"));
    const std::string admin = api().signIn(memberEmail("alex-morgan"), kTestPassword).access;
    EXPECT_EQ(api().patch("/cases/c1", Json{{"featured", true}}, admin).status, 200);
    EXPECT_EQ(api().del("/cases/c1", marcus_).status, 403);
    EXPECT_EQ(api().del("/articles/c1", dana_).status, 404);
}

TEST_F(DevserverPostWritesTest, LikesAndNoticesFollowTheRules) {
    ASSERT_EQ(api().post("/cases", aCase("c2"), dana_).status, 201);
    const std::string marcus = demoMemberId("marcus-chen");
    const std::string grace = demoMemberId("grace-liu");
    auto like = [&](const std::string& follower, const std::string& bearer) {
        return api().post("/follows", Json{{"id", "like-" + follower}, {"followerId", follower}, {"followingId", "c2"}, {"followType", "post"}},
                          bearer);
    };
    EXPECT_EQ(like(demoId(), marcus_).status, 403);
    EXPECT_EQ(like(marcus, marcus_).status, 200);
    EXPECT_EQ(like(marcus, marcus_).status, 200);
    EXPECT_EQ(api().get("/follows/by_following_id/c2", dana_).body.size(), 1u);

    auto notice = [&](const std::string& sender, const std::string& receiver, const char* type, const std::string& bearer) {
        return api()
            .post("/notifications",
                  Json{{"senderId", sender}, {"receiverId", receiver}, {"type", type}, {"referenceId", "c2"}, {"senderName", "x"}},
                  bearer)
            .status;
    };
    // Marcus follows Dana; Grace does not. The case is Dana's.
    EXPECT_EQ(notice(demoId(), marcus, "casePost", dana_), 200);
    EXPECT_EQ(notice(demoId(), grace, "casePost", dana_), 403);
    EXPECT_EQ(notice(marcus, demoId(), "caseLike", marcus_), 200);
    EXPECT_EQ(notice(marcus, grace, "caseLike", marcus_), 403);

    // The unlike names the like, not its id.
    Answer unlike = api().del("/follows", marcus_, Json{{"id", "other"}, {"followerId", marcus}, {"followingId", "c2"}, {"followType", "post"}});
    EXPECT_EQ(unlike.status, 200);
    EXPECT_EQ(unlike.body["deleted"], 1);
    EXPECT_EQ(api().del("/follows", dana_, Json{{"followerId", marcus}, {"followingId", "c2"}, {"followType", "post"}}).status, 403);
}

TEST_F(DevserverPostWritesTest, TheOwnerClearsWhatHungOffADeletedCase) {
    ASSERT_EQ(api().post("/cases", aCase("c3"), dana_).status, 201);
    const std::string marcus = demoMemberId("marcus-chen");
    ASSERT_EQ(api().post("/follows", Json{{"followerId", marcus}, {"followingId", "c3"}, {"followType", "post"}}, marcus_).status, 200);
    ASSERT_EQ(api()
                  .post("/notifications",
                        Json{{"senderId", marcus}, {"receiverId", demoId()}, {"type", "caseLike"}, {"referenceId", "c3"}}, marcus_)
                  .status,
              200);
    EXPECT_EQ(api().del("/follows/by_following_id/c3", marcus_).status, 403);
    EXPECT_EQ(api().del("/notifications/by_reference/c3", marcus_).status, 403);
    ASSERT_EQ(api().del("/cases/c3", dana_).status, 200);
    EXPECT_EQ(api().get("/postables/c3", dana_).status, 404);
    // Gone, but its owner may still clear it; others may not.
    EXPECT_EQ(api().del("/follows/by_following_id/c3", marcus_).status, 403);
    Answer follows = api().del("/follows/by_following_id/c3", dana_);
    EXPECT_EQ(follows.status, 200);
    EXPECT_EQ(follows.body["deleted"], 1);
    Answer notices = api().del("/notifications/by_reference/c3", dana_);
    EXPECT_EQ(notices.status, 200);
    EXPECT_EQ(notices.body["deleted"], 1);
    EXPECT_EQ(api().del("/notifications/by_reference/never-made", dana_).status, 404);
    EXPECT_EQ(api().post("/cases", aCase("c3"), dana_).status, 409);
}

TEST_F(DevserverPostWritesTest, ArticlesAndImageLabels) {
    Json article{{"id", "a1"}, {"ownerId", demoId()}, {"title", "Shade matching"}, {"description", "Take it early."}};
    ASSERT_EQ(api().post("/articles", article, dana_).status, 201);
    Answer edited = api().patch("/articles/a1", Json{{"title", "Shade, again"}}, dana_);
    EXPECT_EQ(edited.status, 200);
    EXPECT_EQ(edited.body["postableType"], "article");
    EXPECT_EQ(api().del("/cases/a1", dana_).status, 404);
    EXPECT_EQ(api().del("/articles/a1", dana_).status, 200);

    const Json label{{"labelType", "tooth_involvement"}, {"toothNumber", 7}, {"source", "clinician"}, {"confirmed", true}};
    EXPECT_EQ(api().post("/image-labels", Json{{"photoId", "no-such-photo"}, {"labels", Json::array({label})}}, dana_).status, 404);
    EXPECT_EQ(api().post("/image-labels", Json{{"photoId", "x"}, {"labels", Json::array({Json{{"toothNumber", 7}}})}}, dana_).status,
              400);
    // A seeded photo of Grace's gallery: hers to label.
    const std::string galleryPhoto = api().get("/photos/parent/" + demoMemberId("grace-liu") + "-gallery", dana_).body[0]["id"];
    EXPECT_EQ(api().post("/image-labels", Json{{"photoId", galleryPhoto}, {"labels", Json::array({label})}}, dana_).status, 403);
    const std::string grace = api().signIn(memberEmail("grace-liu"), kTestPassword).access;
    Answer written = api().post("/image-labels", Json{{"photoId", galleryPhoto}, {"labels", Json::array({label, label})}}, grace);
    EXPECT_EQ(written.status, 200);
    EXPECT_EQ(written.body["written"], 2);
}

TEST_F(DevserverPostWritesTest, TextPostsAreWrittenByTheActingMemberOnly) {
    struct Row {
        const char* name;
        Json body;
        std::optional<std::string> bearer;
        int status;
    };
    const Json text{{"id", "t-mine"}, {"description", "Anyone tried the new bur?"}, {"ownerId", demoId()},
                    {"spaceId", demoSpaceId("endo-forum")}, {"postableType", "text"}, {"status", "active"}};
    Json forged = text;
    forged["id"] = "t-forged";
    forged["ownerId"] = demoMemberId("marcus-chen");
    Json ownerNotText = text;
    ownerNotText["id"] = "t-odd";
    ownerNotText["ownerId"] = 7;
    for (const Row& r : {Row{"made", text, dana_, 201}, Row{"another member's name", forged, dana_, 403},
                         Row{"an owner that is not text", ownerNotText, dana_, 400},
                         Row{"no token", text, std::nullopt, 401}}) {
        SCOPED_TRACE(r.name);
        Answer a = api().post("/postables", r.body, r.bearer);
        EXPECT_EQ(a.status, r.status) << a.body.dump();
    }
    EXPECT_EQ(api().get("/postables/t-mine", marcus_).body["ownerId"], demoId());
    EXPECT_EQ(api().get("/postables/t-forged", dana_).status, 404) << "nothing was stored for the forged owner";
}

TEST_F(DevserverPostWritesTest, TheWithdrawnArticleIsGoneToEveryone) {
    const std::string id = devserver::demoId("article", "withdrawn-article");
    EXPECT_EQ(api().get("/postables/" + id, dana_).status, 410);
    EXPECT_EQ(api().get("/postables/" + id, marcus_).status, 410);
    // Never listed.
    for (int page = 1; page <= 3; ++page) {
        Answer listed = api().get("/postables?page=" + std::to_string(page), dana_);
        ASSERT_EQ(listed.status, 200);
        for (const Json& p : listed.body["posts"]) EXPECT_NE(p.value("id", ""), id);
    }
}

// The seeded articles the article page is looked at with: photos readable
// with the article, the outside link, the one without a body; only the
// author changes them.
TEST_F(DevserverPostWritesTest, TheSeededArticlesForTheArticlePage) {
    const std::string three = quorvane::devserver::demoId("article", "article-three-photos");
    const std::string one = quorvane::devserver::demoId("article", "article-one-photo");
    const std::string none = quorvane::devserver::demoId("article", "article-no-body");
    Answer threeRead = api().get("/postables/" + three, marcus_);
    ASSERT_EQ(threeRead.status, 200);
    Json threeBody = threeRead.body.contains("data") ? threeRead.body["data"] : threeRead.body;
    EXPECT_EQ(threeBody["postableType"], "article");
    EXPECT_EQ(threeBody["ownerId"], demoId());
    EXPECT_EQ(threeBody["shareLink"], "https://quorvane.test/guides/isolation");
    EXPECT_EQ(api().get("/photos/parent/" + three, marcus_).body.size(), 3u);
    EXPECT_EQ(api().get("/photos/parent/" + one, marcus_).body.size(), 1u);
    Answer noneRead = api().get("/postables/" + none, dana_);
    ASSERT_EQ(noneRead.status, 200);
    Json noneBody = noneRead.body.contains("data") ? noneRead.body["data"] : noneRead.body;
    EXPECT_FALSE(noneBody.contains("deltaContent"));
    EXPECT_FALSE(noneBody.contains("description"));
    EXPECT_EQ(api().get("/photos/parent/" + none, dana_).body.size(), 0u);

    // Another member, no token, a case's path: refused.
    EXPECT_EQ(api().patch("/articles/" + three, Json{{"title", "Mine now"}}, marcus_).status, 403);
    EXPECT_EQ(api().del("/articles/" + three, marcus_).status, 403);
    EXPECT_EQ(api().patch("/articles/" + three, Json{{"title", "Anyone"}}, std::nullopt).status, 401);
    EXPECT_EQ(api().get("/postables/" + three).status, 401);
    EXPECT_EQ(api().patch("/articles/" + three, Json{{"title", 7}}, dana_).status, 400);
    EXPECT_EQ(api().patch("/articles/" + three, Json{{"title", "Isolation, revised"}}, dana_).status, 200);
}

}  // namespace
}  // namespace quorvane::devserver::testing
