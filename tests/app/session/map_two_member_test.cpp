// Member A's map request is on the wire when A signs out and B signs in:
// A's answer is dropped, and B's map controller is a new one that starts at
// B's home region and holds nothing of A's.
#include "tests/app/session/two_member_harness.h"

#include "app/providers/user/user_lookups.h"
#include "app/views/map/map_controller.h"

namespace quorvane::two_member {
namespace {

class MapTwoMemberTest : public TwoMemberTest {
protected:
    void addRoutes() override {
        server.server().Get(R"(/users/profile/(member-[ab]))", [](const httplib::Request& req, httplib::Response& res) {
            nlohmann::json member = nlohmann::json::parse(memberJson(req.matches[1]));
            member["state"] = req.matches[1] == kMemberA ? "CA" : "New York";
            res.set_content(member.dump(), "application/json");
        });
        server.server().Get("/map/network", [this](const httplib::Request& req, httplib::Response& res) {
            const std::string member = bearerMemberOf(req).value_or("");
            {
                std::lock_guard<std::mutex> lock(backendMutex);
                readers.push_back(member);
            }
            if (member == kMemberA) mapHold.pass();
            nlohmann::json pin{{"key", member + "-job"}, {"lat", 40}, {"lng", -74}, {"kind", "pin"}};
            nlohmann::json body{{"layers", {{"jobs", nlohmann::json::array({pin})}}}, {"counts", {{"jobs", 1}}}};
            res.set_content(body.dump(), "application/json");
        });
    }
    bool memberLoaded(const char* id) {
        const auto user = platform::read(*container, currentUserProvider);
        return user && user->id == id;
    }
    NetworkMapState mapState() { return platform::read(*container, networkMapControllerProvider); }
    std::vector<std::string> jobKeys() {
        std::vector<std::string> out;
        const auto s = mapState();
        if (auto it = s.features.find(MapLayer::jobs); it != s.features.end())
            for (const auto& f : it->second) out.push_back(f.key);
        return out;
    }
    std::vector<std::string> sent() {
        std::lock_guard<std::mutex> lock(backendMutex);
        return readers;
    }

    WireHold mapHold;
    std::vector<std::string> readers;
};

TEST_F(MapTwoMemberTest, AsMapAnswerHeldAcrossTheSwitchNeverReachesBsMap) {
    auto userA = platform::listen(*container, currentUserProvider, [](const auto*, const auto&) {});
    ASSERT_TRUE(settleOpen([&] { return memberLoaded(kMemberA); }));
    auto watchA = platform::listen(*container, networkMapControllerProvider, [](const auto*, const auto&) {});
    ASSERT_TRUE(mapState().region);
    EXPECT_EQ(mapState().region->code, "CA");
    const auto controllerOfA = platform::notifier(*container, networkMapControllerProvider);

    mapHold.hold();
    auto fetchA = controllerOfA->load();
    ASSERT_TRUE(settleOpen([&] { return mapHold.arrived() == 1; }));
    EXPECT_TRUE(mapState().isLoading());

    watchA.close();
    userA.close();
    switchToB();
    auto userB = platform::listen(*container, currentUserProvider, [](const auto*, const auto&) {});
    ASSERT_TRUE(settleOpen([&] { return memberLoaded(kMemberB); }));
    auto watchB = platform::listen(*container, networkMapControllerProvider, [](const auto*, const auto&) {});
    const auto controllerOfB = platform::notifier(*container, networkMapControllerProvider);
    EXPECT_NE(controllerOfA.get(), controllerOfB.get()) << "the controller ends with A's session";
    ASSERT_TRUE(mapState().region);
    EXPECT_EQ(mapState().region->code, "NY");
    EXPECT_EQ(mapState().viewport, viewportFor({42.9, -75.5}, 6));
    EXPECT_FALSE(mapState().hasLoaded);
    EXPECT_FALSE(mapState().isLoading()) << "A's request in flight is not B's";

    mapHold.release();
    ASSERT_TRUE(settleOpen([&] { return fetchA.isReady(); }));
    settleFor(200ms);
    EXPECT_TRUE(jobKeys().empty()) << "A's answer is dropped";
    EXPECT_FALSE(mapState().hasLoaded);

    auto fetchB = controllerOfB->load();
    ASSERT_TRUE(settleOpen([&] { return fetchB.isReady(); }));
    EXPECT_EQ(jobKeys(), std::vector<std::string>{std::string(kMemberB) + "-job"});
    const auto wire = sent();
    ASSERT_EQ(wire.size(), 2u);
    EXPECT_EQ(wire[0], kMemberA);
    EXPECT_EQ(wire[1], kMemberB);
    watchB.close();
    userB.close();
}

}  // namespace
}  // namespace quorvane::two_member
