// The search without a screen: matching and ordering without regard to
// case, the server search with its query, the device fallback and its
// failure, a failing member list, and a newer query always winning over
// an older answer that comes late.
#include "app/views/search/search.h"

#include <gtest/gtest.h>

#include "app/models/cases/case_model.h"
#include "app/providers/articles/articles_provider.h"
#include "app/providers/cases/case_lists.h"
#include "app/providers/user/user_lookups.h"
#include "platform/state/providers.h"
#include "tests/app/views/postable/harness.h"

namespace postable_fakes {
namespace {

using quorvane::Search;
using quorvane::searchProvider;
using quorvane::SearchResults;

PostablePtr caseTitled(const std::string& id, const std::string& title) {
    CaseFields f;
    f.id = id;
    f.ownerId = "owner";
    f.title = title;
    f.published = true;
    return std::make_shared<CaseModel>(std::move(f));
}

quorvane::UserModel memberNamed(const std::string& id, const std::string& first, const std::string& last) {
    quorvane::UserModel m;
    m.id = id;
    m.firstName = first;
    m.lastName = last;
    return m;
}

// The server's search: each query answers when the test says, or fails.
class QueryPosts final : public FakePosts {
public:
    using FakePosts::FakePosts;
    Future<PostablePage> getFilteredPostables(PostableFeedFilter filter, int page,
                                              std::optional<std::string> query) override {
        asked.push_back({filter, page, query});
        if (fail) return Future<PostablePage>::failed(std::make_exception_ptr(std::runtime_error("down")));
        pending.emplace_back();
        return pending.back().future();
    }
    struct Ask {
        PostableFeedFilter filter;
        int page;
        std::optional<std::string> query;
    };
    std::vector<Ask> asked;
    std::vector<platform::Promise<PostablePage>> pending;
    bool fail = false;
};

class Members final : public quorvane::AllUsersController {
public:
    explicit Members(std::vector<quorvane::UserModel> m, bool failing = false) : m_(std::move(m)), failing_(failing) {}
    platform::Future<quorvane::MemberList> build() override {
        if (failing_) return platform::Future<quorvane::MemberList>::failed(std::make_exception_ptr(std::runtime_error("x")));
        return platform::makeReadyFuture(quorvane::MemberList(m_));
    }

private:
    std::vector<quorvane::UserModel> m_;
    bool failing_;
};

struct SearchHarness {
    explicit SearchHarness(std::vector<quorvane::UserModel> members, bool membersFail = false,
                           platform::AsyncValue<std::vector<PostablePtr>> device = platform::AsyncValue<std::vector<PostablePtr>>::data({}))
        : h(overrides(std::move(members), membersFail, std::move(device))) {
        // Every other answer of the post fakes is unused here.
        sub = platform::listen(*h.container, searchProvider, [](const auto*, const auto&) {});
    }
    std::vector<platform::ProviderOverride> overrides(std::vector<quorvane::UserModel> members, bool fail,
                                                      platform::AsyncValue<std::vector<PostablePtr>> device) {
        std::vector<platform::ProviderOverride> o;
        o.push_back(postableRepositoryProvider.overrideWithValue(std::static_pointer_cast<PostableRepository>(repo)));
        o.push_back(allUsersControllerProvider.overrideWith(
            [members, fail] { return std::make_shared<Members>(members, fail); }));
        o.push_back(publishedCasesProvider.overrideWithValue(device));
        o.push_back(articlesProvider.overrideWithValue(platform::AsyncValue<std::vector<PostablePtr>>::data({})));
        return o;
    }
    std::shared_ptr<Search> search() { return platform::notifier(*h.container, searchProvider); }
    SearchResults results() { return platform::read(*h.container, searchProvider); }
    std::vector<std::string> names() {
        std::vector<std::string> out;
        for (const auto& hit : results()) {
            if (auto* p = hit.post()) out.push_back(quorvane::postResultName(**p));
            if (auto* m = hit.member()) out.push_back(m->displayName());
        }
        return out;
    }
    void loadMembers() {
        platform::read(*h.container, allUsersControllerProvider);
        h.idle();
    }

    // A container of its own: the search's repository is the one above.
    struct Loop {
        explicit Loop(std::vector<platform::ProviderOverride> o) {
            platform::ProviderContainer::Options options;
            options.overrides = std::move(o);
            container = std::make_unique<platform::ProviderContainer>(std::move(options));
        }
        ~Loop() {
            container.reset();
            loop.runUntilIdle();
        }
        void idle() { loop.runUntilIdle(); }
        platform::TestEventLoop loop;
        std::unique_ptr<platform::ProviderContainer> container;
    };
    Calls calls{nullptr};
    std::shared_ptr<QueryPosts> repo = std::make_shared<QueryPosts>(calls);
    Loop h;
    // Keeps the auto-disposed search alive, as the bar does.
    platform::ProviderSubscription sub;
};

TEST(MatchesQueryTest, TrimmedLowerCasedContainmentAndEmptyMatchesAll) {
    const std::tuple<std::string, std::string, bool> cases[] = {
        {"Dana Reyes", "rey", true},   {"Dana Reyes", "  DANA ", true}, {"Dana Reyes", "", true},
        {"Dana Reyes", "   ", true},    {"Dana Reyes", "marcus", false}, {"Émile Zola", "émile", true},
        {"ÉMILE", "émile", true},      {"", "a", false},
    };
    for (const auto& [text, query, match] : cases) EXPECT_EQ(quorvane::matchesQuery(text, query), match) << text << "/" << query;
}

TEST(SearchTest, MembersAndServerPostsMergedByNameWithoutRegardToCase) {
    SearchHarness s({memberNamed("u1", "bob", "Stone"), memberNamed("u2", "Alma", "Ruiz"), memberNamed("u3", "Zed", "Ng")});
    s.loadMembers();
    auto done = s.search()->search("  ");
    s.h.idle();
    ASSERT_EQ(s.repo->asked.size(), 1u);
    EXPECT_EQ(s.repo->asked[0].filter, PostableFeedFilter::all);
    EXPECT_EQ(s.repo->asked[0].page, 1);
    // A blank query sends no q and matches every member.
    EXPECT_FALSE(s.repo->asked[0].query);
    s.repo->pending[0].setValue(PostablePage{false, 1, {caseTitled("c1", "Bridge prep"), caseTitled("c2", "apex")}});
    s.h.idle();
    EXPECT_EQ(s.names(), (std::vector<std::string>{"Alma Ruiz", "apex", "Bob Stone", "Bridge prep", "Zed Ng"}));
}

TEST(SearchTest, EqualNamesKeepTheMembersFirstInTheirOrderThenThePosts) {
    const std::vector<quorvane::UserModel> members = {memberNamed("u1", "Sam", "Lee"), memberNamed("u2", "Ada", "Ko"),
                                                      memberNamed("u3", "sam", "LEE")};
    const SearchResults merged =
        quorvane::mergeSearchResults(members, {caseTitled("c1", "SAM LEE"), nullptr, caseTitled("c2", "ada ko")});
    std::vector<std::string> order;
    for (const auto& hit : merged) order.push_back(hit.member() ? hit.member()->id.value_or("") : (*hit.post())->id());
    EXPECT_EQ(order, (std::vector<std::string>{"u2", "c2", "u1", "u3", "c1"}));
    for (const auto& hit : merged) EXPECT_EQ(hit.name, quorvane::searchFold(hit.name));
}

TEST(SearchTest, TheServersPostsAreTakenAsTheyCameWithoutMatchingThemAgain) {
    SearchHarness s({memberNamed("u1", "Ana", "Lee")});
    s.loadMembers();
    auto done = s.search()->search(" ana ");
    s.h.idle();
    EXPECT_EQ(s.repo->asked.at(0).query, std::optional<std::string>("ana"));
    s.repo->pending[0].setValue(PostablePage{false, 1, {caseTitled("c1", "Crown by Ana"), caseTitled("c2", "Unrelated")}});
    s.h.idle();
    EXPECT_EQ(s.names(), (std::vector<std::string>{"Ana Lee", "Crown by Ana", "Unrelated"}));
}

TEST(SearchTest, AFailingServerSearchFallsBackToTheLoadedCases) {
    SearchHarness s({}, false,
                    platform::AsyncValue<std::vector<PostablePtr>>::data(
                        {caseTitled("c1", "Molar crown"), caseTitled("c2", "Implant"), caseTitled("c3", "crown lengthening")}));
    s.repo->fail = true;
    s.loadMembers();
    auto done = s.search()->search("CROWN");
    s.h.idle();
    EXPECT_EQ(s.names(), (std::vector<std::string>{"crown lengthening", "Molar crown"}));
}

TEST(SearchTest, AFailingDeviceSourceOrMemberListEndsWithNoResults) {
    {
        SearchHarness s({memberNamed("u1", "Ana", "Lee")}, false,
                        platform::AsyncValue<std::vector<PostablePtr>>::error(std::make_exception_ptr(std::runtime_error("x"))));
        s.repo->fail = true;
        s.loadMembers();
        auto done = s.search()->search("ana");
        s.h.idle();
        EXPECT_TRUE(s.results().empty());
    }
    {
        SearchHarness s({memberNamed("u1", "Ana", "Lee")}, true);
        s.loadMembers();
        auto done = s.search()->search("ana");
        s.h.idle();
        EXPECT_TRUE(s.results().empty());
        EXPECT_TRUE(s.repo->asked.empty());
    }
}

TEST(SearchTest, ANewerQueryWinsOverAnOlderAnswerThatComesLate) {
    SearchHarness s({});
    s.loadMembers();
    auto first = s.search()->search("cr");
    auto second = s.search()->search("crown");
    s.h.idle();
    ASSERT_EQ(s.repo->pending.size(), 2u);
    s.repo->pending[1].setValue(PostablePage{false, 1, {caseTitled("c2", "Crown")}});
    s.h.idle();
    s.repo->pending[0].setValue(PostablePage{false, 1, {caseTitled("c1", "Crest"), caseTitled("c2", "Crown")}});
    s.h.idle();
    EXPECT_EQ(s.names(), (std::vector<std::string>{"Crown"}));
    // Clearing drops an answer still on its way.
    auto third = s.search()->search("implant");
    s.h.idle();
    s.search()->clear();
    s.repo->pending[2].setValue(PostablePage{false, 1, {caseTitled("c3", "Implant")}});
    s.h.idle();
    EXPECT_TRUE(s.results().empty());
}

}  // namespace
}  // namespace postable_fakes
