// Member A's practice memberships, grouped memberships and practice search
// still on the wire when A signs out and member B signs in: B's lists are
// B's alone, A's late answers land nowhere, and B's reads go out with B's
// bearer.
#include "tests/app/session/two_member_harness.h"

#include "app/providers/organization/membership_controller.h"
#include "app/providers/practice/practice_search_controller.h"
#include "app/services/practice/membership_list_seams.h"
#include "app/views/shared/providers/membership_providers.h"

namespace quorvane::two_member {
namespace {

class MembershipTwoMemberTest : public TwoMemberTest {
protected:
    void addRoutes() override {
        server.server().Get(R"(/api/users/([^/]+)/memberships)", [this](const httplib::Request& req, httplib::Response& res) {
            const std::string member = memberOf(req);
            {
                std::lock_guard<std::mutex> lock(backendMutex);
                readers.push_back(member + ":" + req.matches[1].str());
            }
            if (member == kMemberA) listHold.pass();
            const std::string owner = req.matches[1].str();
            nlohmann::json m{{"id", owner + "-m"}, {"userId", owner}, {"organizationId", owner + "-practice"},
                             {"roleType", "owner"}, {"organizationType", "practice"}};
            res.set_content(nlohmann::json{{"success", true}, {"data", nlohmann::json::array({m})}}.dump(),
                            "application/json");
        });
        server.server().Get("/organizations", [this](const httplib::Request& req, httplib::Response& res) {
            const std::string member = memberOf(req);
            {
                std::lock_guard<std::mutex> lock(backendMutex);
                listReaders.push_back(member);
            }
            // Each member's list names their own practice's parent.
            nlohmann::json o{{"id", member + "-practice"}, {"name", member + " Dental"},
                             {"parent_organization_id", member + "-dso"}};
            res.set_content(nlohmann::json::array({o}).dump(), "application/json");
        });
        server.server().Post(R"(/api/users/([^/]+)/memberships)", [this](const httplib::Request& req, httplib::Response& res) {
            const std::string member = memberOf(req);
            if (member == kMemberA) writeHold.pass();
            const std::string owner = req.matches[1].str();
            nlohmann::json m{{"id", owner + "-added"}, {"userId", owner}, {"organizationId", owner + "-school"},
                             {"roleType", "resident"}};
            res.status = 201;
            res.set_content(nlohmann::json{{"success", true}, {"data", m}}.dump(), "application/json");
        });
        // One organization: a practice, under its member's DSO as that member sees it.
        server.server().Get(R"(/organizations/([^/]+))", [this](const httplib::Request& req, httplib::Response& res) {
            const std::string member = memberOf(req);
            const std::string id = req.matches[1].str();
            nlohmann::json o{{"id", id}, {"name", id}, {"organization_type", "private_practice"}};
            if (id == member + "-practice") o["parent_organization_id"] = member + "-dso";
            res.set_content(nlohmann::json{{"data", o}}.dump(), "application/json");
        });
        server.server().Post("/api/practices/search", [this](const httplib::Request& req, httplib::Response& res) {
            const std::string member = memberOf(req);
            if (member == kMemberA) searchHold.pass();
            nlohmann::json p{{"id", member + "-practice"}, {"practice_name", member + " Dental"}};
            res.set_content(nlohmann::json{{"success", true},
                                           {"data", {{"practices", nlohmann::json::array({p})},
                                                     {"google_suggestions", nlohmann::json::array()}}}}
                                .dump(),
                            "application/json");
        });
    }
    std::vector<platform::ProviderOverride> wiredOverrides() override {
        return {userMembershipsProvider.overrideWith(loadUserMemberships),
                userPracticeMembershipsProvider.overrideWith(loadUserPracticeMemberships)};
    }
    std::string memberOf(const httplib::Request& req) {
        std::string bearer = req.get_header_value("Authorization");
        if (bearer.rfind("Bearer ", 0) == 0) bearer = bearer.substr(7);
        return subjectOf(bearer).value_or("");
    }
    std::vector<std::string> organizations() {
        auto v = platform::read(*container, userPracticeMembershipsProvider);
        std::vector<std::string> out;
        if (v.hasValue() && !v.isLoading())
            for (const auto& m : *v.value()) out.push_back(m.organizationId);
        return out;
    }

    std::vector<std::string> groupKeys(const std::string& member) {
        auto v = platform::read(*container, userMembershipsGroupedProvider(member));
        std::vector<std::string> out;
        if (v.hasValue() && !v.isLoading())
            for (const auto& g : *v.value()) out.push_back(g.organizationId);
        return out;
    }

    std::vector<std::string> idsOf(const platform::AsyncValue<std::vector<OrganizationMembershipModel>>& v) {
        std::vector<std::string> out;
        if (v.hasValue() && !v.isLoading())
            for (const auto& m : *v.value()) out.push_back(m.id);
        return out;
    }

    WireHold listHold;
    WireHold searchHold;
    WireHold writeHold;
    std::vector<std::string> readers;
    std::vector<std::string> listReaders;
};

TEST_F(MembershipTwoMemberTest, AsGroupsInFlightAtTheSwitchNeverReachB) {
    listHold.hold();
    auto own = platform::listen(*container, userMembershipsGroupedProvider(kMemberA), [](const auto*, const auto&) {});
    auto other = platform::listen(*container, userMembershipsGroupedProvider(kMemberB), [](const auto*, const auto&) {});
    ASSERT_TRUE(settleOpen([&] { return listHold.arrived() == 2; }));

    switchToB();
    auto ownB = platform::listen(*container, userMembershipsGroupedProvider(kMemberB), [](const auto*, const auto&) {});
    auto otherB = platform::listen(*container, userMembershipsGroupedProvider(kMemberA), [](const auto*, const auto&) {});
    listHold.release();
    ASSERT_TRUE(settleOpen([&] { return !groupKeys(kMemberB).empty() && !groupKeys(kMemberA).empty(); }));
    settleFor(200ms);

    // Grouped under the parents B's list names, read with B's bearer.
    EXPECT_EQ(groupKeys(kMemberB), std::vector<std::string>{std::string(kMemberB) + "-dso"});
    EXPECT_EQ(groupKeys(kMemberA), std::vector<std::string>{std::string(kMemberA) + "-practice"})
        << "A's practice is not in B's list: no parent";
    std::lock_guard<std::mutex> lock(backendMutex);
    ASSERT_GE(readers.size(), 4u);
    for (std::size_t i = 2; i < readers.size(); ++i)
        EXPECT_EQ(readers[i].substr(0, readers[i].find(':')), kMemberB) << readers[i];
    ASSERT_FALSE(listReaders.empty());
    EXPECT_EQ(listReaders.back(), kMemberB);
    own.close();
    other.close();
    ownB.close();
    otherB.close();
}

TEST_F(MembershipTwoMemberTest, AsPracticeGroupsInFlightAtTheSwitchNeverReachB) {
    listHold.hold();
    auto own = platform::listen(*container, practiceMembershipsGroupedProvider, [](const auto*, const auto&) {});
    ASSERT_TRUE(settleOpen([&] { return listHold.arrived() == 1; }));

    switchToB();
    auto ownB = platform::listen(*container, practiceMembershipsGroupedProvider, [](const auto*, const auto&) {});
    listHold.release();
    auto keys = [&] {
        auto v = platform::read(*container, practiceMembershipsGroupedProvider);
        std::vector<std::string> out;
        if (v.hasValue() && !v.isLoading())
            for (const auto& g : *v.value()) out.push_back(g.organizationId);
        return out;
    };
    ASSERT_TRUE(settleOpen([&] { return !keys().empty(); }));
    settleFor(200ms);

    // B's practice, under the parent B's list names; nothing of A's.
    EXPECT_EQ(keys(), std::vector<std::string>{std::string(kMemberB) + "-dso"});
    std::lock_guard<std::mutex> lock(backendMutex);
    ASSERT_FALSE(readers.empty());
    EXPECT_EQ(readers.back(), std::string(kMemberB) + ":" + kMemberB);
    own.close();
    ownB.close();
}

TEST_F(MembershipTwoMemberTest, AsMembershipsAndSearchAnsweredAfterTheSwitchNeverReachB) {
    listHold.hold();
    searchHold.hold();
    auto watching = platform::listen(*container, userPracticeMembershipsProvider, [](const auto*, const auto&) {});
    auto searchWatch = platform::listen(*container, practiceSearchControllerProvider, [](const auto*, const auto&) {});
    auto searching = platform::notifier(*container, practiceSearchControllerProvider)->searchPractices("dental");
    ASSERT_TRUE(settleOpen([&] { return listHold.arrived() == 1 && searchHold.arrived() == 1; }));

    switchToB();
    auto watchingB = platform::listen(*container, userPracticeMembershipsProvider, [](const auto*, const auto&) {});
    auto searchWatchB = platform::listen(*container, practiceSearchControllerProvider, [](const auto*, const auto&) {});
    listHold.release();
    searchHold.release();
    ASSERT_TRUE(settleOpen([&] { return !organizations().empty(); }));
    settleFor(200ms);

    EXPECT_EQ(organizations(), (std::vector<std::string>{std::string(kMemberB) + "-practice"}));
    // B's search state starts empty: A's answer does not show in it.
    auto search = platform::read(*container, practiceSearchControllerProvider);
    ASSERT_TRUE(search.hasValue());
    for (const auto& p : search.value()->practices) EXPECT_NE(p.id, std::string(kMemberA) + "-practice");
    std::lock_guard<std::mutex> lock(backendMutex);
    ASSERT_GE(readers.size(), 2u);
    EXPECT_EQ(readers.front(), std::string(kMemberA) + ":" + kMemberA);
    EXPECT_EQ(readers.back(), std::string(kMemberB) + ":" + kMemberB);
    watching.close();
    watchingB.close();
    searchWatch.close();
    searchWatchB.close();
}

TEST_F(MembershipTwoMemberTest, AsListAndAWriteInFlightAtTheSwitchNeverReachB) {
    listHold.hold();
    auto list = platform::listen(*container, userMembershipsProvider, [](const auto*, const auto&) {});
    auto current = platform::listen(*container, currentUserMembershipsProvider, [](const auto*, const auto&) {});
    auto controllerWatch = platform::listen(*container, membershipControllerProvider, [](const auto*, const auto&) {});
    ASSERT_TRUE(settleOpen([&] { return listHold.arrived() >= 1; })) << listHold.arrived();
    writeHold.hold();
    MembershipCreate create;
    create.organizationId = std::string(kMemberA) + "-school";
    create.userId = kMemberA;
    auto adding = platform::notifier(*container, membershipControllerProvider)->addMembership(create);
    ASSERT_TRUE(settleOpen([&] { return writeHold.arrived() == 1; }));

    std::size_t readBefore = 0;
    {
        std::lock_guard<std::mutex> lock(backendMutex);
        readBefore = readers.size();
    }
    switchToB();
    auto listB = platform::listen(*container, userMembershipsProvider, [](const auto*, const auto&) {});
    auto currentB = platform::listen(*container, currentUserMembershipsProvider, [](const auto*, const auto&) {});
    auto controllerB = platform::listen(*container, membershipControllerProvider, [](const auto*, const auto&) {});
    listHold.release();
    writeHold.release();
    ASSERT_TRUE(settleOpen([&] {
        return !idsOf(platform::read(*container, currentUserMembershipsProvider)).empty() && adding.isReady();
    }));
    settleFor(200ms);

    const std::vector<std::string> bs{std::string(kMemberB) + "-m"};
    EXPECT_EQ(idsOf(platform::read(*container, userMembershipsProvider)), bs);
    EXPECT_EQ(idsOf(platform::read(*container, currentUserMembershipsProvider)), bs);
    // B's controller is B's own, idle: A's write finished elsewhere.
    auto status = platform::read(*container, membershipControllerProvider);
    EXPECT_TRUE(status.hasValue() && !status.isLoading() && !status.hasError());
    std::lock_guard<std::mutex> lock(backendMutex);
    ASSERT_GT(readers.size(), readBefore);
    for (std::size_t i = readBefore; i < readers.size(); ++i)
        EXPECT_EQ(readers[i], std::string(kMemberB) + ":" + kMemberB) << "after the switch only B's own reads";
    list.close();
    current.close();
    controllerWatch.close();
    listB.close();
    currentB.close();
    controllerB.close();
}

}  // namespace
}  // namespace quorvane::two_member
