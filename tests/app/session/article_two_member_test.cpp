// The article page's article across a change of member, with the post
// repository on the real REST client against a loopback server that shows
// a draft to its author only: A reads A's draft, a second read of it is held
// on the wire, A signs out and B signs in. The provider reads again for B,
// who is refused, and A's answer let go after the switch never reaches B.
#include "tests/app/session/two_member_harness.h"

#include <nlohmann/json.hpp>

#include <atomic>

#include "app/views/articles/article_provider.h"

namespace quorvane::two_member {
namespace {

using nlohmann::json;

constexpr const char* kDraft = "a-draft";

class ArticleTwoMemberTest : public TwoMemberTest {
protected:
    void addRoutes() override {
        auto& http = server.server();
        // The post controller's feed: empty, so the article comes from its own read.
        http.Get("/postables", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(json{{"posts", json::array()}, {"page", 1}, {"totalPages", 1}}.dump(), "application/json");
        });
        http.Get(R"(/postables/([^/]+))", [this](const httplib::Request& req, httplib::Response& res) {
            const std::string id = req.matches[1];
            const std::string member = bearerMemberOf(req).value_or("");
            {
                std::lock_guard lock(backendMutex);
                draftReaders.push_back(member);
            }
            if (member == kMemberA && ++readsOfA == 2) draftHold.pass();
            if (id != kDraft || member != kMemberA) {
                res.status = 404;
                res.set_content("{}", "application/json");
            } else {
                res.set_content(json{{"id", id}, {"ownerId", kMemberA}, {"postableType", "article"},
                                     {"title", "A's unpublished notes"}, {"createdAt", "2030-04-01T09:00:00.000Z"},
                                     {"published", false}}
                                    .dump(),
                                "application/json");
            }
            if (member == kMemberA) ++answersToA;
        });
    }
    void TearDown() override {
        draftHold.release();
        TwoMemberTest::TearDown();
    }
    std::vector<platform::ProviderOverride> wiredOverrides() override { return {realPostRepository()}; }
    platform::AsyncValue<ArticleModel> draft() { return platform::read(*container, articleProvider(std::string(kDraft))); }
    std::vector<std::string> readers() {
        std::lock_guard lock(backendMutex);
        return draftReaders;
    }

    std::atomic<int> readsOfA{0};
    std::atomic<int> answersToA{0};
    std::vector<std::string> draftReaders;
    WireHold draftHold;
};

TEST_F(ArticleTwoMemberTest, AnArticleReadAnsweredAfterTheSwitchNeverReachesB) {
    // Every article the page's watcher is shown, from the release of A's answer on.
    std::atomic<bool> released{false};
    std::vector<std::string> ownersShownAfterRelease;
    auto page = platform::listen(*container, articleProvider(std::string(kDraft)),
                                 [&](const platform::AsyncValue<ArticleModel>*, const platform::AsyncValue<ArticleModel>& v) {
                                     if (released && v.valueOrNull()) ownersShownAfterRelease.push_back(v.valueOrNull()->ownerId());
                                 });
    ASSERT_TRUE(settleOpen([&] { return draft().hasValue(); }));
    EXPECT_EQ(draft().valueOrNull()->title(), "A's unpublished notes");
    EXPECT_EQ(readsOfA.load(), 1);

    // The article is read again for A (as an edit does); the server holds the answer.
    draftHold.hold();
    container->invalidate(articleProvider(std::string(kDraft)).def());
    ASSERT_TRUE(loop.runUntil([&] { return draftHold.arrived() == 1; }));

    switchToB();
    // B's own read of the draft has gone out, with B's token, and was refused.
    ASSERT_TRUE(settleOpen([&] {
        auto seen = readers();
        return std::find(seen.begin(), seen.end(), kMemberB) != seen.end() && !draft().isLoading();
    }));
    EXPECT_FALSE(draft().hasValue());

    // A's held answer now comes back.
    released = true;
    draftHold.release();
    ASSERT_TRUE(settleOpen([&] { return answersToA.load() == 2; }));
    settleFor(1s);

    EXPECT_TRUE(ownersShownAfterRelease.empty());
    EXPECT_FALSE(draft().hasValue());
    EXPECT_TRUE(draft().hasError());
    // The page opened afresh by B reads it once more and is refused too.
    page.close();
    settleFor(100ms);
    auto reopened = platform::listen(*container, articleProvider(std::string(kDraft)), [](auto*, auto&) {});
    ASSERT_TRUE(settleOpen([&] { return !draft().isLoading(); }));
    EXPECT_FALSE(draft().hasValue());
    EXPECT_EQ(readsOfA.load(), 2);
    reopened.close();
}

}  // namespace
}  // namespace quorvane::two_member
