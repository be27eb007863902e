// The invitations across a change of member, through the repository the
// start-up's container builds: A's list still on the wire when A signs out
// never reaches B, whose list is read afresh with B's own token.
#include "tests/app/session/two_member_harness.h"

#include "app/repositories/invite/invite_providers.h"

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
    }
    void TearDown() override {
        listHold.release();
        TwoMemberTest::TearDown();
    }
    static std::vector<std::string> idsOf(const std::vector<InviteModel>& invites) {
        std::vector<std::string> ids;
        for (const auto& invite : invites) ids.push_back(invite.id.value_or(""));
        return ids;
    }

    WireHold listHold;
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

}  // namespace
}  // namespace quorvane::two_member
