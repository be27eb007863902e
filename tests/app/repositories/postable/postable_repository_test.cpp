// The post records and their JSON, the mixed-list decode, and the post
// repository against a loopback server: paths and queries, paging rules,
// the unavailable filtered feed, the single read's failures and the writes.
#include "tests/app/repositories/postable/postable_fixture.h"

#include "app/models/postable/poll_post_model.h"
#include "app/repositories/postable/postable_repository.h"
#include "app/utils/json_fields.h"
#include "platform/http/vexo_exception.h"

namespace postable_test {
namespace {

const platform::FixedClock kClock(platform::DateTime::utc(2026, 1, 5, 12));

// ---------------------------------------------------------------------------
// Records

TEST(PostableRecordsTest, ArticleTimesAndDefaults) {
    struct Row {
        Json json;
        bool editedIsCreated;
    };
    const std::vector<Row> rows = {
        {{{"id", "a"}, {"createdAt", "2026-01-01T00:00:00Z"}}, true},
        {{{"id", "a"}, {"createdAt", "2026-01-01T00:00:00Z"}, {"editedAt", "null"}}, true},
        {{{"id", "a"}, {"createdAt", "2026-01-01T00:00:00Z"}, {"editedAt", "2026-01-02T00:00:00Z"}}, false},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.json.dump());
        const ArticleModel a = ArticleModel::fromJson(r.json, kClock);
        EXPECT_EQ(a.editedAt() == a.createdAt(), r.editedIsCreated);
        EXPECT_TRUE(a.fields().published);
        EXPECT_FALSE(a.isDetailsFetched());
        EXPECT_FALSE(a.commentCount());
    }
    const ArticleModel undated = ArticleModel::fromJson(Json{{"id", "a"}}, kClock);
    const auto fifteenDaysAgo = kClock.now().toUtc().subtract(std::chrono::hours(24 * 15));
    EXPECT_EQ(undated.createdAt().microsecondsSinceEpoch(), fifteenDaysAgo.microsecondsSinceEpoch());
    EXPECT_EQ(undated.editedAt(), undated.createdAt());
    EXPECT_THROW(ArticleModel::fromJson(Json{{"id", "a"}, {"title", 3}}, kClock), json_fields::JsonTypeError);

    const Json out = ArticleModel::fromJson(Json{{"id", "a"}, {"title", "T"}}, kClock).toJson();
    std::vector<std::string> keys;
    for (auto it = out.begin(); it != out.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"id", "title", "ownerId", "spaceId", "createdAt", "editedAt",
                                              "description", "preview", "shareLink", "deltaContent", "published",
                                              "postableType"}));
    EXPECT_EQ(out["postableType"], "article");
    EXPECT_TRUE(out["spaceId"].is_null());
}

TEST(PostableRecordsTest, TextPostContentStatusAndJson) {
    const TextPostModel onlyContent = TextPostModel::fromJson(Json{{"id", "t"}, {"content", "from content"}}, kClock);
    EXPECT_EQ(onlyContent.content(), "from content");
    EXPECT_EQ(onlyContent.postStatus(), std::optional<std::string>("active"));
    EXPECT_TRUE(onlyContent.isDetailsFetched());
    const TextPostModel both =
        TextPostModel::fromJson(Json{{"id", "t"}, {"content", "c"}, {"description", "d"}}, kClock);
    EXPECT_EQ(both.content(), "d");
    const Json out = both.toJson();
    EXPECT_EQ(out["description"], "d");
    EXPECT_EQ(out["preview"], "d");
    EXPECT_EQ(out["postableType"], "text");
    EXPECT_TRUE(out["editedAt"].is_null());
    EXPECT_THROW(TextPostModel::fromJson(Json{{"id", "t"}, {"description", 5}}, kClock), json_fields::JsonTypeError);
}

TEST(PostableRecordsTest, ReferenceTexts) {
    struct Row {
        std::string content;
        bool hasReference;
        std::optional<PostKind> kind;
        std::string id;
    };
    const std::vector<Row> rows = {
        {"REF:cases:p1", true, PostKind::cases, "p1"},
        {"REF:case:p1", true, std::nullopt, "p1"},  // a wire text is no kind name
        {"REF:articles:", true, PostKind::articles, ""},
        {"REF:cases:p1:x", false, std::nullopt, ""},
        {"REF:", false, std::nullopt, ""},
        {"see REF:cases:p1", false, std::nullopt, ""},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.content);
        auto ref = TextPostModel::parseReference(r.content);
        ASSERT_EQ(ref.has_value(), r.hasReference);
        const TextPostModel post = TextPostModel::fromJson(Json{{"id", "t"}, {"description", r.content}}, kClock);
        if (!ref) {
            EXPECT_FALSE(post.referencedPostId());
            continue;
        }
        EXPECT_EQ(ref->kind, r.kind);
        EXPECT_EQ(ref->postId, r.id);
        EXPECT_EQ(post.referencedPostId(), std::optional<std::string>(r.id));
        EXPECT_EQ(post.referencedKind(), r.kind);
    }
}

TEST(PostableRecordsTest, SpaceShares) {
    const PostableSpace bare = PostableSpace::fromJson(Json{{"spaceId", "s1"}});
    EXPECT_EQ(bare, (PostableSpace{"s1", "", false, true}));
    EXPECT_THROW(PostableSpace::fromJson(Json{{"spaceId", "s1"}, {"sharedAt", 5}}), json_fields::JsonTypeError);
    EXPECT_THROW(PostableSpace::fromJson(Json{{"spaceName", "x"}}), json_fields::JsonTypeError);
    EXPECT_THROW(PostableSpace::fromJson(Json{{"spaceId", "s1"}, {"isOrigin", "yes"}}), json_fields::JsonTypeError);
}

TEST(PostableRecordsTest, LikersAndCover) {
    FollowModel like{"l1", "m1", "a", FollowKind::post};
    FollowModel anonymous{"l2", "", "a", FollowKind::post};
    const ArticleModel a = ArticleModel::fromJson(Json{{"id", "a"}}, kClock)
                               .copyWith({.images = std::vector<PhotoModel>{PhotoModel{.id = "p1"},
                                                                            PhotoModel{.id = "p2", .isPrimary = true}},
                                          .likes = std::vector<FollowModel>{like, anonymous}});
    EXPECT_EQ(a.favoriteUserIds(), std::vector<std::string>{"m1"});
    EXPECT_EQ(a.postImage()->id, "p2");
}

// ---------------------------------------------------------------------------
// Decoding

class PostableDecodeTest : public ::testing::Test {
protected:
    platform::TestEventLoop loop;
    RecordedReports reports;
    std::size_t reported() {
        loop.runUntilIdle();
        return reports.all().size();
    }
};

TEST_F(PostableDecodeTest, MixedListKeepsOrderAndSkipsTheBadElementWithOneReport) {
    const Json list = Json::array({articleJson("a1"),
                                   Json{{"id", "pr"}, {"postableType", "promoted"}},
                                   Json{{"id", "poll-bare"}, {"postableType", "poll"}},
                                   Json{{"id", "odd"}, {"postableType", "webinar"}}});
    const auto posts = PostableRepositoryImpl::decodePostables(list, "getFilteredPostables()", kClock);
    ASSERT_EQ(posts.size(), 1u);
    EXPECT_EQ(posts[0]->id(), "a1");
    const auto all = reports.all();
    loop.runUntilIdle();
    ASSERT_EQ(reports.all().size(), 1u);
    EXPECT_EQ(reports.all()[0].postId, "odd");
    EXPECT_EQ(reports.all()[0].function, "getFilteredPostables()");
    (void)all;

    Json poll = Json{{"id", "pp"}, {"postableType", "poll"},
                     {"poll", {{"id", "q1"}, {"ownerId", "m"}, {"spaceId", "s"}, {"createdAt", "2026-01-01T00:00:00Z"}}}};
    const auto mixed = PostableRepositoryImpl::decodePostables(
        Json::array({caseJson("c1"), textJson("t1"), Json{{"postableType", "case"}, {"id", 9}}, poll, articleJson("a2")}),
        "getSpacePostables()", kClock);
    std::vector<std::string> ids;
    for (const auto& p : mixed) ids.push_back(p->id());
    EXPECT_EQ(ids, (std::vector<std::string>{"c1", "t1", "pp", "a2"}));
    EXPECT_EQ(mixed[2]->postKind(), PostKind::poll);
    EXPECT_EQ(reported(), 2u);
}

TEST_F(PostableDecodeTest, ActivityOverlayByKind) {
    const Json like = Json{{"id", "l1"}, {"followerId", "m1"}, {"followingId", "x"}, {"followType", "post"}};
    auto withActivity = [&](Json item) {
        item["commentCount"] = 4.0;
        item["likes"] = Json::array({like, 7});
        return item;
    };
    const auto posts = PostableRepositoryImpl::decodePostables(
        Json::array({withActivity(articleJson("a")), withActivity(caseJson("c")), withActivity(textJson("t"))}), "feed",
        kClock);
    ASSERT_EQ(posts.size(), 3u);
    for (const auto& p : posts) {
        SCOPED_TRACE(p->id());
        EXPECT_EQ(p->favoriteUserIds(), std::vector<std::string>{"m1"});
    }
    EXPECT_EQ(posts[0]->commentCount(), std::optional<int>(4));
    EXPECT_EQ(posts[1]->commentCount(), std::optional<int>(4));
    EXPECT_FALSE(posts[2]->commentCount());
    EXPECT_EQ(reported(), 0u);
    // The single read applies no overlay.
    const auto single = PostableRepositoryImpl::postableFromJson(withActivity(articleJson("a")), kClock);
    EXPECT_TRUE(single->favoriteUserIds().empty());
    EXPECT_FALSE(PostableRepositoryImpl::postableFromJson(Json{{"id", "p"}, {"postableType", "promoted"}}, kClock));
    EXPECT_EQ(PostableRepositoryImpl::postableFromJson(Json{{"id", "p"}, {"postableType", "poll"}, {"title", "Q?"}}, kClock)
                  ->postDescription(),
              std::optional<std::string>("Q?"));
}

// ---------------------------------------------------------------------------
// Against a loopback server

class PostableRepositoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& s = api.server();
        s.Get("/postables/feed", [this](const httplib::Request&, httplib::Response& res) {
            answer(res, script.next("feed", {200, Json::array()}));
        });
        s.Get(R"(/postables/space_postables/([^/]+))", [this](const httplib::Request&, httplib::Response& res) {
            answer(res, script.next("space", {200, Json::array()}));
        });
        s.Get(R"(/postables/([^/]+)/spaces)", [this](const httplib::Request&, httplib::Response& res) {
            answer(res, script.next("shared", {200, Json{{"data", Json::array()}}}));
        });
        s.Post(R"(/postables/([^/]+)/spaces)", [this](const httplib::Request&, httplib::Response& res) {
            answer(res, script.next("share", {200, Json{{"data", Json::array()}}}));
        });
        s.Get(R"(/postables/([^/]+))", [this](const httplib::Request&, httplib::Response& res) {
            answer(res, script.next("one", {404, Json{{"error", "not_found"}}}));
        });
        s.Get("/postables", [this](const httplib::Request&, httplib::Response& res) {
            answer(res, script.next("page", {200, Json{{"posts", Json::array()}}}));
        });
        s.Post("/cases", [this](const httplib::Request&, httplib::Response& res) {
            answer(res, script.next("createCase", {201, Json::object()}));
        });
        s.Post("/articles", [this](const httplib::Request&, httplib::Response& res) {
            answer(res, script.next("createArticle", {202, Json::object()}));
        });
        api.start();
        repo = std::make_shared<PostableRepositoryImpl>(clientOf(session, api.url()), kClock);
    }
    void TearDown() override { api.stop(); }

    std::vector<Report> reported() {
        loop.runUntilIdle();
        return reports.all();
    }
    template <class T>
    T value(platform::Future<T> f) {
        return settled(loop, std::move(f));
    }

    platform::TestEventLoop loop;
    RecordedReports reports;
    testing_http::LoopbackServer api;
    Script script;
    testing_api::FakeSession session;
    std::shared_ptr<PostableRepositoryImpl> repo;
};

TEST_F(PostableRepositoryTest, PageReplies) {
    struct Row {
        Json body;
        int page;
        bool hasMore;
        std::size_t posts;
    };
    const std::vector<Row> rows = {
        {Json{{"posts", Json::array({caseJson("c1")})}, {"page", 2}, {"totalPages", 2}}, 2, false, 1},
        {Json{{"posts", Json::array({caseJson("c1"), articleJson("a1")})}}, 1, true, 2},
        {Json{{"posts", Json::array({caseJson("c1")})}, {"page", 1}, {"totalPages", 3}}, 1, true, 1},
        {Json::array(), 1, false, 0},
        // Polls and promoted posts are left out silently.
        {Json::array({textJson("t1"), Json{{"id", "p"}, {"postableType", "poll"}}}), 1, true, 1},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.body.dump());
        script.push("page", 200, r.body);
        const PostablePage page = value(repo->getPostables());
        EXPECT_EQ(page.page, r.page);
        EXPECT_EQ(page.hasMore, r.hasMore);
        EXPECT_EQ(page.postables.size(), r.posts);
    }
    EXPECT_EQ(api.last().params.find("page")->second, "1");
    EXPECT_TRUE(reported().empty());
}

TEST_F(PostableRepositoryTest, FilteredFeedQuery) {
    struct Row {
        std::optional<std::string> query;
        std::optional<std::string> sent;
    };
    const std::vector<Row> rows = {{std::string("  molar "), std::string("molar")},
                                   {std::string("   "), std::nullopt},
                                   {std::nullopt, std::nullopt}};
    for (const auto& r : rows) {
        value(repo->getFilteredPostables(PostableFeedFilter::favorites, 3, r.query));
        const auto seen = api.last();
        EXPECT_EQ(seen.path, "/postables/feed");
        EXPECT_EQ(seen.params.find("filter")->second, "favorites");
        EXPECT_EQ(seen.params.find("page")->second, "3");
        EXPECT_EQ(seen.params.find("limit")->second, "20");
        auto q = seen.params.find("q");
        EXPECT_EQ(q == seen.params.end() ? std::nullopt : std::optional<std::string>(q->second), r.sent);
    }
}

TEST_F(PostableRepositoryTest, TwentyItemsWithTwoBadOnesStillHaveMore) {
    Json list = Json::array();
    for (int i = 0; i < 18; ++i) list.push_back(caseJson("c" + std::to_string(i)));
    list.push_back(Json{{"id", "bad1"}, {"postableType", "hologram"}});
    list.push_back(Json{{"id", "bad2"}});
    script.push("feed", 200, list);
    script.push("space", 200, list);
    const PostablePage feed = value(repo->getFilteredPostables(PostableFeedFilter::all));
    EXPECT_EQ(feed.postables.size(), 18u);
    EXPECT_TRUE(feed.hasMore);
    const PostablePage space = value(repo->getSpacePostables("s 1", 2));
    EXPECT_EQ(space.postables.size(), 18u);
    EXPECT_TRUE(space.hasMore);
    const auto seen = api.last();
    EXPECT_EQ(seen.path, "/postables/space_postables/s 1");
    EXPECT_EQ(seen.params.find("includePolls")->second, "true");
    EXPECT_EQ(reported().size(), 4u);
}

TEST_F(PostableRepositoryTest, UnavailableFilteredFeedRaisesWithoutReport) {
    for (int status : {404, 405}) {
        script.pushEvery("feed", status, Json{{"error", "x"}});
        auto failure = failureOf(loop, repo->getFilteredPostables(PostableFeedFilter::personal));
        EXPECT_TRUE(platform::errorAs<FilteredFeedUnavailable>(failure)) << status;
        script.clear("feed");
    }
    EXPECT_TRUE(reported().empty());
    script.pushEvery("feed", 500, Json{{"error", "x"}});
    auto failure = failureOf(loop, repo->getFilteredPostables(PostableFeedFilter::following));
    EXPECT_TRUE(platform::errorAs<platform::VexoException>(failure));
    const auto r = reported();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].function, "getFilteredPostables()");
    EXPECT_EQ(r[0].filter, "following");
}

TEST_F(PostableRepositoryTest, SinglePostFailures) {
    struct Row {
        int status;
        PostableFetchFailure failure;
    };
    for (const Row& r : {Row{403, PostableFetchFailure::forbidden}, Row{404, PostableFetchFailure::notFound},
                         Row{410, PostableFetchFailure::notFound}, Row{503, PostableFetchFailure::unavailable}}) {
        script.pushEvery("one", r.status, Json{{"error", "x"}});
        const PostableFetchResult result = value(repo->fetchPostableById("p1"));
        ASSERT_TRUE(std::holds_alternative<PostableFetchFailure>(result)) << r.status;
        EXPECT_EQ(std::get<PostableFetchFailure>(result), r.failure) << r.status;
        script.clear("one");
    }
    EXPECT_TRUE(reported().empty());
    script.push("one", 200, Json{{"id", "p1"}, {"postableType", "promoted"}});
    EXPECT_EQ(std::get<PostableFetchFailure>(value(repo->fetchPostableById("p1"))), PostableFetchFailure::notFound);
    script.push("one", 200, articleJson("p1"));
    EXPECT_EQ(std::get<PostablePtr>(value(repo->fetchPostableById("p1")))->postKind(), PostKind::articles);

    // A post that does not decode: unavailable, reported once.
    script.push("one", 200, Json{{"id", "p1"}, {"postableType", "hologram"}});
    EXPECT_EQ(std::get<PostableFetchFailure>(value(repo->fetchPostableById("p1"))), PostableFetchFailure::unavailable);
    const auto r = reported();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].function, "getPostableById()");
    // No reply at all: unavailable (a connection failure is noise to the
    // error-reporting service, so nothing more arrives).
    api.stop();
    EXPECT_EQ(std::get<PostableFetchFailure>(value(repo->fetchPostableById("p1"))), PostableFetchFailure::unavailable);
    EXPECT_FALSE(value(repo->getPostableById("p1")));
}

// The created case carries the backend's creation time when its answer
// names one; otherwise the time it was sent with.
TEST_F(PostableRepositoryTest, ACreatedCaseTakesTheBackendsCreationTime) {
    const CaseModel c = CaseModel::fromJson(caseJson("c1"), kClock);
    struct Row {
        Json answer;
        platform::DateTime createdAt;
    };
    const std::vector<Row> rows = {
        {Json{{"id", "c1"}, {"createdAt", "2026-01-05T12:01:30.000Z"}}, platform::DateTime::utc(2026, 1, 5, 12, 1, 30)},
        {Json{{"id", "c1"}}, c.fields().createdAt},
        {Json{{"id", "c1"}, {"createdAt", "not a time"}}, c.fields().createdAt},
        {Json{{"id", "c1"}, {"createdAt", nullptr}}, c.fields().createdAt},
        {Json::array(), c.fields().createdAt},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.answer.dump());
        script.push("createCase", 201, r.answer);
        const CaseModel stored = value(repo->createCase(c));
        EXPECT_EQ(stored.id(), "c1");
        EXPECT_EQ(stored.fields().createdAt, r.createdAt);
        EXPECT_EQ(stored.title(), c.title());
    }
}

TEST_F(PostableRepositoryTest, WritesAndShares) {
    const CaseModel c = CaseModel::fromJson(caseJson("c1"), kClock);
    script.push("createCase", 202);
    EXPECT_TRUE(failureOf(loop, repo->createCase(c)));
    EXPECT_FALSE(failureOf(loop, repo->createCase(c)));  // 201
    // Any reply the client hands back completes an article create.
    EXPECT_FALSE(failureOf(loop, repo->createArticle(ArticleModel::fromJson(articleJson("a1"), kClock))));
    const auto r = reported();
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0].name, "CaseRepository");

    script.push("share", 200, Json{{"data", nullptr}});
    EXPECT_TRUE(value(repo->shareToSpaces("p1", {"s1"})).empty());
    EXPECT_EQ(Json::parse(api.last().body), (Json{{"spaceIds", {"s1"}}}));
    script.push("share", 201, Json{{"data", Json::array({Json{{"spaceId", "s1"}, {"spaceName", "One"}}})}});
    EXPECT_EQ(value(repo->shareToSpaces("p1", {"s1"})).at(0).spaceName, "One");
    script.push("shared", 200, Json::array({Json{{"spaceId", "s2"}, {"isOrigin", true}}}));
    EXPECT_TRUE(value(repo->getSharedToSpaces("p1")).at(0).isOrigin);
    script.push("shared", 500);
    EXPECT_TRUE(value(repo->getSharedToSpaces("p1")).empty());
}

}  // namespace
}  // namespace postable_test
