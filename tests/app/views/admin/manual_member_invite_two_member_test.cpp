// The sheet for inviting one colleague across a change of member: A's
// invitation is on the wire when A signs out and B signs in; when it is
// answered the sheet goes, with no snackbar and no success view.
#include "tests/app/session/two_member_harness.h"

#include <gtkmm/window.h>
#include <nlohmann/json.hpp>

#include "app/views/admin/widgets/invite_identity_parts.h"
#include "app/views/admin/widgets/manual_member_invite_dialog.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/views/hosted_window.h"
#include "tests/app/views/view_test_support.h"

namespace quorvane::two_member {
namespace {

using Json = nlohmann::ordered_json;

class ManualInviteTwoMemberTest : public TwoMemberTest {
protected:
    void addRoutes() override {
        server.server().Post("/spaces/s1/invites", [this](const httplib::Request& req, httplib::Response& res) {
            if (bearerMemberOf(req) == kMemberA) inviteHold.pass();
            res.status = 201;
            res.set_content(Json{{"data", {{"id", "inv-a"}, {"email", "a.colleague@example.test"}}}, {"emailSent", true}}
                                .dump(),
                            "application/json");
        });
    }
    void TearDown() override {
        inviteHold.release();
        window.reset();
        TwoMemberTest::TearDown();
    }

    WireHold inviteHold;
    std::unique_ptr<Gtk::Window> window;
};

TEST_F(ManualInviteTwoMemberTest, AsInviteAnsweredAfterTheSwitchClosesTheSheetAndTellsBNothing) {
    viewtest::startGtk();
    signIn(kMemberA);
    int closed = 0;
    ManualInviteInputs inputs;
    inputs.spaceId = "s1";
    inputs.spaceName = "Harbor Family Dental";
    auto* sheet = Gtk::make_managed<ManualMemberInviteSheet>(*container, inputs, [&closed] { ++closed; });
    auto hosted = viewtest::hostedWindow(*container, *sheet, 1000, 800);
    window = std::move(hosted.window);
    viewtest::settle(loop);
    sheet->chooseMemberType(MemberTypeCopy::dentalStaff);
    sheet->email().entry().set_text("a.colleague@example.test");
    viewtest::settle(loop);
    ASSERT_TRUE(sheet->sendButton().get_sensitive());

    inviteHold.hold();
    sheet->sendButton().clicked();
    ASSERT_TRUE(settleOpen([&] { return inviteHold.arrived() == 1; }));
    EXPECT_TRUE(sheet->sending());
    // While it is on the wire the sheet can be neither closed nor changed.
    EXPECT_TRUE(viewtest::showsText(window.get(), "Sending…"));
    EXPECT_FALSE(sheet->sendButton().get_sensitive());
    EXPECT_FALSE(sheet->closeButton().get_sensitive());
    EXPECT_FALSE(sheet->roleChip(MemberTypeCopy::dentist)->get_sensitive());
    sheet->closeButton().clicked();
    EXPECT_EQ(closed, 0);
    viewtest::screenshotIfAsked(*window, "manual-invite-sending-1000");

    switchToB();
    inviteHold.release();
    ASSERT_TRUE(settleOpen([&] {
        viewtest::settle(loop, 1);
        return !sheet->sending();
    }));
    settleFor(300ms);
    viewtest::settle(loop);
    EXPECT_EQ(closed, 1) << "the sheet goes";
    EXPECT_FALSE(sheet->successShown());
    EXPECT_EQ(hosted.snacks->currentMessage(), "");
}

}  // namespace
}  // namespace quorvane::two_member
