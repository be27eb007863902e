// A's schedule reads still on the wire when A signs out and B signs in: the
// late answers land nowhere B reads. B asking for the same membership's
// patterns and the same month gets the server's answer to B alone.
#include "tests/app/session/two_member_harness.h"

#include <nlohmann/json.hpp>

#include "app/views/schedule/providers/schedule_providers.h"
#include "tests/app/session/wire_hold.h"

namespace quorvane::two_member {
namespace {

using Json = nlohmann::ordered_json;

class ScheduleTwoMemberTest : public TwoMemberTest {
protected:
    void addRoutes() override {
        // A sees the reason of A's own day off; anyone else sees none, and
        // no pattern of a membership hidden from them.
        server.server().Get("/api/users/member-a/memberships/by-id/seat-of-a/schedule-patterns",
                            [this](const httplib::Request& req, httplib::Response& res) {
                                const bool a = bearerMemberOf(req) == std::string(kMemberA);
                                if (a) wireHold.pass();
                                Json days = Json::array({{{"day_of_week", 1}, {"start_time", "08:00"}, {"end_time", "12:00"}}});
                                Json list = a ? Json::array({{{"id", "a-private"}, {"membership_id", "seat-of-a"},
                                                              {"pattern_name", "A's own hours"}, {"days", days}}})
                                              : Json::array();
                                res.set_content(Json{{"success", true}, {"data", list}}.dump(), "application/json");
                            });
        server.server().Get("/api/users/member-a/schedule", [this](const httplib::Request& req, httplib::Response& res) {
            const bool a = bearerMemberOf(req) == std::string(kMemberA);
            if (a) wireHold.pass();
            Json e{{"id", "e-1"}, {"membership_id", "seat-of-a"}, {"exception_date", "2024-05-07"},
                   {"exception_type", "day_off"}};
            if (a) e["reason"] = "A's private reason";
            res.set_content(Json{{"success", true},
                                 {"data", {{"patterns", Json::array()}, {"exceptions", Json::array({e})}}}}
                                .dump(),
                            "application/json");
        });
    }
    void TearDown() override {
        wireHold.release();
        TwoMemberTest::TearDown();
    }
    WireHold wireHold;
};

TEST_F(ScheduleTwoMemberTest, AsReadsAnsweredAfterTheSwitchLeaveBTheServersAnswerToB) {
    signIn(kMemberA);
    const SchedulePatternsKey seat{kMemberA, "seat-of-a"};
    const ComputedScheduleKey may{kMemberA, "2024-05-01", "2024-05-31"};
    wireHold.hold();
    auto patternsOfA = platform::listen(*container, schedulePatternsProvider(seat), [](auto*, auto&) {});
    auto monthOfA = platform::listen(*container, computedScheduleProvider(may), [](auto*, auto&) {});
    ASSERT_TRUE(settleOpen([&] { return wireHold.arrived() == 2; }));

    switchToB();
    std::optional<platform::AsyncValue<std::vector<SchedulePatternModel>>> patterns;
    std::optional<platform::AsyncValue<MemberScheduleData>> month;
    auto patternsOfB = platform::listen(*container, schedulePatternsProvider(seat),
                                        [&](auto*, const auto& v) { patterns = v; }, true);
    auto monthOfB = platform::listen(*container, computedScheduleProvider(may),
                                     [&](auto*, const auto& v) { month = v; }, true);
    wireHold.release();
    ASSERT_TRUE(settleOpen([&] {
        return patterns && !patterns->isLoading() && month && !month->isLoading();
    }));
    settleFor(std::chrono::milliseconds(200));
    ASSERT_FALSE(patterns->hasError());
    EXPECT_TRUE(patterns->valueOrNull()->empty()) << "none of A's hours reach B";
    ASSERT_FALSE(month->hasError());
    ASSERT_EQ(month->valueOrNull()->exceptions.size(), 1u);
    EXPECT_FALSE(month->valueOrNull()->exceptions.front().reason) << "A's reason stays A's";
    patternsOfA.close();
    monthOfA.close();
}

}  // namespace
}  // namespace quorvane::two_member
