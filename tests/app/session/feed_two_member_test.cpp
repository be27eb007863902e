// The feeds across a change of member, with the post repository on the real
// REST client against a loopback server that answers by the bearer's
// member: A loads the home feed, a space's feed and an article, starts a
// refresh that the server holds, and signs out; B signs in. B's feeds, the
// space cache and the single-post reads hold nothing of A's, and A's
// refresh answered after the switch never reaches B.
#include "tests/app/session/two_member_harness.h"

#include <nlohmann/json.hpp>

#include <atomic>

#include "app/views/articles/article_provider.h"
#include "app/views/feed/providers/feed_postables.h"
#include "app/views/feed/providers/feed_providers.h"
#include "app/views/postable/postable_controller.h"

namespace quorvane::two_member {
namespace {

using nlohmann::json;

constexpr const char* kSpace = "shared-space";

json caseJson(const std::string& id, const std::string& owner) {
    return json{{"id", id}, {"ownerId", owner}, {"postableType", "case"}, {"title", "Case " + id},
                {"createdAt", "2030-04-01T09:00:00.000Z"}, {"published", true}, {"isCaseDetailsFetched", true}};
}

std::string initialOf(const std::string& member) { return member.substr(member.size() - 1); }

std::vector<std::string> idsIn(const platform::AsyncValue<std::vector<PostablePtr>>& v) {
    std::vector<std::string> out;
    if (v.valueOrNull())
        for (const auto& p : *v.valueOrNull()) out.push_back(p->id());
    return out;
}

bool anyOfA(const std::vector<std::string>& ids) {
    for (const auto& id : ids)
        if (id.rfind("a-", 0) == 0) return true;
    return false;
}

class FeedTwoMemberTest : public TwoMemberTest {
protected:
    void addRoutes() override {
        auto& http = server.server();
        // Each member's own posts, by the bearer's member.
        http.Get("/postables", [this](const httplib::Request& req, httplib::Response& res) {
            const std::string member = bearerMemberOf(req).value_or("");
            if (member == kMemberA && holdARefresh.load()) refreshHold.pass();
            const std::string p = initialOf(member);
            json posts = json::array({caseJson(p + "-case", member), caseJson(p + "-case-2", member)});
            res.set_content(json{{"posts", posts}, {"page", 1}, {"totalPages", 1}}.dump(), "application/json");
        });
        http.Get(R"(/postables/space_postables/([^/]+))", [this](const httplib::Request& req, httplib::Response& res) {
            const std::string member = bearerMemberOf(req).value_or("");
            res.set_content(json::array({caseJson(initialOf(member) + "-space-case", member)}).dump(), "application/json");
        });
        http.Get(R"(/postables/([^/]+))", [this](const httplib::Request& req, httplib::Response& res) {
            const std::string id = req.matches[1];
            const std::string member = bearerMemberOf(req).value_or("");
            // An article only its author may read.
            if (id.rfind(initialOf(member) + "-", 0) != 0) {
                res.status = 404;
                res.set_content("{}", "application/json");
                return;
            }
            res.set_content(json{{"id", id}, {"ownerId", member}, {"postableType", "article"}, {"title", "Notes"},
                                 {"createdAt", "2030-04-01T09:00:00.000Z"}, {"published", true}}
                                .dump(),
                            "application/json");
        });
    }
    std::vector<platform::ProviderOverride> wiredOverrides() override { return {realPostRepository()}; }
    std::vector<std::string> controllerIds() {
        auto v = platform::read(*container, postableControllerProvider);
        std::vector<std::string> out;
        if (v.valueOrNull())
            for (const auto& p : v.valueOrNull()->postables) out.push_back(p->id());
        return out;
    }
    bool loaded(const std::string& firstId) {
        auto ids = controllerIds();
        return !ids.empty() && std::find(ids.begin(), ids.end(), firstId) != ids.end();
    }

    std::atomic<bool> holdARefresh{false};
    WireHold refreshHold;
};

TEST_F(FeedTwoMemberTest, BMeetsNoneOfAsPostsAndAsLateRefreshNeverReachesB) {
    const std::string space = kSpace;
    auto feed = platform::listen(*container, feedPostablesProvider(FeedKey{FeedType::global}), [](auto*, auto&) {});
    auto spaceFeed = platform::listen(*container, feedPostablesProvider(FeedKey{FeedType::space, space}), [](auto*, auto&) {});
    auto article = platform::listen(*container, postableProvider(std::string("a-article")), [](auto*, auto&) {});
    // The article page's own read of it.
    auto articlePage = platform::listen(*container, articleProvider(std::string("a-article")), [](auto*, auto&) {});
    ASSERT_TRUE(settleOpen([&] { return loaded("a-case"); }));
    ASSERT_TRUE(settleOpen([&] {
        return idsIn(platform::read(*container, feedPostablesProvider(FeedKey{FeedType::space, space}))) ==
               std::vector<std::string>{"a-space-case"};
    }));
    ASSERT_TRUE(settleOpen([&] { return platform::read(*container, postableProvider(std::string("a-article"))).hasValue(); }));
    ASSERT_TRUE(settleOpen([&] { return platform::read(*container, articleProvider(std::string("a-article"))).hasValue(); }));
    ASSERT_TRUE(platform::read(*container, spaceFeedCacheProvider)->lookup(space).has_value());

    // A pulls to refresh; the server holds the answer.
    holdARefresh = true;
    refreshHold.hold();
    auto refreshing = platform::notifier(*container, postableControllerProvider)->refreshFeed();
    ASSERT_TRUE(loop.runUntil([&] { return refreshHold.arrived() == 1; }));

    switchToB();
    refreshHold.release();
    settleFor(1s);
    ASSERT_TRUE(settleOpen([&] { return loaded("b-case"); }));
    settleFor(500ms);

    EXPECT_FALSE(anyOfA(controllerIds()));
    EXPECT_FALSE(anyOfA(idsIn(platform::read(*container, feedPostablesProvider(FeedKey{FeedType::global})))));
    ASSERT_TRUE(settleOpen([&] {
        return idsIn(platform::read(*container, feedPostablesProvider(FeedKey{FeedType::space, space}))) ==
               std::vector<std::string>{"b-space-case"};
    }));
    auto cached = platform::read(*container, spaceFeedCacheProvider)->lookup(space);
    ASSERT_TRUE(cached.has_value());
    for (const auto& p : cached->items) EXPECT_EQ(p->ownerId(), kMemberB);
    // A's article is not B's to read: fetched again for B, and refused.
    ASSERT_TRUE(settleOpen([&] { return !platform::read(*container, postableProvider(std::string("a-article"))).isLoading(); }));
    EXPECT_FALSE(platform::read(*container, postableProvider(std::string("a-article"))).hasValue());
    ASSERT_TRUE(settleOpen([&] { return !platform::read(*container, articleProvider(std::string("a-article"))).isLoading(); }));
    EXPECT_FALSE(platform::read(*container, articleProvider(std::string("a-article"))).hasValue());
    feed.close();
    spaceFeed.close();
    article.close();
    articlePage.close();
}

}  // namespace
}  // namespace quorvane::two_member
