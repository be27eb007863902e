// The connected apps across a change of member: A's list and A's
// disconnect still on the wire when A signs out never reach B, whose list
// is read afresh with B's own token.
#include "tests/app/session/two_member_harness.h"

#include "app/repositories/connected_apps/connected_apps_repository.h"

namespace quorvane::two_member {
namespace {

class ConnectedAppsTwoMemberTest : public TwoMemberTest {
protected:
    void addRoutes() override {
        server.server().Get("/users/me/connected-apps", [this](const httplib::Request& req, httplib::Response& res) {
            const auto member = bearerMemberOf(req);
            if (member == kMemberA) listHold.pass();
            nlohmann::ordered_json apps = nlohmann::ordered_json::array();
            if (member == kMemberA) apps.push_back({{"client_id", "app-of-a"}, {"name", "A's assistant"}});
            if (member == kMemberB) apps.push_back({{"client_id", "app-of-b"}, {"name", "B's assistant"}});
            res.set_content(nlohmann::ordered_json{{"connected_apps", apps}}.dump(), "application/json");
        });
        server.server().Delete(R"(/users/me/connected-apps/(.*))", [this](const httplib::Request& req,
                                                                          httplib::Response& res) {
            {
                std::lock_guard lock(backendMutex);
                deleteBearers.push_back(bearerMemberOf(req).value_or("none"));
            }
            deleteHold.pass();
            res.set_content("{}", "application/json");
        });
    }
    void TearDown() override {
        listHold.release();
        deleteHold.release();
        TwoMemberTest::TearDown();
    }
    std::vector<std::string> clientIdsOf(const ConnectedAppsResult& r) {
        std::vector<std::string> ids;
        for (const auto& app : r.apps) ids.push_back(app.clientId);
        return ids;
    }

    WireHold listHold;
    WireHold deleteHold;
    std::vector<std::string> deleteBearers;
};

TEST_F(ConnectedAppsTwoMemberTest, AsListAnsweredAfterTheSwitchIsNotBs) {
    signIn(kMemberA);
    listHold.hold();
    auto watching = platform::listen(*container, connectedAppsProvider, [](auto*, auto&) {});
    ASSERT_TRUE(settleOpen([&] { return listHold.arrived() == 1; }));
    watching.close();

    switchToB();
    listHold.release();
    settleFor(std::chrono::milliseconds(200));
    auto watchingB = platform::listen(*container, connectedAppsProvider, [](auto*, auto&) {});
    auto listOfB = platform::readFuture(*container, connectedAppsProvider);
    ASSERT_TRUE(settleOpen([&] { return listOfB.isReady(); }));
    ASSERT_FALSE(listOfB.hasError());
    EXPECT_EQ(listOfB.get().status, ConnectedAppsStatus::loaded);
    EXPECT_EQ(clientIdsOf(listOfB.get()), std::vector<std::string>{"app-of-b"});
}

TEST_F(ConnectedAppsTwoMemberTest, AsDisconnectInFlightNeverGoesOutAsBAndLeavesBsList) {
    signIn(kMemberA);
    deleteHold.hold();
    auto repository = platform::read(*container, connectedAppsRepositoryProvider);
    auto revoking = repository->disconnect("app-of-a");
    ASSERT_TRUE(settleOpen([&] { return deleteHold.arrived() == 1; }));

    switchToB();
    auto watchingB = platform::listen(*container, connectedAppsProvider, [](auto*, auto&) {});
    deleteHold.release();
    ASSERT_TRUE(settleOpen([&] { return revoking.isReady(); }));
    settleFor(std::chrono::milliseconds(200));
    auto listOfB = platform::readFuture(*container, connectedAppsProvider);
    ASSERT_TRUE(settleOpen([&] { return listOfB.isReady(); }));
    EXPECT_EQ(clientIdsOf(listOfB.get()), std::vector<std::string>{"app-of-b"});
    std::lock_guard lock(backendMutex);
    ASSERT_FALSE(deleteBearers.empty());
    for (const auto& member : deleteBearers) EXPECT_EQ(member, kMemberA);
}

}  // namespace
}  // namespace quorvane::two_member
