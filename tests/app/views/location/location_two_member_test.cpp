// Member A's locations still on the wire when A signs out and member B signs
// in: B's locations are B's alone, A's late answer lands nowhere, and B's
// read goes out with B's bearer.
#include "tests/app/session/two_member_harness.h"

#include "app/views/location/location_controller.h"

namespace quorvane::two_member {
namespace {

std::string locationsOf(const std::string& member) {
    nlohmann::json l{{"id", member + "-home"},      {"user_id", member},     {"location_type", "home"},
                     {"address_line1", "1 Main St"}, {"city", "Ann Arbor"},   {"state", "MI"},
                     {"postal_code", "48104"},      {"country", "USA"},      {"latitude", 42.28},
                     {"longitude", -83.74},         {"is_primary", true},    {"is_public", false}};
    return nlohmann::json::array({l}).dump();
}

class LocationTwoMemberTest : public TwoMemberTest {
protected:
    void SetUp() override {
        TwoMemberTest::SetUp();
        server.server().Get("/locations", [this](const httplib::Request& req, httplib::Response& res) {
            std::string bearer = req.get_header_value("Authorization");
            if (bearer.rfind("Bearer ", 0) == 0) bearer = bearer.substr(7);
            const std::string member = subjectOf(bearer).value_or("");
            {
                std::lock_guard<std::mutex> lock(backendMutex);
                readers.push_back(member);
            }
            if (member == kMemberA) locationsHold.pass();
            res.set_content(locationsOf(member), "application/json");
        });
    }
    std::vector<std::string> ids() {
        auto v = platform::read(*container, locationControllerProvider);
        std::vector<std::string> out;
        if (v.valueOrNull())
            for (const auto& l : v.valueOrNull()->userLocations) out.push_back(l.id.value_or(""));
        return out;
    }

    WireHold locationsHold;
    std::vector<std::string> readers;
};

TEST_F(LocationTwoMemberTest, AsLocationsAnsweredAfterTheSwitchNeverReachB) {
    locationsHold.hold();
    auto watching = platform::listen(*container, locationControllerProvider, [](const auto*, const auto&) {});
    ASSERT_TRUE(settleOpen([&] { return locationsHold.arrived() == 1; }));

    switchToB();
    auto watchingB = platform::listen(*container, locationControllerProvider, [](const auto*, const auto&) {});
    locationsHold.release();
    ASSERT_TRUE(settleOpen([&] { return !ids().empty(); }));
    settleFor(200ms);

    EXPECT_EQ(ids(), (std::vector<std::string>{std::string(kMemberB) + "-home"}));
    auto state = platform::read(*container, locationControllerProvider);
    ASSERT_TRUE(state.valueOrNull());
    ASSERT_TRUE(state.valueOrNull()->primaryLocation);
    EXPECT_EQ(state.valueOrNull()->primaryLocation->userId, std::optional<std::string>(kMemberB));
    std::lock_guard<std::mutex> lock(backendMutex);
    EXPECT_EQ(readers, (std::vector<std::string>{kMemberA, kMemberB}));
    watching.close();
    watchingB.close();
}

}  // namespace
}  // namespace quorvane::two_member
