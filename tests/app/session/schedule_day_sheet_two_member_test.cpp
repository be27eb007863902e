// A's day sheet has sent a day off that is still on the wire when A signs
// out and B signs in: the sheet is gone, and the late answer has nothing
// reloaded and nothing shown to B.
#include "tests/app/session/two_member_window.h"

#include <gtkmm/window.h>

#include <nlohmann/json.hpp>

#include "app/views/profile/dialogs/day_details_sheet.h"
#include "tests/app/session/wire_hold.h"
#include "tests/app/views/view_test_support.h"

namespace quorvane::two_member {
namespace {

class ScheduleDaySheetTwoMemberTest : public TwoMemberWindowTest {
protected:
    ScheduleDaySheetTwoMemberTest() { eventsPerPump = 20; }
    void addRoutes() override {
        server.server().Post("/api/users/member-a/memberships/by-id/seat-of-a/schedule-exceptions",
                             [this](const httplib::Request&, httplib::Response& res) {
                                 wireHold.pass();
                                 res.status = 201;
                                 res.set_content(R"({"success":true,"data":{"id":"x-1"}})", "application/json");
                             });
    }
    void TearDown() override {
        wireHold.release();
        window.reset();
        TwoMemberTest::TearDown();
    }

    WireHold wireHold;
};

TEST_F(ScheduleDaySheetTwoMemberTest, AsDayOffAnsweredAfterTheSwitchReloadsAndShowsNothingToB) {
    viewtest::startGtk();
    signIn(kMemberA);
    ComputedScheduleEntry entry;
    entry.date = platform::CivilDate(2026, 1, 5);
    entry.membershipId = "seat-of-a";
    entry.organizationName = "Practice of A";
    entry.startTime = "08:00";
    entry.endTime = "17:00";
    DayDetailsInput input;
    input.date = entry.date;
    input.entries = {entry};
    input.userId = kMemberA;
    int reloads = 0;
    input.onChanged = [&] { ++reloads; };
    bool closed = false;
    auto* sheet = Gtk::make_managed<DayDetailsSheet>(*container, input, [&] { closed = true; });
    placeInWindow(*sheet);
    window->show_all();

    wireHold.hold();
    auto writing = sheet->quickDayOff();
    ASSERT_TRUE(settleOpen([&] { return wireHold.arrived() == 1; }));
    switchToB();
    ASSERT_TRUE(settleOpen([&] {
        pumpGtk();
        return closed;
    })) << "the sheet goes with A";
    wireHold.release();
    ASSERT_TRUE(settleOpen([&] {
        pumpGtk();
        return writing.isReady();
    }));
    settleFor(std::chrono::milliseconds(300));
    pumpGtk();
    EXPECT_EQ(reloads, 0) << "B's lists are not A's to reload";
    EXPECT_TRUE(sheet->lastMessage().empty()) << sheet->lastMessage();
    EXPECT_TRUE(snackbars->currentMessage().empty()) << snackbars->currentMessage();
}

}  // namespace
}  // namespace quorvane::two_member
