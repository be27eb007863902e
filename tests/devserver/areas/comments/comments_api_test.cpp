#include "tests/devserver/dev_server_fixture.h"

#include "devserver/areas/comments/comments_api.h"
#include "devserver/areas/postable/demo_posts.h"
#include "devserver/areas/spaces/spaces_api.h"

namespace quorvane::devserver::testing {
namespace {

std::string cid(const char* kind, const char* name) { return ::quorvane::devserver::demoId(kind, name); }

class DevserverCommentsTest : public DevServerTest {
protected:
    void SetUp() override {
        DevServerTest::SetUp();
        dana_ = api().signIn().access;
        sam_ = api().signIn(memberEmail("sam-okafor"), kTestPassword).access;
        marcus_ = api().signIn(memberEmail("marcus-chen"), kTestPassword).access;
    }
    static std::string post(const char* name) { return demoPostId(demoPost(name)); }
    Json comment(const std::string& id, const std::string& postId, const std::string& creator,
                 const char* text = "Nice work") const {
        return Json{{"id", id},           {"creatorId", creator},       {"postableId", postId},
                    {"createdAt", "2026-12-01T10:00:00.000Z"}, {"commentType", "general"},
                    {"commentText", text}, {"parentId", nullptr},       {"spaceId", nullptr}};
    }
    std::string dana_, sam_, marcus_;
};

TEST_F(DevserverCommentsTest, TheBusyCaseAnswersItsNewestPageAndWindowsFromTheOldest) {
    const std::string busy = post(CommentsApi::kBusyCase);
    Answer newest = api().get("/comments/by_post/" + busy, dana_);
    ASSERT_EQ(newest.status, 200);
    ASSERT_TRUE(newest.body.is_array()) << "a bare array, not wrapped";
    ASSERT_EQ(newest.body.size(), 200u);
    EXPECT_EQ(newest.body.back()["commentText"], "Comment 350 of the long thread.");
    EXPECT_EQ(newest.body.front()["commentText"], "Comment 151 of the long thread.");

    struct Window {
        const char* query;
        std::size_t size;
        const char* first;
    };
    for (const Window& w : {Window{"?offset=0&limit=100", 100, "Comment 1 of the long thread."},
                            Window{"?offset=95&limit=100", 100, "Comment 96 of the long thread."},
                            Window{"?offset=300&limit=100", 50, "Comment 301 of the long thread."},
                            Window{"?offset=400&limit=100", 0, nullptr}}) {
        SCOPED_TRACE(w.query);
        Answer page = api().get("/comments/by_post/" + busy + w.query, dana_);
        ASSERT_EQ(page.status, 200);
        ASSERT_EQ(page.body.size(), w.size);
        if (w.first) EXPECT_EQ(page.body[0]["commentText"], w.first);
    }
    for (const char* bad : {"?offset=-1&limit=10", "?offset=0&limit=0", "?offset=x&limit=5", "?offset=0&limit=501"}) {
        EXPECT_EQ(api().get("/comments/by_post/" + busy + bad, dana_).status, 400) << bad;
    }
}

TEST_F(DevserverCommentsTest, UnknownOrHiddenPostsAnswerAsUnknownAndATokenIsNeeded) {
    EXPECT_EQ(api().get("/comments/by_post/nope", dana_).status, 404);
    EXPECT_EQ(api().get("/comments/by_post/" + post("crown-upper-molar")).status, 401);
    // The implant club's case, as Sam (not a member of the club) asks.
    const std::string club = post("implant-lower-left");
    EXPECT_EQ(api().get("/comments/by_post/" + club, sam_).status, 404);
    EXPECT_EQ(api().get("/comments/by_post/" + club, marcus_).status, 200);
    const std::string clubComment = cid("comment", "implant-lower-left#0");
    EXPECT_EQ(api().get("/comments/" + clubComment, sam_).status, 404);
    EXPECT_EQ(api().get("/comments/" + clubComment, marcus_).status, 200);
}

TEST_F(DevserverCommentsTest, WritesFollowTheRules) {
    const std::string crown = post("crown-upper-molar");
    const std::string me = demoId();
    struct Case {
        const char* what;
        Json body;
        int status;
        const char* field;
    };
    Json parentElsewhere = comment("c-parent", crown, me);
    parentElsewhere["parentId"] = cid("comment", "molar-root-canal#0");
    Json otherSpace = comment("c-space", crown, me);
    otherSpace["spaceId"] = demoSpaceId("endo-forum");
    Json wrongType = comment("c-type", crown, me);
    wrongType["parentId"] = 7;
    const std::vector<Case> cases = {
        {"another member as creator", comment("c1", crown, demoMemberId("sam-okafor")), 403, nullptr},
        {"unknown post", comment("c2", "nope", me), 404, nullptr},
        {"a parent of another post", parentElsewhere, 400, "parentId"},
        {"a space the post is not shared to", otherSpace, 400, "spaceId"},
        {"a taken id", comment(cid("comment", "crown-upper-molar#0"), crown, me), 409, nullptr},
        {"patient text", comment("c3", crown, me, "The Patient was nervous"), 422, "commentText"},
        {"a number as parent", wrongType, 400, "parentId"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Answer a = api().post("/comments", c.body, dana_);
        EXPECT_EQ(a.status, c.status) << a.body.dump();
        if (c.field) EXPECT_EQ(a.body["field"], c.field);
    }
    EXPECT_EQ(api().post("/comments", comment("c4", crown, me), std::nullopt).status, 401);
    EXPECT_EQ(api().get("/comments/by_post/" + crown, dana_).body.size(), 2u) << "nothing refused was stored";

    Answer made = api().post("/comments", comment("c5", crown, me), dana_);
    ASSERT_EQ(made.status, 200);
    EXPECT_EQ(made.body, (Json{{"success", true}}));
    Answer stored = api().get("/comments/c5", sam_);
    ASSERT_EQ(stored.status, 200);
    EXPECT_EQ(stored.body["createdAt"], "2026-12-01T10:00:00.000Z");
    EXPECT_EQ(stored.body["commentText"], "Nice work");
    // A reply in the thread of the root canal's own space.
    Json reply = comment("c6", post("molar-root-canal"), me);
    reply["parentId"] = cid("comment", "molar-root-canal#0");
    reply["spaceId"] = demoSpaceId("endo-forum");
    EXPECT_EQ(api().post("/comments", reply, dana_).status, 200);
}

TEST_F(DevserverCommentsTest, OnlyTheAuthorDeletesAndTheLikesAndPhotosGoWithIt) {
    const std::string liked = cid("comment", "crown-upper-molar#0");  // Marcus's, liked twice
    Answer refused = api().del("/comments/" + liked, dana_);
    EXPECT_EQ(refused.status, 403);
    EXPECT_EQ(api().del("/comments/" + liked, std::nullopt).status, 401);
    EXPECT_EQ(api().del("/comments/nope", marcus_).status, 404);
    Answer likes = api().post("/follows/batch/by_following_ids",
                              Json{{"followingIds", Json::array({liked})}, {"followType", "comment"}}, dana_);
    ASSERT_EQ(likes.body["data"][liked].size(), 2u);

    EXPECT_EQ(api().del("/comments/" + liked, marcus_).status, 200);
    EXPECT_EQ(api().get("/comments/" + liked, marcus_).status, 404);
    likes = api().post("/follows/batch/by_following_ids",
                       Json{{"followingIds", Json::array({liked})}, {"followType", "comment"}}, dana_);
    EXPECT_EQ(likes.body["data"][liked], Json::array());

    const std::string image = cid("comment", "molar-root-canal#image");
    Answer photos = api().post("/photos/batch/by_parents", Json{{"parentIds", Json::array({image})}}, dana_);
    ASSERT_EQ(photos.body["data"][image].size(), 1u) << photos.body.dump();
    EXPECT_EQ(api().del("/comments/" + image, marcus_).status, 200);
    photos = api().post("/photos/batch/by_parents", Json{{"parentIds", Json::array({image})}}, dana_);
    EXPECT_FALSE(photos.body["data"].contains(image));
}

TEST_F(DevserverCommentsTest, CommentLikesAreOnePerMemberAndTheirClearingIsTheAuthors) {
    const std::string target = cid("comment", "crown-upper-molar#0");
    const Json like{{"followerId", demoId()}, {"followingId", target}, {"followType", "comment"}};
    EXPECT_EQ(api().post("/follows", like, dana_).status, 200);
    Json twice = like;
    twice["id"] = "another-like-id";
    EXPECT_EQ(api().post("/follows", twice, dana_).status, 200);
    Json unknown = like;
    unknown["followingId"] = "nope";
    EXPECT_EQ(api().post("/follows", unknown, dana_).status, 404);
    Json forSam = like;
    forSam["followerId"] = demoMemberId("sam-okafor");
    EXPECT_EQ(api().post("/follows", forSam, dana_).status, 403);
    Answer likes = api().post("/follows/batch/by_following_ids",
                              Json{{"followingIds", Json::array({target})}, {"followType", "comment"}}, dana_);
    EXPECT_EQ(likes.body["data"][target].size(), 3u) << "the two seeded likes and one of Dana's";

    // A like on the club's case is not Sam's to see or make.
    const std::string club = cid("comment", "implant-lower-left#0");
    Json clubLike{{"followerId", demoMemberId("sam-okafor")}, {"followingId", club}, {"followType", "comment"}};
    EXPECT_EQ(api().post("/follows", clubLike, sam_).status, 404);

    const std::string admin = api().signIn(memberEmail("alex-morgan"), kTestPassword).access;
    EXPECT_EQ(api().del("/follows/by_following_id/" + target, dana_).status, 403);
    EXPECT_EQ(api().del("/follows/by_following_id/" + target, admin).status, 403);
    Answer cleared = api().del("/follows/by_following_id/" + target, marcus_);
    EXPECT_EQ(cleared.status, 200);
    EXPECT_EQ(cleared.body["deleted"], 3);
}

TEST_F(DevserverCommentsTest, ACommentsImageIsItsAuthorsToAdd) {
    const std::string theirs = cid("comment", "crown-upper-molar#0");
    const Json upload{{"id", "local-1"}, {"parentId", theirs}, {"name", "x.jpg"}, {"contentType", "image/jpeg"}};
    EXPECT_EQ(api().post("/photos/upload/request", upload, dana_).status, 403);
    EXPECT_EQ(api().post("/photos/upload/request", upload, marcus_).status, 200);
}

}  // namespace
}  // namespace quorvane::devserver::testing
