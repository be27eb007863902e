// Organizations and memberships against a loopback server: the answer
// shapes the repository accepts and what it does with the rest, the lookup
// by id that answers from the global list and keeps a lone fetch five
// minutes, the fresh detail read, and a member's memberships grouped by
// organization family.
#include "tests/app/repositories/postable/postable_fixture.h"

#include "app/providers/organization/membership_controller.h"
#include "app/providers/organization/organization_by_id.h"
#include "app/providers/user/user_lookups.h"
#include "app/repositories/organization/organization_repository.h"
#include "app/services/practice/membership_list_seams.h"
#include "app/views/organization/providers/organization_providers.h"
#include "app/views/shared/providers/membership_providers.h"
#include "platform/state/providers.h"

namespace organization_providers_test {
namespace {

using namespace quorvane;
using Json = nlohmann::ordered_json;
using postable_test::failureOf;
using postable_test::settled;

Json org(const char* id, const char* name, const char* parent = nullptr) {
    Json o{{"id", id}, {"name", name}, {"organization_type", "private_practice"}};
    if (parent) o["parent_organization_id"] = parent;
    return o;
}

Json membership(const char* id, const char* organization, const char* start) {
    return Json{{"id", id}, {"userId", "u-1"}, {"organizationId", organization}, {"startDate", start}};
}

Json held(const char* id, const char* organization, bool current, const char* status = "active") {
    Json m = membership(id, organization, "2020-01-01");
    m["isCurrent"] = current;
    m["membershipStatus"] = status;
    return m;
}

Json typed(const char* id, const char* type) { return Json{{"id", id}, {"name", id}, {"organization_type", type}}; }

template <class P>
std::vector<std::string> idsIn(platform::ProviderContainer& c, const P& provider) {
    auto v = platform::read(c, provider);
    std::vector<std::string> out;
    if (v.hasValue() && !v.isLoading())
        for (const auto& m : *v.value()) out.push_back(m.id);
    return out;
}

class OrganizationProvidersTest : public ::testing::Test {
protected:
    void SetUp() override {
        auto& s = api.server();
        auto answer = [this](const httplib::Request& req, httplib::Response& res) {
            const auto a = script.next(req.method + " " + req.path, {404, Json{{"error", "not found"}}});
            res.status = a.first;
            if (a.first != 204) res.set_content(a.second.dump(), "application/json");
        };
        s.Get(".*", answer);
        s.Post(".*", answer);
        s.Patch(".*", answer);
        api.start();
    }
    void makeContainer(std::optional<std::string> signedIn = std::nullopt,
                       std::vector<platform::ProviderOverride> extra = {}) {
        ApiConfig config;
        config.apiBaseUrl = api.url();
        config.oauthClientId = "11111111-2222-3333-4444-555555555555";
        session.bearer = "member-token";
        platform::ProviderContainer::Options o;
        o.overrides.push_back(apiConfigProvider.overrideWithValue(config));
        o.overrides.push_back(restSessionHooksProvider.overrideWithValue(session.hooks()));
        o.overrides.push_back(currentUserIdProvider.overrideWithValue(signedIn));
        for (auto& e : extra) o.overrides.push_back(std::move(e));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
    }
    void TearDown() override {
        container.reset();
        api.stop();
    }
    std::shared_ptr<OrganizationRepository> repository() {
        return platform::read(*container, organizationRepositoryProvider);
    }
    std::size_t requestsTo(const std::string& path, const std::string& method = "GET") {
        std::size_t n = 0;
        for (const auto& r : api.requests())
            if (r.method == method && r.path == path) ++n;
        return n;
    }
    Json lastBody(const std::string& method) {
        const auto all = api.requests();
        for (auto it = all.rbegin(); it != all.rend(); ++it)
            if (it->method == method) return Json::parse(it->body);
        return nullptr;
    }
    std::vector<platform::ProviderOverride> wired() {
        std::vector<platform::ProviderOverride> o;
        o.push_back(userMembershipsProvider.overrideWith(loadUserMemberships));
        o.push_back(userPracticeMembershipsProvider.overrideWith(loadUserPracticeMemberships));
        return o;
    }
    // Waits for the organization of `id` while one listener holds it.
    std::optional<OrganizationModel> lookUp(const std::string& id) {
        auto hold = platform::listen(*container, organizationByIdProvider(id), [](const auto*, const auto&) {});
        auto found = settled(loop, platform::readFuture(*container, organizationByIdProvider(id)));
        hold.close();
        loop.runUntilIdle();
        return found;
    }

    platform::TestEventLoop loop;
    postable_test::RecordedReports reports;
    testing_http::LoopbackServer api;
    repository_test::Script script;
    testing_api::FakeSession session;
    std::unique_ptr<platform::ProviderContainer> container;
};

TEST_F(OrganizationProvidersTest, MembershipsInEveryShapeTheBackendAnswersWith) {
    makeContainer();
    const Json list = Json::array({membership("m1", "o1", "2024-01-01")});
    struct Case {
        const char* what;
        int status;
        Json body;
        std::size_t expected;
    };
    const Case cases[] = {
        {"bare", 200, list, 1},
        {"under data", 200, Json{{"data", list}}, 1},
        {"under data.memberships", 200, Json{{"data", {{"memberships", list}}}}, 1},
        {"under memberships", 200, Json{{"memberships", list}}, 1},
        {"under data.items", 200, Json{{"data", {{"items", list}}}}, 0},
        {"a success that is not 200", 203, list, 0},
    };
    for (const Case& c : cases) {
        script.push("GET /api/users/u-1/memberships", c.status, c.body);
        auto read = settled(loop, repository()->getUserMemberships("u-1"));
        EXPECT_EQ(read.size(), c.expected) << c.what;
    }
    // A membership without an id fails the read; so does an error status.
    script.push("GET /api/users/u-1/memberships", 200, Json::array({Json{{"userId", "u"}, {"organizationId", "o"}}}));
    EXPECT_NE(failureOf(loop, repository()->getUserMemberships("u-1")), nullptr);
    script.pushEvery("GET /api/users/u-1/memberships", 500, Json::object());
    EXPECT_NE(failureOf(loop, repository()->getUserMemberships("u-1")), nullptr);
    // An id is one path segment, whatever it holds.
    script.push("GET /api/users/a/../b?x/memberships", 200, list);
    EXPECT_EQ(settled(loop, repository()->getUserMemberships("a/../b?x")).size(), 1u);
}

TEST_F(OrganizationProvidersTest, OrganizationReadsNeverFail) {
    makeContainer();
    struct Case {
        const char* what;
        int status;
        Json body;
        std::optional<std::string> name;
    };
    const Case cases[] = {
        {"under data", 200, Json{{"data", org("o1", "Inner")}}, "Inner"},
        {"bare with an id", 200, org("o1", "Bare"), "Bare"},
        {"data a list, id at the top", 200, Json{{"data", Json::array()}, {"id", "o1"}, {"name", "Top"}}, "Top"},
        {"neither data nor id", 200, Json{{"name", "Nobody"}}, std::nullopt},
        {"not found", 404, Json::object(), std::nullopt},
        {"not an organization", 200, Json{{"data", {{"id", "o1"}}}}, std::nullopt},
    };
    for (const Case& c : cases) {
        script.push("GET /organizations/o1", c.status, c.body);
        auto found = settled(loop, repository()->getOrganizationById("o1"));
        EXPECT_EQ(found ? std::optional<std::string>(found->name) : std::nullopt, c.name) << c.what;
    }
    // The list asks for 50; one bad record empties it.
    Json many = Json::array();
    for (int i = 0; i < 51; ++i) many.push_back(org(("o" + std::to_string(i)).c_str(), "Practice"));
    script.push("GET /organizations", 200, many);
    EXPECT_EQ(settled(loop, repository()->getOrganizations()).size(), 51u);
    for (const auto& r : api.requests())
        if (r.path == "/organizations") {
            EXPECT_EQ(r.params.find("limit")->second, "50");
            EXPECT_EQ(r.params.find("offset")->second, "0");
        }
    // One bad record is left out, not the whole list.
    many[7].erase("name");
    script.push("GET /organizations", 200, many);
    EXPECT_EQ(settled(loop, repository()->getOrganizations()).size(), 50u);
    script.pushEvery("GET /organizations", 500, Json::object());
    EXPECT_TRUE(settled(loop, repository()->getOrganizations()).empty());
}

TEST_F(OrganizationProvidersTest, TheLookupAnswersFromTheListAndKeepsALoneFetchFiveMinutes) {
    makeContainer();
    script.push("GET /organizations", 200, Json::array({org("listed", "Lakeside Dental")}));
    auto keepList = platform::listen(*container, organizationsDataProvider, [](const auto*, const auto&) {});
    ASSERT_EQ(lookUp("listed")->name, "Lakeside Dental");
    EXPECT_EQ(requestsTo("/organizations/listed"), 0u);

    script.push("GET /organizations/alone", 200, Json{{"data", org("alone", "Gulf Coast Dental")}});
    ASSERT_EQ(lookUp("alone")->name, "Gulf Coast Dental");
    EXPECT_EQ(requestsTo("/organizations/alone"), 1u);
    // Within the five minutes: no new request.
    loop.advance(std::chrono::seconds(299));
    loop.runUntilIdle();
    ASSERT_EQ(lookUp("alone")->name, "Gulf Coast Dental");
    EXPECT_EQ(requestsTo("/organizations/alone"), 1u);
    // Five minutes after the last listener left: read again.
    loop.advance(std::chrono::seconds(301));
    loop.runUntilIdle();
    script.push("GET /organizations/alone", 200, Json{{"data", org("alone", "Gulf Coast Dental Partners")}});
    ASSERT_EQ(lookUp("alone")->name, "Gulf Coast Dental Partners");
    EXPECT_EQ(requestsTo("/organizations/alone"), 2u);
    EXPECT_FALSE(lookUp("missing").has_value());
    EXPECT_EQ(requestsTo("/organizations"), 1u) << "the list is read once";
    keepList.close();
}

TEST_F(OrganizationProvidersTest, TheDetailIsReadFreshAndSharedByItsWatchers) {
    makeContainer();
    script.push("GET /organizations/o1", 200, Json{{"data", org("o1", "First")}});
    script.push("GET /organizations/o1", 200, Json{{"data", org("o1", "Second")}});
    auto a = platform::listen(*container, organizationDetailProvider("o1"), [](const auto*, const auto&) {});
    auto b = platform::listen(*container, organizationDetailProvider("o1"), [](const auto*, const auto&) {});
    EXPECT_EQ(settled(loop, platform::readFuture(*container, organizationDetailProvider("o1")))->name, "First");
    EXPECT_EQ(requestsTo("/organizations/o1"), 1u);
    platform::invalidate(*container, organizationDetailProvider("o1"));
    EXPECT_EQ(settled(loop, platform::readFuture(*container, organizationDetailProvider("o1")))->name, "Second");
    EXPECT_EQ(requestsTo("/organizations/o1"), 2u);
    EXPECT_EQ(requestsTo("/organizations"), 0u) << "the detail never reads the list";
    a.close();
    b.close();
}

TEST_F(OrganizationProvidersTest, AnotherMembersMembershipsGroupedUnderTheirParents) {
    makeContainer("me");
    script.push("GET /organizations", 200,
                Json::array({org("dso", "Gulf Coast Dental Partners"), org("stone-oak", "Stone Oak", "dso")}));
    // "alamo" is not in the list: its lone fetch fails, so it stands alone.
    script.push("GET /api/users/u-1/memberships", 200,
                Json{{"data", Json::array({membership("a", "alamo", "2023-01-01"), membership("s", "stone-oak", "2021-01-01"),
                                           membership("d", "dso", "2024-01-01")})}});
    auto hold = platform::listen(*container, userMembershipsGroupedProvider("u-1"), [](const auto*, const auto&) {});
    auto groups = settled(loop, platform::readFuture(*container, userMembershipsGroupedProvider("u-1")));
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].organizationId, "dso");
    EXPECT_EQ(groups[0].currentMembership->id, "s");
    EXPECT_EQ(groups[0].otherMemberships.front().id, "d");
    EXPECT_EQ(groups[1].organizationId, "alamo");
    EXPECT_EQ(requestsTo("/api/users/u-1/memberships"), 1u);
    hold.close();

    // Their memberships unreadable: the grouping fails.
    script.pushEvery("GET /api/users/u-2/memberships", 500, Json::object());
    auto failing = platform::listen(*container, userMembershipsGroupedProvider("u-2"), [](const auto*, const auto&) {});
    EXPECT_NE(failureOf(loop, platform::readFuture(*container, userMembershipsGroupedProvider("u-2"))), nullptr);
    failing.close();
}

TEST_F(OrganizationProvidersTest, TheSignedInMembersGroupsFollowTheirOwnList) {
    auto own = std::make_shared<std::vector<OrganizationMembershipModel>>();
    own->push_back(OrganizationMembershipModel::fromJson(membership("mine", "o1", "2024-01-01")));
    makeContainer("u-1", {userMembershipsProvider.overrideWith([own](platform::Ref) {
        return platform::Future<std::vector<OrganizationMembershipModel>>::ready(*own);
    })});
    script.push("GET /organizations", 200, Json::array({org("o1", "Lakeside Dental"), org("o2", "Saline")}));
    auto hold = platform::listen(*container, userMembershipsGroupedProvider("u-1"), [](const auto*, const auto&) {});
    auto groups = settled(loop, platform::readFuture(*container, userMembershipsGroupedProvider("u-1")));
    ASSERT_EQ(groups.size(), 1u);
    EXPECT_EQ(requestsTo("/api/users/u-1/memberships"), 0u) << "the own list, not a read of its own";
    own->push_back(OrganizationMembershipModel::fromJson(membership("new", "o2", "2025-01-01")));
    platform::invalidate(*container, userMembershipsProvider);
    loop.runUntilIdle();
    groups = settled(loop, platform::readFuture(*container, userMembershipsGroupedProvider("u-1")));
    EXPECT_EQ(groups.size(), 2u);
    hold.close();
}

TEST_F(OrganizationProvidersTest, TheOwnListReportsAFailureAndPassesItOn) {
    makeContainer("u-1", {userMembershipsProvider.overrideWith(loadUserMemberships)});
    script.pushEvery("GET /api/users/u-1/memberships", 500, Json::object());
    auto hold = platform::listen(*container, userMembershipsGroupedProvider("u-1"), [](const auto*, const auto&) {});
    EXPECT_NE(failureOf(loop, platform::readFuture(*container, userMembershipsGroupedProvider("u-1"))), nullptr)
        << "the own groups fail with the own list";
    ASSERT_FALSE(reports.all().empty());
    EXPECT_EQ(reports.all().back().function, "getUserMemberships");
    hold.close();
}

TEST_F(OrganizationProvidersTest, NobodySignedInFailsTheGroups) {
    makeContainer(std::nullopt);
    auto hold = platform::listen(*container, userMembershipsGroupedProvider("u-1"), [](const auto*, const auto&) {});
    EXPECT_NE(failureOf(loop, platform::readFuture(*container, userMembershipsGroupedProvider("u-1"))), nullptr);
    EXPECT_EQ(requestsTo("/api/users/u-1/memberships"), 0u);
    hold.close();
}

TEST_F(OrganizationProvidersTest, TheListIsKeptOnceReadButAFailedReadIsAskedAgain) {
    makeContainer();
    auto watchList = [&] {
        auto hold = platform::listen(*container, organizationsDataProvider, [](const auto*, const auto&) {});
        auto list = settled(loop, platform::readFuture(*container, organizationsDataProvider));
        hold.close();
        loop.runUntilIdle();
        return list.size();
    };
    script.push("GET /organizations", 500, Json::object());
    EXPECT_EQ(watchList(), 0u) << "a failure is an empty list";
    script.push("GET /organizations", 200, Json::array({org("o1", "Lakeside Dental")}));
    EXPECT_EQ(watchList(), 1u) << "the next watch asked again";
    const std::size_t asked = requestsTo("/organizations");
    EXPECT_EQ(watchList(), 1u);
    EXPECT_EQ(requestsTo("/organizations"), asked) << "a list that was read is kept";
}

TEST_F(OrganizationProvidersTest, TheCurrentAndThePracticeListsComeFromTheOwnList) {
    makeContainer("u-1", wired());
    script.push("GET /api/users/u-1/memberships", 200,
                Json{{"data", Json::array({held("now", "practice", true), held("past", "practice", false),
                                           held("pending", "school", true, "pending"), held("school", "school", true),
                                           held("gone", "missing", true)})}});
    script.push("GET /organizations/practice", 200, Json{{"data", typed("practice", "specialty_practice")}});
    script.push("GET /organizations/school", 200, Json{{"data", typed("school", "dental_school")}});
    auto current = platform::listen(*container, currentUserMembershipsProvider, [](const auto*, const auto&) {});
    auto practices = platform::listen(*container, userPracticeMembershipsProvider, [](const auto*, const auto&) {});
    settled(loop, platform::readFuture(*container, currentUserMembershipsProvider));
    settled(loop, platform::readFuture(*container, userPracticeMembershipsProvider));
    EXPECT_EQ(idsIn(*container, currentUserMembershipsProvider), (std::vector<std::string>{"now", "school", "gone"}));
    EXPECT_EQ(idsIn(*container, userPracticeMembershipsProvider), (std::vector<std::string>{"now", "past"}))
        << "past ones included, an organization not found drops its own";
    EXPECT_EQ(requestsTo("/api/users/u-1/memberships"), 1u) << "both from the one list";
    EXPECT_EQ(requestsTo("/organizations/practice"), 1u) << "each organization read once";
    current.close();
    practices.close();
}

TEST_F(OrganizationProvidersTest, NobodySignedInIsEmptyListsWithoutARequest) {
    makeContainer(std::nullopt, wired());
    auto a = platform::listen(*container, currentUserMembershipsProvider, [](const auto*, const auto&) {});
    auto b = platform::listen(*container, practiceMembershipsGroupedProvider, [](const auto*, const auto&) {});
    EXPECT_TRUE(settled(loop, platform::readFuture(*container, userMembershipsProvider)).empty());
    EXPECT_TRUE(settled(loop, platform::readFuture(*container, currentUserMembershipsProvider)).empty());
    EXPECT_TRUE(settled(loop, platform::readFuture(*container, userPracticeMembershipsProvider)).empty());
    EXPECT_TRUE(settled(loop, platform::readFuture(*container, practiceMembershipsGroupedProvider)).empty());
    EXPECT_TRUE(api.requests().empty());
    a.close();
    b.close();
}

TEST_F(OrganizationProvidersTest, AControllerWriteReloadsTheOwnListsAndNobodyElses) {
    makeContainer("u-1", wired());
    script.pushEvery("GET /api/users/u-1/memberships", 200, Json{{"data", Json::array({held("mine", "o1", true)})}});
    script.pushEvery("GET /api/users/u-2/memberships", 200, Json{{"data", Json::array({held("theirs", "o1", true)})}});
    script.pushEvery("GET /organizations", 200, Json::array({org("o1", "Lakeside Dental")}));
    std::vector<std::string> states;
    auto controllerWatch = platform::listen(*container, membershipControllerProvider,
                                            [&](const auto*, const platform::AsyncValue<std::monostate>& v) {
                                                states.push_back(v.isLoading() ? "loading" : v.hasError() ? "failed" : "idle");
                                            });
    auto own = platform::listen(*container, userMembershipsGroupedProvider("u-1"), [](const auto*, const auto&) {});
    auto other = platform::listen(*container, userMembershipsGroupedProvider("u-2"), [](const auto*, const auto&) {});
    auto current = platform::listen(*container, currentUserMembershipsProvider, [](const auto*, const auto&) {});
    settled(loop, platform::readFuture(*container, userMembershipsGroupedProvider("u-1")));
    settled(loop, platform::readFuture(*container, userMembershipsGroupedProvider("u-2")));
    settled(loop, platform::readFuture(*container, currentUserMembershipsProvider));
    auto controller = platform::notifier(*container, membershipControllerProvider);
    states.clear();

    // An add: the own list and what is built on it read again.
    script.push("POST /api/users/u-1/memberships", 201, Json{{"data", held("added", "o1", true)}});
    MembershipCreate create;
    create.organizationId = "o1";
    create.userId = "u-1";
    create.role = OrganizationRoleType::resident;
    EXPECT_EQ(settled(loop, controller->addMembership(create)).id, "added");
    EXPECT_EQ(lastBody("POST").dump(), R"({"organizationId":"o1","roleType":"resident","isPrimary":false,"isCurrent":true})");
    settled(loop, platform::readFuture(*container, userMembershipsGroupedProvider("u-1")));
    settled(loop, platform::readFuture(*container, currentUserMembershipsProvider));
    EXPECT_EQ(requestsTo("/api/users/u-1/memberships"), 2u);
    EXPECT_EQ(requestsTo("/api/users/u-2/memberships"), 1u) << "another member's groups are left alone";
    EXPECT_EQ(states, (std::vector<std::string>{"loading", "idle"}));

    // An acknowledgement only: nothing answered, the lists still reload, idle.
    states.clear();
    script.push("PATCH /api/users/u-1/memberships/by-id/mine", 200, Json{{"id", "mine"}, {"status", "updated"}});
    auto placed = controller->applyPositionToLocations({}, "mine", "o2");
    EXPECT_FALSE(settled(loop, placed).has_value());
    EXPECT_EQ(lastBody("PATCH").dump(), R"({"membershipScope":"selected_locations","organizationId":"o2"})")
        << "no location ids when the list is empty";
    settled(loop, platform::readFuture(*container, currentUserMembershipsProvider));
    EXPECT_EQ(requestsTo("/api/users/u-1/memberships"), 3u);
    EXPECT_EQ(states, (std::vector<std::string>{"loading", "idle"}));

    // A failure: reported under the operation, kept, and passed on.
    states.clear();
    script.push("PATCH /api/users/u-1/memberships/by-id/mine", 500, Json::object());
    MembershipUpdate update;
    update.clearEndDate = true;
    EXPECT_NE(failureOf(loop, controller->updateMembership("mine", update)), nullptr);
    EXPECT_EQ(lastBody("PATCH").dump(), R"({"endDate":null})");
    ASSERT_FALSE(reports.all().empty());
    EXPECT_EQ(reports.all().back().function, "updateMembership");
    EXPECT_EQ(states, (std::vector<std::string>{"loading", "failed"}));
    EXPECT_EQ(requestsTo("/api/users/u-1/memberships"), 3u) << "nothing reloads after a failure";
    EXPECT_EQ(requestsTo("/api/users/u-2/memberships"), 1u);
    controllerWatch.close();
    own.close();
    other.close();
    current.close();
}

}  // namespace
}  // namespace organization_providers_test
