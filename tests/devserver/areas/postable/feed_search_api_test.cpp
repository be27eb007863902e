// The feed's search: `q` finds posts by their titles and by their authors'
// names, without regard to case, and only among the posts the member may
// read; the home feed's seeded posts run to three pages; the feed's query
// refused when its numbers or its filter are not what they should be; the
// seed-posts setting adds that many cases with a photo each to every feed.
#include "devserver/areas/postable/posts_api.h"
#include "devserver/server/dev_settings.h"
#include "tests/devserver/dev_server_fixture.h"

namespace quorvane::devserver::testing {
namespace {

class DevserverFeedSearchTest : public DevServerTest {};

TEST_F(DevserverFeedSearchTest, QueriesMatchTitlesAndAuthorNames) {
    const std::string token = api().signIn().access;
    Answer byTitle = api().get("/postables/feed?filter=all&q=VENEER&limit=100", token);
    ASSERT_EQ(byTitle.status, 200);
    ASSERT_TRUE(byTitle.body.is_array());
    ASSERT_FALSE(byTitle.body.empty());
    for (const auto& p : byTitle.body) EXPECT_NE(p.value("title", "").find("veneer"), std::string::npos) << p.dump();

    Answer byAuthor = api().get("/postables/feed?filter=all&q=chen&limit=100", token);
    ASSERT_EQ(byAuthor.status, 200);
    ASSERT_FALSE(byAuthor.body.empty());
    bool marcusOnly = true;
    for (const auto& p : byAuthor.body)
        if (p.value("ownerId", "") != demoMemberId("marcus-chen") &&
            (p.value("title", "") + p.value("description", "")).find("hen") == std::string::npos)
            marcusOnly = false;
    EXPECT_TRUE(marcusOnly);

    EXPECT_TRUE(api().get("/postables/feed?filter=all&q=no-such-words-anywhere", token).body.empty());
    EXPECT_EQ(api().get("/postables/feed?filter=all&q=chen").status, 401);
}

TEST_F(DevserverFeedSearchTest, EachMembersHomeFeedRunsToThreePagesOfTwenty) {
    for (const std::string& email : {std::string(), memberEmail("marcus-chen")}) {
        SCOPED_TRACE(email.empty() ? "demo" : email);
        const std::string token = email.empty() ? api().signIn().access : api().signIn(email, kTestPassword).access;
        std::set<std::string> ids;
        std::vector<std::size_t> sizes;
        for (int page = 1; page <= 4; ++page) {
            Answer a = api().get("/postables/feed?filter=all&limit=20&page=" + std::to_string(page), token);
            ASSERT_EQ(a.status, 200);
            sizes.push_back(a.body.size());
            for (const auto& p : a.body) EXPECT_TRUE(ids.insert(p.value("id", "")).second) << "twice: " << p.dump();
        }
        EXPECT_EQ(sizes[0], 20u);
        EXPECT_EQ(sizes[1], 20u);
        EXPECT_GT(sizes[2], 0u) << "a third page";
    }
}

TEST_F(DevserverFeedSearchTest, TheSeedPostsSettingAddsThatManyCasesWithAPhotoEach) {
    DevServerOptions options = testOptions(clock());
    options.settings["seed-posts"] = "500";
    startServer(std::move(options));
    // Another member than the authors reads every one, newest first, in pages.
    const std::string token = api().signIn(memberEmail("marcus-chen"), kTestPassword).access;
    std::set<std::string> seeded;
    std::set<std::string> owners;
    for (int page = 1; page <= 20; ++page) {
        Answer a = api().get("/postables/feed?filter=all&limit=100&page=" + std::to_string(page), token);
        ASSERT_EQ(a.status, 200);
        for (const auto& p : a.body) {
            if (p.value("title", "").rfind("Seeded case ", 0) != 0) continue;
            seeded.insert(p.value("id", ""));
            owners.insert(p.value("ownerId", ""));
        }
        if (a.body.size() < 100) break;
    }
    EXPECT_EQ(seeded.size(), 500u);
    EXPECT_TRUE(seeded.count(seededPostId(0)));
    EXPECT_TRUE(seeded.count(seededPostId(499)));
    EXPECT_GT(owners.size(), 2u) << "by several seeded members";
    for (int n : {0, 250, 499}) {
        Answer photos = api().get("/photos/parent/" + seededPostId(n), token);
        ASSERT_EQ(photos.status, 200);
        const Json list = photos.body.is_object() && photos.body.contains("data") ? photos.body["data"] : photos.body;
        ASSERT_EQ(list.size(), 1u) << n;
    }
    // Someone else's seeded case stays theirs.
    std::string theirs;
    for (int n = 0; n < 10 && theirs.empty(); ++n) {
        Answer post = api().get("/postables/" + seededPostId(n), token);
        ASSERT_EQ(post.status, 200);
        if (post.body.value("ownerId", "") != demoMemberId("marcus-chen")) theirs = seededPostId(n);
    }
    ASSERT_FALSE(theirs.empty());
    EXPECT_NE(api().del("/cases/" + theirs, token).status, 200);
    EXPECT_EQ(api().get("/postables/" + theirs, token).status, 200);
    EXPECT_EQ(api().get("/postables/" + theirs).status, 401);
    EXPECT_EQ(api().get("/postables/" + seededPostId(500), token).status, 404) << "no more than asked";
}

TEST(DevserverSeedPostsSettingTest, OnlyAWholeNumberUpTo5000IsTaken) {
    auto noEnvironment = [](const std::string&) -> std::optional<std::string> { return std::nullopt; };
    for (const char* good : {"0", "1", "500", "5000"})
        EXPECT_TRUE(parseDevSettings({"--seed-posts", good}, noEnvironment).settings) << good;
    for (const char* bad : {"", "-1", "5001", "12345", "1e3", "500x", " 5"}) {
        const auto parsed = parseDevSettings({"--seed-posts", bad}, noEnvironment);
        EXPECT_FALSE(parsed.settings) << bad;
        EXPECT_NE(parsed.error.find("seed-posts is 0 to 5000"), std::string::npos) << bad << ": " << parsed.error;
    }
}

TEST_F(DevserverFeedSearchTest, NumbersThatAreNotWholeAndFiltersItDoesNotKnowAreRefused) {
    const std::string token = api().signIn().access;
    for (const char* query : {"page=two", "page=1.5", "page=", "page=0", "page=1e3", "page=0x10", "page=%5B1%5D",
                              "limit=lots", "limit=-1", "limit=101", "limit=true", "limit=20.0", "filter=42",
                              "filter=ALL", "filter=%7B%7D", "filter=all%27%3B"}) {
        Answer a = api().get(std::string("/postables/feed?") + query, token);
        EXPECT_EQ(a.status, 400) << query;
        EXPECT_EQ(a.body.value("error", ""), "invalid_request") << query << " " << a.body.dump();
    }
    // A query of quotes and markup is text like any other: nothing found.
    for (const char* q : {"%27%20OR%201%3D1", "%3Cb%3E", "%00"}) {
        Answer a = api().get(std::string("/postables/feed?filter=all&q=") + q, token);
        EXPECT_EQ(a.status, 200) << q;
        EXPECT_TRUE(a.body.is_array() && a.body.empty()) << q;
    }
}

}  // namespace
}  // namespace quorvane::devserver::testing
