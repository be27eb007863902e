// A's advanced schedule dialog has a pattern save on the wire when A signs
// out and B signs in: the dialog is gone, and the late answer shows B
// nothing and leaves B's patterns as the server gives them to B.
#include "tests/app/session/two_member_window.h"

#include <gtkmm/window.h>

#include <nlohmann/json.hpp>

#include "app/views/schedule/dialogs/advanced_work_schedule_dialog.h"
#include "app/views/schedule/providers/schedule_providers.h"
#include "tests/app/session/wire_hold.h"
#include "tests/app/views/view_test_support.h"

namespace quorvane::two_member {
namespace {

using Json = nlohmann::ordered_json;

class AdvancedScheduleTwoMemberTest : public TwoMemberWindowTest {
protected:
    AdvancedScheduleTwoMemberTest() { eventsPerPump = 20; }
    void addRoutes() override {
        for (const char* member : {"member-a", "member-b"}) {
            const std::string who = member;
            const std::string seat = who == kMemberA ? "seat-of-a" : "seat-of-b";
            server.server().Get("/api/users/" + who + "/memberships/by-id/" + seat + "/schedule-patterns",
                                [who](const httplib::Request&, httplib::Response& res) {
                                    Json list = Json::array({{{"id", who + "-pattern"}, {"membership_id", who},
                                                              {"pattern_name", who + "'s hours"}}});
                                    res.set_content(Json{{"success", true}, {"data", list}}.dump(), "application/json");
                                });
            server.server().Get("/api/users/" + who + "/memberships/by-id/" + seat + "/schedule-exceptions",
                                [](const httplib::Request&, httplib::Response& res) {
                                    res.set_content(R"({"success":true,"data":[]})", "application/json");
                                });
        }
        server.server().Get("/api/organizations/org-a/locations", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"success":true,"data":[]})", "application/json");
        });
        server.server().Post("/api/users/member-a/memberships/by-id/seat-of-a/schedule-patterns",
                             [this](const httplib::Request&, httplib::Response& res) {
                                 wireHold.pass();
                                 ++saves;
                                 res.status = 201;
                                 res.set_content(R"({"success":true,"data":{"id":"late-pattern"}})", "application/json");
                             });
    }
    void TearDown() override {
        wireHold.release();
        window.reset();
        TwoMemberTest::TearDown();
    }

    WireHold wireHold;
    std::atomic<int> saves{0};
};

TEST_F(AdvancedScheduleTwoMemberTest, AsPatternSaveAnsweredAfterTheSwitchShowsAndChangesNothingOfBs) {
    viewtest::startGtk();
    signIn(kMemberA);
    OrganizationMembershipModel seat;
    seat.id = "seat-of-a";
    seat.userId = kMemberA;
    seat.organizationId = "org-a";
    std::optional<std::optional<bool>> closed;
    auto* dialog = Gtk::make_managed<AdvancedWorkScheduleDialog>(*container, seat, std::nullopt,
                                                                 platform::CivilDate(2026, 1, 1),
                                                                 [&](std::optional<bool> r) { closed = r; });
    placeInWindow(*dialog);
    window->show_all();
    ASSERT_TRUE(settleOpen([&] {
        pumpGtk();
        return dialog->scheduleView() != nullptr;
    }));
    dialog->setPatternEditorOpener([](Gtk::Widget&, SchedulePatternModel pattern, std::vector<OrganizationLocationModel>) {
        pattern.patternName = "A's new week";
        return platform::Future<std::optional<SchedulePatternModel>>::ready(std::move(pattern));
    });
    wireHold.hold();
    auto saving = dialog->openPatternEditor(std::nullopt);
    ASSERT_TRUE(settleOpen([&] { return wireHold.arrived() == 1; }));

    switchToB();
    ASSERT_TRUE(settleOpen([&] {
        pumpGtk();
        return closed.has_value();
    })) << "the dialog goes with A";
    EXPECT_EQ(*closed, std::nullopt) << "closed without Done";
    // B's own patterns, read while A's answer is still out.
    std::optional<std::vector<SchedulePatternModel>> ofB;
    auto watchB = platform::listen(
        *container, schedulePatternsProvider(SchedulePatternsKey{kMemberB, "seat-of-b"}),
        [&](const auto*, const auto& v) {
            if (!v.isLoading() && v.valueOrNull()) ofB = *v.valueOrNull();
        },
        true);
    ASSERT_TRUE(settleOpen([&] { return ofB.has_value(); }));
    wireHold.release();
    ASSERT_TRUE(settleOpen([&] {
        pumpGtk();
        return saving.isReady();
    }));
    settleFor(std::chrono::milliseconds(300));
    pumpGtk();
    EXPECT_EQ(saves.load(), 1) << "no second save";
    ASSERT_EQ(ofB->size(), 1u);
    EXPECT_EQ(ofB->front().id, "member-b-pattern");
    EXPECT_TRUE(dialog->lastMessage().empty()) << dialog->lastMessage();
    EXPECT_TRUE(snackbars->currentMessage().empty()) << snackbars->currentMessage();
}

}  // namespace
}  // namespace quorvane::two_member
