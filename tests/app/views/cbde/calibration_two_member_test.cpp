// The member's calibration rounds across a change of member: A's list is on
// the wire when A signs out and B signs in; B's list and rail hold none of it.
#include "tests/app/session/two_member_harness.h"

#include <algorithm>

#include "app/providers/calibration/my_calibration_rounds.h"
#include "app/views/cbde/calibration/calibration_providers.h"
#include "app/views/main/nav/nav_providers.h"

namespace quorvane::two_member {
namespace {

using Json = nlohmann::ordered_json;

class CalibrationTwoMemberTest : public TwoMemberTest {
protected:
    void addRoutes() override {
        server.server().Get("/calibration_rounds", [this](const httplib::Request& req, httplib::Response& res) {
            const auto member = bearerMemberOf(req);
            {
                std::lock_guard<std::mutex> lock(backendMutex);
                roundBearers.push_back(member.value_or("?"));
            }
            Json data = Json::array();
            if (member == std::string(kMemberA)) {
                roundsHold.pass();
                data.push_back(Json{{"id", "round-of-a"}, {"name", "A's crowns"}, {"status", "open"}, {"cases", 3}});
            }
            res.set_content(Json{{"data", std::move(data)}}.dump(), "application/json");
        });
    }
    std::vector<platform::ProviderOverride> wiredOverrides() override {
        return {myCalibrationRoundsProvider.overrideWith(buildMyCalibrationRounds)};
    }
    void TearDown() override {
        roundsHold.release();
        TwoMemberTest::TearDown();
    }
    std::vector<std::string> bearers() {
        std::lock_guard<std::mutex> lock(backendMutex);
        return roundBearers;
    }
    bool railShowsCalibration() {
        const auto entries = platform::read(*container, navEntriesProvider);
        return std::any_of(entries.begin(), entries.end(), [](const NavEntry& e) { return e.id == NavId::calibration; });
    }
    std::vector<std::string> roundIds() {
        std::vector<std::string> ids;
        const auto state = platform::read(*container, myCalibrationRoundsProvider);
        if (const auto* list = state.valueOrNull())
            for (const auto& r : *list) ids.push_back(r.id);
        return ids;
    }

    WireHold roundsHold;
    std::vector<std::string> roundBearers;
};

TEST_F(CalibrationTwoMemberTest, AsRoundsOnTheWireNeverReachBsListOrRail) {
    // A's list is on the wire when A signs out.
    roundsHold.hold();
    signIn(kMemberA);
    auto watchRail = platform::listen(*container, navEntriesProvider, [](auto*, auto&) {});
    ASSERT_TRUE(settleOpen([&] { return roundsHold.arrived() >= 1; }));
    switchToB();
    roundsHold.release();
    settleFor(std::chrono::milliseconds(300));

    ASSERT_TRUE(settleOpen([&] {
        const auto b = bearers();
        return !b.empty() && b.back() == kMemberB && platform::read(*container, myCalibrationRoundsProvider).hasValue();
    }));
    settleFor(std::chrono::milliseconds(300));
    EXPECT_EQ(roundIds(), std::vector<std::string>{});
    EXPECT_FALSE(railShowsCalibration());

    // A, back again, has the entry: the rail would have shown it.
    signOut();
    signIn(kMemberA);
    ASSERT_TRUE(settleOpen([&] { return railShowsCalibration(); }));
    EXPECT_EQ(roundIds(), std::vector<std::string>{"round-of-a"});
}

}  // namespace
}  // namespace quorvane::two_member
