// Inviting many people into a space as its manager meets it, the
// application built and wired as main() does, against the local backend
// program with another process reading the window over the accessibility
// bus: grace-liu opens "Bulk invite" on Harbor Family Dental's Members tab,
// pastes a new address, the same address again and a member's address,
// reviews the repeat skipped, sends, and reads the new one sent and the
// member skipped by the server; the space's invitations then hold the new
// one. A member whose address the manager may see (they follow each other
// and share contact details) is skipped in the review itself.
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

// Grace and Dana follow each other, so the member directory hands Grace Dana's
// address: the review skips her with the repeat and only the new colleague goes.
TEST_F(BulkInviteJourneyTest, AConnectedMembersAddressIsSkippedInTheReview) {
    const std::string grace = devserver::demoMemberId("grace-liu"), dana = devserver::demoMemberId("dana-reyes");
    const std::string graceBearer = devserver_session::signIn(port, "grace.liu@quorvane.test");
    const std::string danaBearer = devserver_session::signIn(port, "demo@quorvane.test");
    ASSERT_EQ(devserver_session::call(port, graceBearer, "POST", "/follows",
                                      {{"followerId", grace}, {"followingId", dana}, {"followType", "user"}}),
              nlohmann::json({{"success", true}}));
    ASSERT_EQ(devserver_session::call(port, danaBearer, "POST", "/follows",
                                      {{"followerId", dana}, {"followingId", grace}, {"followType", "user"}}),
              nlohmann::json({{"success", true}}));

    ASSERT_NO_FATAL_FAILURE(start("grace.liu@quorvane.test"));
    ASSERT_TRUE(openMembers(harbor));
    ASSERT_TRUE(waitFor([&] { return button("spaceBulkInviteEntry") != nullptr; }));
    button("spaceBulkInviteEntry")->clicked();
    BulkMemberInviteSheetView* sheet = nullptr;
    ASSERT_TRUE(waitFor([&] {
        sheet = first<BulkMemberInviteSheetView>();
        return sheet != nullptr;
    }));
    sheet->setPasteText("new.colleague@harbor.test\nnew.colleague@harbor.test\ndemo@quorvane.test");
    // The directory may still be arriving: review once it holds Dana's address.
    decltype(overTheBus()) nodes;
    ASSERT_TRUE(waitFor([&] {
        if (sheet->stage() == BulkMemberInviteSheetView::Stage::preview) button("bulkInvite.back")->clicked();
        if (sheet->stage() != BulkMemberInviteSheetView::Stage::input) return false;
        button("bulkInvite.review")->clicked();
        if (sheet->stage() != BulkMemberInviteSheetView::Stage::preview) return false;
        nodes = overTheBus();
        return named(nodes, "1 ready to send \u00b7 2 will be skipped");
    })) << listOf(nodes);
    for (const char* name : {"Duplicate of an earlier row", "Send 1 invite", "Back"})
        EXPECT_TRUE(named(nodes, name)) << name << "\n" << listOf(nodes);
    button("bulkInvite.send")->clicked();
    ASSERT_TRUE(waitFor([&] { return sheet->stage() == BulkMemberInviteSheetView::Stage::results; }));
    nodes = overTheBus();
    for (const char* name : {"1 sent", "Sent", "Done"}) EXPECT_TRUE(named(nodes, name)) << name << "\n" << listOf(nodes);
    EXPECT_FALSE(named(nodes, "Already a member")) << listOf(nodes);
    button("bulkInvite.done")->clicked();
    ASSERT_TRUE(waitFor([&] { return first<BulkMemberInviteSheetView>() == nullptr; }));

    const nlohmann::json invites = devserver_session::call(port, graceBearer, "GET", "/spaces/" + harbor + "/invites");
    EXPECT_NE(invites.dump().find("new.colleague@harbor.test"), std::string::npos) << invites.dump();
    EXPECT_EQ(invites.dump().find("demo@quorvane.test"), std::string::npos) << invites.dump();
}

}  // namespace
