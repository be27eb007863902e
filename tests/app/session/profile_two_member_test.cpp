// The profile's per-member state across a change of member: A's profile
// credentials, block list and faculty affiliations, answered only after A
// signed out and B signed in, never reach B, whose own lists come from B's
// requests.
#include "tests/app/session/two_member_harness.h"

#include <nlohmann/json.hpp>

#include "app/providers/settings/blocked_members.h"
#include "app/providers/user/relationships/user_relationships_controller.h"
#include "app/repositories/follow/follow_repository_provider.h"
#include "app/repositories/privacy/privacy_controls_repository.h"
#include "app/views/profile/providers/credentials_provider.h"
#include "app/views/profile/providers/faculty_memberships_provider.h"
#include "app/views/profile/providers/profile_contact_provider.h"

namespace quorvane::two_member {
namespace {

using Json = nlohmann::ordered_json;

class ProfileTwoMemberTest : public TwoMemberTest {
protected:
    void addRoutes() override {
        server.server().Get("/api/user-profiles/credentials", [this](const httplib::Request& req, httplib::Response& res) {
            const bool forA = bearerMemberOf(req) == std::optional<std::string>(kMemberA);
            if (forA) credentialsHold.pass();
            const char* degree = forA ? "A-DEGREE" : "DDS";
            res.set_content(Json{{"credentials", Json::array({{{"id", std::string("c-") + degree},
                                                               {"credentialType", "degree"},
                                                               {"credentialValue", degree}}})}}
                                .dump(),
                            "application/json");
        });
        server.server().Get("/users/me/blocks", [this](const httplib::Request& req, httplib::Response& res) {
            const bool forA = bearerMemberOf(req) == std::optional<std::string>(kMemberA);
            if (forA) blocksHold.pass();
            res.set_content(Json{{"data", Json::array({{{"id", forA ? "blocked-by-a" : "blocked-by-b"}}})}}.dump(),
                            "application/json");
        });
        for (const char* member : {kMemberA, kMemberB})
            server.server().Get(std::string("/api/users/") + member + "/memberships",
                                [this, member](const httplib::Request&, httplib::Response& res) {
                                    const bool forA = member == std::string(kMemberA);
                                    if (forA) membershipsHold.pass();
                                    res.set_content(Json{{"data", Json::array({{{"id", forA ? "faculty-of-a" : "faculty-of-b"},
                                                                                {"userId", member},
                                                                                {"organizationId", "school"},
                                                                                {"roleType", "faculty"},
                                                                                {"isCurrent", true}}})}}
                                                        .dump(),
                                                    "application/json");
                                });
        server.server().Delete("/organizations/memberships/faculty-of-a",
                               [this](const httplib::Request&, httplib::Response& res) {
                                   removalHold.pass();
                                   res.status = 204;
                               });
    }
    std::vector<platform::ProviderOverride> wiredOverrides() override {
        // The block list as the profile's wiring fills it.
        return {blockedMembersProvider.overrideWith(loadBlockedMembers)};
    }
    WireHold credentialsHold;
    WireHold blocksHold;
    WireHold membershipsHold;
    WireHold removalHold;
};

// A and "shared-colleague" follow each other; B follows nobody.
class ColleagueFollows : public postable_fakes::FakeFollows {
public:
    using FakeFollows::FakeFollows;
    platform::Future<std::vector<FollowModel>> getFollowers(std::string id) override {
        std::vector<FollowModel> out;
        if (id == "member-a") out.push_back({"f-in", "shared-colleague", "member-a", FollowKind::user});
        return platform::Future<std::vector<FollowModel>>::ready(out);
    }
    platform::Future<std::vector<FollowModel>> getFollowing(std::string id) override {
        std::vector<FollowModel> out;
        if (id == "member-a") out.push_back({"f-out", "member-a", "shared-colleague", FollowKind::user});
        return platform::Future<std::vector<FollowModel>>::ready(out);
    }
};

class ProfileContactTwoMemberTest : public TwoMemberTest {
protected:
    void addRoutes() override {
        server.server().Get("/users/profile/shared-colleague", [this](const httplib::Request& req, httplib::Response& res) {
            {
                std::lock_guard lock(mutex);
                readers.push_back(bearerMemberOf(req).value_or(""));
            }
            contactHold.pass();
            res.set_content(Json{{"id", "shared-colleague"},
                                 {"firstName", "Shared"},
                                 {"email", "shared@a.test"},
                                 {"phone", "+1 555 0100"}}
                                .dump(),
                            "application/json");
        });
    }
    std::vector<platform::ProviderOverride> wiredOverrides() override {
        return {followRepositoryProvider.overrideWithValue(colleagueFollows)};
    }
    std::vector<std::string> readersSoFar() {
        std::lock_guard lock(mutex);
        return readers;
    }
    std::shared_ptr<ColleagueFollows> colleagueFollows = std::make_shared<ColleagueFollows>(calls);
    WireHold contactHold;
    std::mutex mutex;
    std::vector<std::string> readers;
};

TEST_F(ProfileContactTwoMemberTest, AColleaguesContactReadForANeverReachesB) {
    signIn(kMemberA);
    auto connected = [&] {
        return platform::read(*container, connectionStatusProvider("shared-colleague")) == ConnectionStatus::connected;
    };
    auto status = platform::listen(*container, connectionStatusProvider("shared-colleague"), [](auto*, auto&) {});
    ASSERT_TRUE(settleOpen(connected));
    contactHold.hold();
    auto contactA = platform::listen(*container, profileContactProvider("shared-colleague"), [](auto*, auto&) {});
    ASSERT_TRUE(settleOpen([&] { return contactHold.arrived() > 0; }));

    switchToB();
    contactHold.release();
    settleFor(std::chrono::milliseconds(300));
    auto contactB = platform::listen(*container, profileContactProvider("shared-colleague"), [](auto*, auto&) {});
    ASSERT_TRUE(settleOpen([&] { return platform::read(*container, profileContactProvider("shared-colleague")).hasValue(); }));
    settleFor(std::chrono::milliseconds(200));
    EXPECT_FALSE(connected());
    EXPECT_EQ(*platform::read(*container, profileContactProvider("shared-colleague")).valueOrNull(), ProfileContact{});
    // Only A's read went out; B, no colleague, sends none.
    EXPECT_EQ(readersSoFar(), std::vector<std::string>{kMemberA});
}

TEST_F(ProfileTwoMemberTest, AsCredentialsAndBlocksAnsweredAfterTheSwitchNeverReachB) {
    signIn(kMemberA);
    credentialsHold.hold();
    blocksHold.hold();
    auto credentialsA = platform::listen(*container, credentialsProvider, [](auto*, auto&) {});
    auto blocksA = platform::listen(*container, blockedMembersProvider, [](auto*, auto&) {});
    ASSERT_TRUE(settleOpen([&] { return credentialsHold.arrived() > 0 && blocksHold.arrived() > 0; }));

    switchToB();
    credentialsHold.release();
    blocksHold.release();
    settleFor(std::chrono::milliseconds(300));
    auto credentialsB = platform::listen(*container, credentialsProvider, [](auto*, auto&) {});
    auto blocksB = platform::listen(*container, blockedMembersProvider, [](auto*, auto&) {});
    ASSERT_TRUE(settleOpen([&] {
        return platform::read(*container, credentialsProvider).hasValue() &&
               platform::read(*container, blockedMembersProvider).hasValue();
    }));
    settleFor(std::chrono::milliseconds(200));
    EXPECT_EQ(platform::read(*container, currentUserCredentialsDisplayProvider), "DDS");
    const auto blocked = platform::read(*container, blockedMembersProvider);
    ASSERT_EQ(blocked.valueOrNull()->size(), 1u);
    EXPECT_EQ(blocked.valueOrNull()->front().id, "blocked-by-b");
}

TEST_F(ProfileTwoMemberTest, AsFacultyAffiliationsAndRemovalAfterTheSwitchNeverReachB) {
    signIn(kMemberA);
    auto facultyA = platform::listen(*container, facultyMembershipsProvider, [](auto*, auto&) {});
    ASSERT_TRUE(settleOpen([&] { return platform::read(*container, facultyMembershipsProvider).hasValue(); }));
    // A removes an affiliation; the answer and the read after it come after the switch.
    removalHold.hold();
    membershipsHold.hold();
    auto removing = platform::notifier(*container, facultyMembershipsProvider)->removeMembership("faculty-of-a", false);
    ASSERT_TRUE(settleOpen([&] { return removalHold.arrived() > 0; }));

    switchToB();
    removalHold.release();
    membershipsHold.release();
    settleFor(std::chrono::milliseconds(300));
    auto facultyB = platform::listen(*container, facultyMembershipsProvider, [](auto*, auto&) {});
    ASSERT_TRUE(settleOpen([&] {
        const auto state = platform::read(*container, facultyMembershipsProvider);
        return state.hasValue() && !state.isLoading();
    }));
    settleFor(std::chrono::milliseconds(200));
    const auto state = platform::read(*container, facultyMembershipsProvider);
    const auto* list = state.valueOrNull();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->size(), 1u);
    EXPECT_EQ(list->front().id, "faculty-of-b");
    removing.ignore();
}

}  // namespace
}  // namespace quorvane::two_member
