// The case lists over the post controller on fake repositories, with the
// lists' source as the production wiring fills it: loading states, the
// filters, shared keyed instances and a deleted case leaving every list.
#include "app/providers/cases/case_lists.h"

#include "app/views/postable/postable_controller.h"
#include "platform/state/providers.h"
#include "tests/app/providers/cases/wired_case_source.h"
#include "tests/app/views/postable/harness.h"

namespace postable_fakes {
namespace {

PostablePtr listCase(const std::string& id, const std::string& owner, bool published, bool featured) {
    CaseFields f;
    f.id = id;
    f.ownerId = owner;
    f.title = "Case " + id;
    f.createdAt = platform::DateTime::utc(2026, 1, 5, 10);
    f.published = published;
    f.featured = featured;
    return std::make_shared<CaseModel>(std::move(f));
}

// The member's id, answered when the test says; made on the harness's loop.
struct PendingUid {
    std::optional<platform::Promise<std::string>> promise;
    platform::Promise<std::string>& get() {
        if (!promise) promise.emplace();
        return *promise;
    }
    void setValue(const std::string& id) { get().setValue(id); }
};

std::vector<platform::ProviderOverride> wiredCaseSource(std::shared_ptr<PendingUid> uid) {
    std::vector<platform::ProviderOverride> out = quorvane::testing::wiredCaseListSource();
    out.push_back(currentUIDAsyncProvider.overrideWith([uid](platform::Ref) { return uid->get().future(); }));
    return out;
}

std::vector<std::string> idsOf(const CaseList& list) {
    std::vector<std::string> out;
    if (const auto* v = list.valueOrNull())
        for (const auto& p : *v) out.push_back(p->id());
    return out;
}

class CaseListsTest : public ::testing::Test {
protected:
    std::shared_ptr<PendingUid> uid = std::make_shared<PendingUid>();
    Harness h{wiredCaseSource(uid)};
    std::vector<platform::ProviderSubscription> subs;

    template <class P>
    CaseList watch(const P& p) {
        subs.push_back(platform::listen(*h.container, p, [](auto*, const auto&) {}));
        h.drain();
        return platform::read(*h.container, p);
    }
    void load(std::vector<PostablePtr> posts) {
        h.posts->pages[1] = Harness::page(1, std::move(posts), false);
        subs.push_back(platform::listen(*h.container, postableControllerProvider, [](auto*, const auto&) {}));
        h.drain();
    }
};

TEST_F(CaseListsTest, EveryListIsLoadingBeforeTheControllersFirstLoadEnds) {
    h.posts->hold = true;
    load({});
    uid->setValue("me");
    h.drain();
    for (const CaseList& l : {watch(allCasesProvider), watch(personalCasesProvider), watch(personalFeaturedCasesProvider),
                              watch(publishedCasesProvider), watch(featuredCasesProvider("me")),
                              watch(publishedCasesByUserProvider("me"))}) {
        EXPECT_TRUE(l.isLoading());
        EXPECT_FALSE(l.hasValue());
    }
}

TEST_F(CaseListsTest, ListsKeepTheControllersOrderAndOnlyCases) {
    load({listCase("c1", "me", true, true), anArticle("a1"), aText("t1"), listCase("c2", "other", true, false),
          listCase("c3", "me", false, true), listCase("c4", "me", true, false)});
    uid->setValue("me");
    h.drain();
    EXPECT_EQ(idsOf(watch(allCasesProvider)), (std::vector<std::string>{"c1", "c2", "c3", "c4"}));
    EXPECT_EQ(idsOf(watch(personalCasesProvider)), (std::vector<std::string>{"c1", "c3", "c4"}));
    EXPECT_EQ(idsOf(watch(personalFeaturedCasesProvider)), (std::vector<std::string>{"c1", "c3"}));
    EXPECT_EQ(idsOf(watch(publishedCasesProvider)), (std::vector<std::string>{"c1", "c2", "c4"}));
    // Published and featured, by that owner: an unpublished featured case is in neither keyed list.
    EXPECT_EQ(idsOf(watch(featuredCasesProvider("me"))), (std::vector<std::string>{"c1"}));
    EXPECT_EQ(idsOf(watch(publishedCasesByUserProvider("me"))), (std::vector<std::string>{"c1", "c4"}));
    EXPECT_EQ(idsOf(watch(publishedCasesByUserProvider("other"))), (std::vector<std::string>{"c2"}));
    EXPECT_TRUE(idsOf(watch(featuredCasesProvider("other"))).empty());
}

TEST_F(CaseListsTest, PersonalListsWaitForTheMembersIdWhileTheOthersHaveData) {
    load({listCase("c1", "me", true, true)});
    EXPECT_EQ(idsOf(watch(allCasesProvider)), std::vector<std::string>{"c1"});
    EXPECT_TRUE(watch(personalCasesProvider).isLoading());
    EXPECT_TRUE(watch(personalFeaturedCasesProvider).isLoading());
    uid->setValue("me");
    h.drain();
    EXPECT_EQ(idsOf(platform::read(*h.container, personalFeaturedCasesProvider)), std::vector<std::string>{"c1"});
}

TEST_F(CaseListsTest, ARefreshMakesEveryListLoadingAgainAndADeletionLeavesThemAll) {
    load({listCase("c1", "me", true, true), listCase("c2", "me", true, true)});
    uid->setValue("me");
    h.drain();
    watch(publishedCasesProvider);
    watch(featuredCasesProvider("me"));
    watch(personalFeaturedCasesProvider);
    // The controller loads again while it holds its posts.
    h.posts->hold = true;
    h.container->invalidate(postableControllerProvider.def());
    h.idle();
    EXPECT_TRUE(platform::read(*h.container, publishedCasesProvider).isLoading());
    EXPECT_TRUE(platform::read(*h.container, featuredCasesProvider("me")).isLoading());
    h.posts->hold = false;
    h.posts->held.front().setValue(Harness::page(1, {listCase("c1", "me", true, true), listCase("c2", "me", true, true)}, false));
    h.drain();
    EXPECT_EQ(idsOf(platform::read(*h.container, featuredCasesProvider("me"))), (std::vector<std::string>{"c1", "c2"}));

    platform::notifier(*h.container, postableControllerProvider)->deleteCase("c1").ignore();
    h.drain();
    for (const CaseList& l : {platform::read(*h.container, publishedCasesProvider),
                              platform::read(*h.container, featuredCasesProvider("me")),
                              platform::read(*h.container, personalFeaturedCasesProvider)})
        EXPECT_EQ(idsOf(l), std::vector<std::string>{"c2"});
}

TEST_F(CaseListsTest, ReadersOfOneMembersListShareOneInstanceNamedByTheId) {
    load({listCase("c1", "a", true, true)});
    const std::string name = featuredCasesProvider("a").def().name;
    EXPECT_EQ(name.rfind("featuredCasesProvider(", 0), 0u) << name;
    EXPECT_NE(name.find('a', std::string("featuredCasesProvider(").size()), std::string::npos) << name;
    EXPECT_EQ(&featuredCasesProvider("a").def(), &featuredCasesProvider("a").def());
    watch(featuredCasesProvider("a"));
    watch(featuredCasesProvider("a"));
    auto first = h.container->existing(featuredCasesProvider("a").def());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->listenerCount(), 2);
    EXPECT_NE(h.container->existing(featuredCasesProvider("b").def()), first);
}

}  // namespace
}  // namespace postable_fakes
