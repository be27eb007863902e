// Inviting one colleague into a space as its manager meets it, the
// application built and wired as main() does, against the local backend
// program with another process reading the window over the accessibility
// bus: grace-liu opens "Invite by email" on Harbor Family Dental's Members
// tab, picks "Dentist", types Teresa Wong's NPI and sees her found, types
// the address and sends, and reaches "Invite created" and "Done"; the
// space's invitations then hold hers. A plain member sees no entry.
#include "tests/app/journeys/admin/space_invite_journey.h"

#include "app/config/router/app_router.h"
#include "app/views/admin/spaces/admin_spaces_pages.h"
#include "app/views/admin/widgets/invite_identity_parts.h"
#include "app/views/admin/widgets/manual_member_invite_dialog.h"
#include "app/views/spaces/detail/space_detail_view.h"
#include "app/views/shared/widgets/c_tab_bar.h"
#include "devserver/server/demo_seed.h"
#include "tests/app/views/a11y/atspi_probe_run.h"

using namespace quorvane;
using namespace quorvane::authviewtest;

namespace {

class ManualInviteJourneyTest : public SpaceInviteJourneyTest {};

TEST_F(ManualInviteJourneyTest, GraceLiuInvitesTeresaWongToHarborFamilyDental) {
    ASSERT_NO_FATAL_FAILURE(start("grace.liu@quorvane.test"));
    ASSERT_TRUE(openMembers(harbor));
    ASSERT_TRUE(waitFor([&] { return button("spaceInviteByEmailEntry") != nullptr; }));
    ASSERT_TRUE(button("spaceInviteByEmailEntry")->get_sensitive()) << "the sheet is wired";
    button("spaceInviteByEmailEntry")->clicked();
    ManualMemberInviteSheet* sheet = nullptr;
    ASSERT_TRUE(waitFor([&] {
        sheet = first<ManualMemberInviteSheet>();
        return sheet != nullptr;
    }));
    auto nodes = overTheBus();
    for (const char* name : {"Close", "Dentist", "Dental staff"})
        EXPECT_TRUE(named(nodes, name)) << name << "\n" << listOf(nodes);
    shot("manual_invite_role_1440");

    sheet->roleChip(MemberTypeCopy::dentist)->clicked();
    sheet->npi().entry().grab_focus();
    sheet->npi().entry().set_text("1334455668");
    ASSERT_TRUE(waitFor([&] { return sheet->state().record().has_value(); }));
    nodes = overTheBus();
    EXPECT_TRUE(named(nodes, "NPI *")) << listOf(nodes);
    EXPECT_EQ(sheet->npi().help().get_text(), "Found: Teresa Wong, Dentist, General Practice");
    sheet->email().entry().set_text("teresa.wong@harbor.test");
    ASSERT_TRUE(waitFor([&] { return sheet->sendButton().get_sensitive(); }));
    shot("manual_invite_found_1440");
    sheet->sendButton().clicked();
    ASSERT_TRUE(waitFor([&] { return sheet->successShown(); }));
    nodes = overTheBus();
    for (const char* name : {"Invite created", "Invite emailed to teresa.wong@harbor.test.", "Text invite",
                             "Copy invite link", "Done"})
        EXPECT_TRUE(named(nodes, name)) << name << "\n" << listOf(nodes);
    shot("manual_invite_success_1440");
    ASSERT_TRUE(button("manualMemberInvite.done"));
    button("manualMemberInvite.done")->clicked();
    ASSERT_TRUE(waitFor([&] { return first<ManualMemberInviteSheet>() == nullptr; }));

    const std::string bearer = devserver_session::signIn(port, "grace.liu@quorvane.test");
    const nlohmann::json invites = devserver_session::call(port, bearer, "GET", "/spaces/" + harbor + "/invites");
    EXPECT_NE(invites.dump().find("teresa.wong@harbor.test"), std::string::npos) << invites.dump();
}

TEST_F(ManualInviteJourneyTest, AMemberWhoMayNotInviteSeesNoEntry) {
    ASSERT_NO_FATAL_FAILURE(start(kDemoEmail));
    ASSERT_TRUE(openMembers(harbor));
    int rounds = 0;
    waitFor([&] { return ++rounds > 40; });
    EXPECT_EQ(button("spaceInviteByEmailEntry"), nullptr);
    const auto nodes = overTheBus();
    EXPECT_FALSE(named(nodes, "Invite by email")) << listOf(nodes);
}

TEST_F(ManualInviteJourneyTest, TheManagePagesMembersHeaderOpensTheSameSheet) {
    ASSERT_NO_FATAL_FAILURE(start("grace.liu@quorvane.test"));
    AppRouter::authenticatedRouterConfig(*container)->push("/admin/spaces/" + harbor + "?tab=members").ignore();
    ASSERT_TRUE(waitFor([&] { return first<AdminSpaceDetailPage>() != nullptr; }));
    ASSERT_TRUE(waitFor([&] { return button("admin-invite-by-email") != nullptr; }));
    ASSERT_TRUE(button("admin-invite-by-email")->get_sensitive()) << "the sheet is wired";
    button("admin-invite-by-email")->clicked();
    ManualMemberInviteSheet* sheet = nullptr;
    ASSERT_TRUE(waitFor([&] {
        sheet = first<ManualMemberInviteSheet>();
        return sheet != nullptr;
    }));
    EXPECT_EQ(sheet->state().inputs().spaceId, harbor);
    const auto nodes = overTheBus();
    for (const char* name : {"Invite to Harbor Family Dental", "Close", "Dentist", "Dental staff"})
        EXPECT_TRUE(named(nodes, name)) << name << "\n" << listOf(nodes);
    shot("manual_invite_from_manage_page_1440");
    sheet->closeButton().clicked();
    ASSERT_TRUE(waitFor([&] { return first<ManualMemberInviteSheet>() == nullptr; }));
}

}  // namespace
