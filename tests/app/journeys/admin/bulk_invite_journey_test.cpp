// Inviting many people into a space as its manager meets it, the
// application built and wired as main() does, against the local backend
// program with another process reading the window over the accessibility
// bus: grace-liu opens "Bulk invite" on Harbor Family Dental's Members tab,
// pastes a new address, the same address again and a member's address,
// reviews the repeat skipped, sends, and reads the new one sent and the
// member skipped by the server; the space's invitations then hold the new
// one.
#include "tests/app/journeys/admin/space_invite_journey.h"

#include "app/config/router/app_router.h"
#include "app/views/admin/widgets/bulk_member_invite_sheet_view.h"
#include "app/views/spaces/detail/space_detail_view.h"
#include "app/views/shared/widgets/c_tab_bar.h"
#include "devserver/server/demo_seed.h"
#include "tests/app/views/a11y/atspi_probe_run.h"

using namespace quorvane;
using namespace quorvane::authviewtest;

namespace {

class BulkInviteJourneyTest : public SpaceInviteJourneyTest {};

TEST_F(BulkInviteJourneyTest, GraceLiuInvitesANewColleagueAndSkipsARepeatAndAMember) {
    ASSERT_NO_FATAL_FAILURE(start("grace.liu@quorvane.test"));
    ASSERT_TRUE(openMembers(harbor));
    ASSERT_TRUE(waitFor([&] { return button("spaceBulkInviteEntry") != nullptr; }));
    button("spaceBulkInviteEntry")->clicked();
    BulkMemberInviteSheetView* sheet = nullptr;
    ASSERT_TRUE(waitFor([&] {
        sheet = first<BulkMemberInviteSheetView>();
        return sheet != nullptr;
    }));
    auto nodes = overTheBus();
    for (const char* name : {"Close", "Upload CSV", "Dentist", "Dental staff", "Member", "Review list"})
        EXPECT_TRUE(named(nodes, name)) << name << "\n" << listOf(nodes);
    shot("bulk_invite_input_1440");

    sheet->setPasteText("new.colleague@harbor.test\nnew.colleague@harbor.test\ndemo@quorvane.test");
    button("bulkInvite.review")->clicked();
    ASSERT_TRUE(waitFor([&] { return sheet->stage() == BulkMemberInviteSheetView::Stage::preview; }));
    nodes = overTheBus();
    // The tab hands the sheet no member addresses yet, so the member is
    // caught by the server rather than in the review.
    for (const char* name : {"2 ready to send \u00b7 1 will be skipped", "Duplicate of an earlier row", "Send 2 invites",
                             "Back"})
        EXPECT_TRUE(named(nodes, name)) << name << "\n" << listOf(nodes);
    shot("bulk_invite_preview_1440");
    ASSERT_TRUE(button("bulkInvite.send") && button("bulkInvite.send")->get_sensitive());
    button("bulkInvite.send")->clicked();
    ASSERT_TRUE(waitFor([&] { return sheet->stage() == BulkMemberInviteSheetView::Stage::results; }));
    nodes = overTheBus();
    for (const char* name : {"1 sent \u00b7 1 skipped", "Sent", "Already a member", "Done"})
        EXPECT_TRUE(named(nodes, name)) << name << "\n" << listOf(nodes);
    shot("bulk_invite_results_1440");
    button("bulkInvite.done")->clicked();
    ASSERT_TRUE(waitFor([&] { return first<BulkMemberInviteSheetView>() == nullptr; }));

    const std::string bearer = devserver_session::signIn(port, "grace.liu@quorvane.test");
    const nlohmann::json invites = devserver_session::call(port, bearer, "GET", "/spaces/" + harbor + "/invites");
    EXPECT_NE(invites.dump().find("new.colleague@harbor.test"), std::string::npos) << invites.dump();
}

}  // namespace
