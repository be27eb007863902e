// The invitations across a change of member, through the repository the
// start-up's container builds: A's lists and A's space invitation still on
// the wire when A signs out never reach B, whose lists are read afresh with
// B's own token.
#include "tests/app/session/two_member_harness.h"

#include "app/views/invites/providers/invite_list_providers.h"

namespace quorvane::two_member {
namespace {

class InvitesTwoMemberTest : public TwoMemberTest {
protected:
    void addRoutes() override {
        server.server().Get("/invites", [this](const httplib::Request& req, httplib::Response& res) {
            const auto member = bearerMemberOf(req);
            if (member == kMemberA) listHold.pass();
            nlohmann::ordered_json invites = nlohmann::ordered_json::array();
            if (member == kMemberA) invites.push_back({{"id", "invite-of-a"}, {"email", "a@example.test"}});
            if (member == kMemberB) invites.push_back({{"id", "invite-of-b"}, {"email", "b@example.test"}});
            res.set_content(nlohmann::ordered_json{{"data", invites}}.dump(), "application/json");
        });
        server.server().Get("/invites/pending", [this](const httplib::Request& req, httplib::Response& res) {
            const auto member = bearerMemberOf(req);
            if (member == kMemberA) pendingHold.pass();
            nlohmann::ordered_json invites = nlohmann::ordered_json::array();
            if (member == kMemberA) invites.push_back({{"id", "waiting-for-a"}, {"email", "a@example.test"}});
            if (member == kMemberB) invites.push_back({{"id", "waiting-for-b"}, {"email", "b@example.test"}});
            res.set_content(nlohmann::ordered_json{{"invites", invites}}.dump(), "application/json");
        });
        server.server().Post(R"(/spaces/([^/]+)/invites)", [this](const httplib::Request& req, httplib::Response& res) {
            const auto member = bearerMemberOf(req);
            if (member == kMemberA) createHold.pass();
            res.status = 201;
            res.set_content(nlohmann::ordered_json{{"data", {{"id", "made-by-" + member.value_or("none")}}}}.dump(),
                            "application/json");
        });
        server.server().Get(R"(/spaces/([^/]+)/invites)", [this](const httplib::Request& req, httplib::Response& res) {
            const auto member = bearerMemberOf(req);
            {
                std::lock_guard lock(backendMutex);
                spaceListBearers.push_back(member.value_or("none"));
            }
            nlohmann::ordered_json invites = nlohmann::ordered_json::array();
            invites.push_back({{"id", "space-list-of-" + member.value_or("none")}});
            res.set_content(nlohmann::ordered_json{{"data", invites}}.dump(), "application/json");
        });
    }
    void TearDown() override {
        listHold.release();
        pendingHold.release();
        createHold.release();
        TwoMemberTest::TearDown();
    }
    std::size_t spaceListsOf(const std::string& member) {
        std::lock_guard lock(backendMutex);
        return static_cast<std::size_t>(std::count(spaceListBearers.begin(), spaceListBearers.end(), member));
    }
    static std::vector<std::string> idsOf(const std::vector<InviteModel>& invites) {
        std::vector<std::string> ids;
        for (const auto& invite : invites) ids.push_back(invite.id.value_or(""));
        return ids;
    }

    WireHold listHold;
    WireHold pendingHold;
    WireHold createHold;
    std::vector<std::string> spaceListBearers;
};

TEST_F(InvitesTwoMemberTest, AsListAnsweredAfterTheSwitchIsNotBs) {
    signIn(kMemberA);
    listHold.hold();
    auto repositoryOfA = platform::read(*container, inviteRepositoryProvider);
    ASSERT_NE(dynamic_cast<InviteRepositoryImpl*>(repositoryOfA.get()), nullptr) << "the start-up builds the real one";
    auto listOfA = repositoryOfA->getAllInvites();
    ASSERT_TRUE(settleOpen([&] { return listHold.arrived() == 1; }));

    switchToB();
    listHold.release();
    settleFor(std::chrono::milliseconds(200));
    auto repositoryOfB = platform::read(*container, inviteRepositoryProvider);
    auto listOfB = repositoryOfB->getAllInvites();
    ASSERT_TRUE(settleOpen([&] { return listOfB.isReady(); }));
    ASSERT_FALSE(listOfB.hasError());
    EXPECT_EQ(idsOf(listOfB.get()), std::vector<std::string>{"invite-of-b"});
    if (listOfA.isReady() && !listOfA.hasError()) EXPECT_EQ(idsOf(listOfA.get()), std::vector<std::string>{"invite-of-a"});
}

TEST_F(InvitesTwoMemberTest, AsCachedListsLoadingAtTheSwitchNeverShowToB) {
    signIn(kMemberA);
    listHold.hold();
    pendingHold.hold();
    auto watchingAll = platform::listen(*container, invitesDataProvider, [](auto*, auto&) {});
    auto watchingPending = platform::listen(*container, pendingInviteRecoveryProvider, [](auto*, auto&) {});
    ASSERT_TRUE(settleOpen([&] { return listHold.arrived() == 1 && pendingHold.arrived() == 1; }));
    EXPECT_TRUE(platform::read(*container, invitesDataProvider).isLoading());
    EXPECT_TRUE(platform::read(*container, pendingInviteRecoveryProvider).isLoading());
    watchingAll.close();
    watchingPending.close();

    switchToB();
    listHold.release();
    pendingHold.release();
    settleFor(std::chrono::milliseconds(200));
    auto watchingAllOfB = platform::listen(*container, invitesDataProvider, [](auto*, auto&) {});
    auto watchingPendingOfB = platform::listen(*container, pendingInviteRecoveryProvider, [](auto*, auto&) {});
    auto allOfB = platform::readFuture(*container, invitesDataProvider);
    ASSERT_TRUE(settleOpen([&] { return allOfB.isReady(); }));
    ASSERT_FALSE(allOfB.hasError());
    EXPECT_EQ(idsOf(allOfB.get()), std::vector<std::string>{"invite-of-b"});
    // The waiting list follows B's id once B's record is loaded.
    auto waitingOfB = [&] {
        const auto value = platform::read(*container, pendingInviteRecoveryProvider);
        return value.valueOrNull() ? idsOf(*value.valueOrNull()) : std::vector<std::string>{};
    };
    ASSERT_TRUE(settleOpen([&] { return !waitingOfB().empty(); }));
    EXPECT_EQ(waitingOfB(), std::vector<std::string>{"waiting-for-b"});
    settleFor(std::chrono::milliseconds(200));
    const auto shown = platform::read(*container, invitesDataProvider);
    ASSERT_TRUE(shown.valueOrNull());
    EXPECT_EQ(idsOf(*shown.valueOrNull()), std::vector<std::string>{"invite-of-b"}) << "A's late answer stays out";
}

TEST_F(InvitesTwoMemberTest, AsSpaceInvitationAnsweredAfterTheSwitchTouchesNothingOfBs) {
    signIn(kMemberA);
    createHold.hold();
    auto holdingAction = platform::listen(*container, createSpaceInviteActionProvider, [](auto*, auto&) {});
    auto actionOfA = platform::notifier(*container, createSpaceInviteActionProvider);
    auto createOfA = actionOfA->create("colleague@example.test", "", nlohmann::ordered_json::object(), std::nullopt,
                                       "member", "space-1");
    ASSERT_TRUE(settleOpen([&] { return createHold.arrived() == 1; }));
    holdingAction.close();

    switchToB();
    auto holdingOfB = platform::listen(*container, createSpaceInviteActionProvider, [](auto*, auto&) {});
    auto watchingSpace = platform::listen(*container, spaceInvitesByEndpointProvider("space-1"), [](auto*, auto&) {});
    auto spaceOfB = platform::readFuture(*container, spaceInvitesByEndpointProvider("space-1"));
    ASSERT_TRUE(settleOpen([&] { return spaceOfB.isReady(); }));
    ASSERT_EQ(spaceListsOf(kMemberB), 1u);
    createHold.release();
    ASSERT_TRUE(settleOpen([&] { return createOfA.isReady(); }));
    settleFor(std::chrono::milliseconds(200));
    if (!createOfA.hasError() && createOfA.get()) EXPECT_EQ(createOfA.get()->invite.id, "made-by-member-a");
    EXPECT_EQ(platform::read(*container, createSpaceInviteActionProvider), std::nullopt) << "A's invitation is not B's";
    EXPECT_EQ(spaceListsOf(kMemberB), 1u) << "B's list is not reloaded for A's change";

    // B's own create sets B's action and reloads B's list.
    auto actionOfB = platform::notifier(*container, createSpaceInviteActionProvider);
    auto createOfB = actionOfB->create("other@example.test", "", nlohmann::ordered_json::object(), std::nullopt,
                                       "member", "space-1");
    ASSERT_TRUE(settleOpen([&] { return createOfB.isReady(); }));
    ASSERT_FALSE(createOfB.hasError());
    const auto held = platform::read(*container, createSpaceInviteActionProvider);
    ASSERT_TRUE(held);
    EXPECT_EQ(held->id, "made-by-member-b");
    ASSERT_TRUE(settleOpen([&] { return spaceListsOf(kMemberB) == 2u; }));
}

}  // namespace
}  // namespace quorvane::two_member
