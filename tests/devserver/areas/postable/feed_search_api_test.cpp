// The feed's search: `q` finds posts by their titles and by their authors'
// names, without regard to case, and only among the posts the member may
// read; the home feed's seeded posts run to three pages; the feed's query
// refused when its numbers or its filter are not what they should be.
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
