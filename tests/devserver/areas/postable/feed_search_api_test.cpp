// The feed's search: `q` finds posts by their titles and by their authors'
// names, without regard to case, and only among the posts the member may
// read.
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

}  // namespace
}  // namespace quorvane::devserver::testing
