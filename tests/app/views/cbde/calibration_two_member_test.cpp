// The member's calibration rounds across a change of member: A's list is on
// the wire when A signs out and B signs in; B's list and rail hold none of it.
// The same for a round's report: A's administrator view arrives after B has
// opened the round, and B sees only what B was answered.
#include "tests/app/session/two_member_harness.h"

#include <algorithm>

#include "app/providers/calibration/my_calibration_rounds.h"
#include "app/views/cbde/calibration/calibration_providers.h"
#include "app/views/cbde/calibration/calibration_widgets.h"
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
        server.server().Get("/calibration_rounds/shared/report", [this](const httplib::Request& req,
                                                                         httplib::Response& res) {
            const auto member = bearerMemberOf(req);
            {
                std::lock_guard<std::mutex> lock(backendMutex);
                reportBearers.push_back(member.value_or("?"));
            }
            if (member == std::string(kMemberA)) {
                reportHold.pass();
                Json report{{"view", "admin"},
                            {"overall", Json{{"graders", 3}}},
                            {"graders", Json::array({Json{{"name", "A's colleague"}, {"lean", "strict"}}})},
                            {"items", Json::array()}};
                res.set_content(Json{{"data", report}}.dump(), "application/json");
                return;
            }
            res.status = 403;
            res.set_content(Json{{"error", "Submit your own grades to see the group results."}, {"code", "submit_first"}}
                                .dump(),
                            "application/json");
        });
    }
    std::vector<platform::ProviderOverride> wiredOverrides() override {
        return {myCalibrationRoundsProvider.overrideWith(buildMyCalibrationRounds)};
    }
    void TearDown() override {
        roundsHold.release();
        reportHold.release();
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

    std::vector<std::string> reportBearersSeen() {
        std::lock_guard<std::mutex> lock(backendMutex);
        return reportBearers;
    }

    WireHold roundsHold;
    WireHold reportHold;
    std::vector<std::string> roundBearers;
    std::vector<std::string> reportBearers;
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

TEST_F(CalibrationTwoMemberTest, AsReportOnTheWireNeverReachesBsReport) {
    reportHold.hold();
    signIn(kMemberA);
    // A's report page watches the report while its answer is held.
    auto aPage = std::make_unique<platform::ProviderSubscription>(
        platform::listen(*container, calibrationReportProvider("shared"), [](auto*, auto&) {}));
    ASSERT_TRUE(settleOpen([&] { return reportHold.arrived() >= 1; }));
    // Signing out takes A's pages away.
    aPage.reset();
    switchToB();
    auto bPage = platform::listen(*container, calibrationReportProvider("shared"), [](auto*, auto&) {});
    reportHold.release();
    settleFor(std::chrono::milliseconds(300));
    ASSERT_TRUE(settleOpen([&] {
        const auto b = reportBearersSeen();
        return !b.empty() && b.back() == kMemberB && !platform::read(*container, calibrationReportProvider("shared")).isLoading();
    }));
    settleFor(std::chrono::milliseconds(300));
    const auto state = platform::read(*container, calibrationReportProvider("shared"));
    EXPECT_FALSE(state.hasValue()) << "B was refused; A's administrator view is not B's";
    EXPECT_TRUE(state.hasError());
    EXPECT_EQ(calibrationErrorText(state.error()), "Submit your own grades to see the group results.");
}

}  // namespace
}  // namespace quorvane::two_member
