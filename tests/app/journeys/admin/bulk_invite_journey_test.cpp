// Inviting many people into a space as its manager meets it, the
// application built and wired as main() does, against the local backend
// program with another process reading the window over the accessibility
// bus: grace-liu opens "Bulk invite" on Harbor Family Dental's Members tab,
// pastes a new address, the same address again and a member's address,
// reviews the repeat skipped, sends, and reads the new one sent and the
// member skipped by the server; the space's invitations then hold the new
// one.
#include "tests/app/config/quorvane_app/program_journey.h"

#include "app/config/router/app_router.h"
#include "app/views/admin/widgets/bulk_member_invite_sheet_view.h"
#include "app/views/spaces/detail/space_detail_view.h"
#include "app/views/shared/widgets/c_tab_bar.h"
#include "devserver/server/demo_seed.h"
#include "tests/app/views/a11y/atspi_probe_run.h"

using namespace quorvane;
using namespace quorvane::authviewtest;

namespace {

template <class W>
std::vector<W*> everyShown(Gtk::Widget* root) {
    std::vector<W*> out;
    if (root == nullptr || !root->get_visible()) return out;
    if (auto* w = dynamic_cast<W*>(root); w && root->get_mapped()) out.push_back(w);
    if (auto* c = dynamic_cast<Gtk::Container*>(root))
        for (Gtk::Widget* child : c->get_children())
            for (W* found : everyShown<W>(child)) out.push_back(found);
    return out;
}

class BulkInviteJourneyTest : public ProgramJourneyTest {
protected:
    void start(const std::string& email) {
        wireAsTheStartUp();
        openTheApp(1440, 900);
        ASSERT_NO_FATAL_FAILURE(
            signInFromTheLoginPage(email, "quorvane-demo", [&](const auto& done) { return waitFor(done); }));
    }
    template <class W>
    W* first() {
        auto all = everyShown<W>(window.get());
        return all.empty() ? nullptr : all.front();
    }
    Gtk::Button* button(const std::string& name) {
        for (Gtk::Button* b : everyShown<Gtk::Button>(window.get()))
            if (b->get_name() == name) return b;
        return nullptr;
    }
    // The space's page on its Members tab.
    bool openMembers(const std::string& spaceId) {
        AppRouter::authenticatedRouterConfig(*container)->push("/space/" + spaceId).ignore();
        if (!waitFor([&] {
                auto* p = first<SpaceDetailView>();
                return p && p->spaceId() == spaceId && p->shown() == SpaceDetailView::Shown::member;
            }))
            return false;
        SpaceDetailView* p = first<SpaceDetailView>();
        const auto tabs = p->tabs();
        for (std::size_t i = 0; i < tabs.size(); ++i)
            if (tabs[i] == SpaceDetailTab::members) p->tabBar()->select(i);
        int rounds = 0;
        waitFor([&] { return ++rounds > 20; });
        return true;
    }
    void shot(const std::string& name) {
        int rounds = 0;
        waitFor([&] { return ++rounds > 25; });
        viewtest::screenshotIfAsked(*window, name);
    }
    const std::string harbor = devserver::demoId("space", "harbor-family-dental");
};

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
