// The rosters across a change of member: what A's rosters held, and A's
// page answered after A signed out, never reach B.
#include "tests/app/session/two_member_harness.h"

#include "app/providers/network/network_roster_controller.h"

namespace quorvane::two_member {
namespace {

using Json = nlohmann::ordered_json;

class NetworkRosterTwoMemberTest : public TwoMemberTest {
protected:
    void addRoutes() override {
        server.server().Get("/users/network", [this](const httplib::Request& req, httplib::Response& res) {
            const auto member = bearerMemberOf(req);
            {
                std::lock_guard<std::mutex> lock(backendMutex);
                rosterBearers.push_back(member.value_or("?"));
            }
            const bool later = req.get_param_value("offset") != "0";
            if (later) rosterHold.pass();
            Json body;
            if (member == std::string(kMemberA)) {
                body = Json{{"data", Json::array({Json{{"id", later ? "a-second" : "a-classmate"}, {"first_name", "Ann"}}})},
                            {"total", 2},
                            {"viewer_discoverable", true}};
                if (!later) body["next_offset"] = 20;
            } else {
                body = Json{{"data", Json::array()}, {"total", 0}, {"viewer_discoverable", false}};
            }
            res.set_content(body.dump(), "application/json");
        });
    }
    void TearDown() override {
        rosterHold.release();
        TwoMemberTest::TearDown();
    }
    std::vector<std::string> bearers() {
        std::lock_guard<std::mutex> lock(backendMutex);
        return rosterBearers;
    }

    WireHold rosterHold;
    std::vector<std::string> rosterBearers;
};

TEST_F(NetworkRosterTwoMemberTest, AsRostersAndOptInAreNeverShownToB) {
    signIn(kMemberA);
    const NetworkQuery q = NetworkQuery::school("school-1", "One School", 2020);
    auto watchA = platform::listen(*container, networkRosterControllerProvider(q), [](auto*, auto&) {});
    ASSERT_TRUE(settleOpen([&] { return platform::read(*container, networkRosterControllerProvider(q)).hasValue(); }));
    const auto heldA = platform::read(*container, networkRosterControllerProvider(q));
    ASSERT_EQ(heldA.requireValue().people.size(), 1u);
    EXPECT_TRUE(heldA.requireValue().viewerDiscoverable);

    // A's next page is on the wire when A signs out.
    rosterHold.hold();
    platform::notifier(*container, networkRosterControllerProvider(q))->loadMore().ignore();
    ASSERT_TRUE(settleOpen([&] { return rosterHold.arrived() == 1; }));
    // The page A had open is still on screen while B signs in.
    switchToB();
    rosterHold.release();
    settleFor(std::chrono::milliseconds(200));

    auto watchB = platform::listen(*container, networkRosterControllerProvider(q), [](auto*, auto&) {});
    ASSERT_TRUE(settleOpen([&] { return platform::read(*container, networkRosterControllerProvider(q)).hasValue(); }));
    settleFor(std::chrono::milliseconds(200));
    const auto heldB = platform::read(*container, networkRosterControllerProvider(q));
    EXPECT_TRUE(heldB.requireValue().people.empty());
    EXPECT_FALSE(heldB.requireValue().viewerDiscoverable);
    EXPECT_FALSE(heldB.requireValue().isLoadingMore);
    const auto sentBy = bearers();
    ASSERT_FALSE(sentBy.empty());
    EXPECT_EQ(sentBy.back(), kMemberB);
    // The prompt's dismissal is remembered per member.
    EXPECT_NE(networkPromptDismissedKey(kMemberA), networkPromptDismissedKey(kMemberB));
}

}  // namespace
}  // namespace quorvane::two_member
