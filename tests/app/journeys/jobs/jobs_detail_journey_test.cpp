// A listing's page as members meet it, the application built and wired as
// main() does, against the local backend program, read over the
// accessibility bus: Dana Reyes opens a Harbor Family Dental listing from the
// board and sends her interest by keyboard; Grace Liu, its poster, finds it
// in "My listings" with one person interested, finds Dana Reyes among them
// and closes it; Omar Haddad posts a listing for Bright Smiles Denver by
// keyboard and lands on its page, from which going back reaches the board;
// Alex Morgan of the Quorvane team removes a listing through the page's menu.
#include "tests/app/config/quorvane_app/program_journey.h"

#include "app/config/router/app_router.h"
#include "app/services/auth/session/session_end.h"
#include "app/views/jobs/jobs_paths.h"
#include "app/views/jobs/providers/jobs_providers.h"
#include "app/views/jobs/views/job_detail_page.h"
#include "app/views/jobs/views/job_editor_page.h"
#include "app/views/jobs/views/jobs_page.h"
#include "app/views/jobs/views/my_jobs_page.h"
#include "app/views/jobs/widgets/job_card.h"
#include "devserver/areas/jobs/job_board.h"
#include "devserver/areas/spaces/spaces_api.h"
#include "devserver/server/demo_seed.h"
#include "tests/app/views/hosted_window.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/widgets/gtk_test_support.h"

using namespace quorvane;
using namespace quorvane::authviewtest;

namespace {

class JobsDetailJourneyTest : public ProgramJourneyTest {
protected:
    void start(const char* email, int width, int height) {
        wireAsTheStartUp();
        openTheApp(width, height);
        signInAs(email);
    }
    void signInAs(const char* email) {
        ASSERT_NO_FATAL_FAILURE(
            signInFromTheLoginPage(email, "quorvane-demo", [&](const auto& done) { return waitFor(done); }));
    }
    platform::Router& router() { return *AppRouter::authenticatedRouterConfig(*container); }
    template <class W>
    W* shown(const char* name) {
        return viewtest::mappedOf<W>(window.get(), name);
    }
    JobDetailPage* detail() { return shown<JobDetailPage>("job-detail-page"); }
    bool listingShown() { return detail() && detail()->shownState() == "listing"; }
    Gtk::Button* button(const std::string& key) { return shown<Gtk::Button>(key.c_str()); }
    void key(guint keyval) {
        viewtest::giveToplevelFocus(*window);
        viewtest::sendKey(*window, loop, keyval);
    }
    // Whether the focus is on the control of `target` or inside it (a
    // drop-down's button).
    bool focusedOn(const std::string& target) {
        Gtk::Widget* f = window->get_focus();
        for (int up = 0; f && up < 3; ++up, f = f->get_parent())
            if (f->get_name() == target) return true;
        return false;
    }
    // Tab from the focused control until the one of `target` has the focus.
    bool tabTo(const std::string& target, int most = 40) {
        viewtest::giveToplevelFocus(*window);
        for (int i = 0; i < most; ++i) {
            if (focusedOn(target)) return true;
            key(GDK_KEY_Tab);
        }
        return focusedOn(target);
    }
    // Types `text` into the focused control, a key at a time.
    void typeKeys(const std::string& text) {
        for (unsigned char c : text) key(gdk_unicode_to_keyval(c));
    }
    std::string snack() {
        platform::SnackbarHost* host = platform::SnackbarHost::root();
        return host ? host->currentMessage() : "";
    }
    void shot(const std::string& name) {
        int rounds = 0;
        waitFor([&] { return ++rounds > 25; });
        viewtest::screenshotIfAsked(*window, name);
    }
    void openFromTheBoard(const std::string& jobId) {
        router().push(JobsPaths::browse()).ignore();
        JobCard* card = nullptr;
        ASSERT_TRUE(waitFor([&] { return (card = shown<JobCard>(("job-card-" + jobId).c_str())) != nullptr; }));
        viewtest::giveToplevelFocus(*window);
        card->grab_focus();
        key(GDK_KEY_Return);
        ASSERT_TRUE(waitFor([&] { return listingShown() && detail()->jobId() == jobId; }));
    }
};

TEST_F(JobsDetailJourneyTest, DanaSendsHerInterestAndGraceSeesHerAndClosesTheListing) {
    const std::string harbor = devserver::demoJobId("harbor-hygienist");
    ASSERT_NO_FATAL_FAILURE(start(kDemoEmail, 1440, 900));
    ASSERT_NO_FATAL_FAILURE(openFromTheBoard(harbor));
    auto nodes = overTheBus();
    for (const char* name : {"Job", "Registered dental hygienist", "Harbor Family Dental", "About the role"})
        EXPECT_TRUE(named(nodes, name)) << name << "\n" << listOf(nodes);
    EXPECT_TRUE(named(nodes, "I'm interested", "push button")) << listOf(nodes);
    EXPECT_TRUE(named(nodes, "Listing options", "push button")) << listOf(nodes);
    shot("job_detail_member_1440");
    window->resize(900, 900);
    shot("job_detail_member_900");
    window->resize(1440, 900);

    // By keyboard: Tab to the button, Enter, and Enter on the dialog's Send.
    ASSERT_TRUE(tabTo("job-interested"));
    key(GDK_KEY_Return);
    ASSERT_TRUE(waitFor([&] { return viewtest::showsText(window.get(), "Share your profile?"); }));
    nodes = overTheBus();
    EXPECT_TRUE(named(nodes, "Send", "push button")) << listOf(nodes);
    EXPECT_TRUE(named(nodes, "Cancel", "push button")) << listOf(nodes);
    shot("job_detail_share_dialog_1440");
    key(GDK_KEY_Return);
    ASSERT_TRUE(waitFor([&] { return button("job-interest-sent") != nullptr; }));
    EXPECT_TRUE(waitFor([&] { return snack() == "Sent. They can now see your profile."; })) << snack();
    nodes = overTheBus();
    EXPECT_TRUE(named(nodes, "Interest sent", "push button")) << listOf(nodes);
    EXPECT_TRUE(named(nodes, "Withdraw", "push button")) << listOf(nodes);

    // Grace, its poster, signs in next.
    auto out = runLogoutFromTap(*container);
    ASSERT_TRUE(waitFor([&] { return out.isReady(); }));
    ASSERT_NO_FATAL_FAILURE(signInAs("grace.liu@quorvane.test"));
    router().push(JobsPaths::mine()).ignore();
    MyJobsPage* mine = nullptr;
    ASSERT_TRUE(waitFor([&] { return (mine = shown<MyJobsPage>("my-jobs-page")) && mine->shownState() == "list"; }));
    nodes = overTheBus();
    EXPECT_TRUE(named(nodes, "My listings")) << listOf(nodes);
    EXPECT_TRUE(named(nodes, "Post a job", "push button")) << listOf(nodes);
    EXPECT_TRUE(viewtest::showsText(mine, "1 person interested"));
    shot("my_jobs_1440");
    window->resize(900, 900);
    shot("my_jobs_900");
    window->resize(1440, 900);
    auto* card = shown<JobCard>(("job-card-" + harbor).c_str());
    ASSERT_NE(card, nullptr);
    viewtest::giveToplevelFocus(*window);
    card->grab_focus();
    key(GDK_KEY_Return);
    ASSERT_TRUE(waitFor([&] { return listingShown() && button("job-applicant-" + devserver::demoMemberId("dana-reyes")) != nullptr; }));
    nodes = overTheBus();
    EXPECT_TRUE(named(nodes, "1 person interested")) << listOf(nodes);
    bool dana = false;
    for (const auto& n : nodes) dana = dana || n.name.rfind("Dana Reyes", 0) == 0;
    EXPECT_TRUE(dana) << listOf(nodes);
    for (const char* name : {"Edit", "Close", "Extend 30 days"})
        EXPECT_TRUE(named(nodes, name, "push button")) << name << "\n" << listOf(nodes);
    shot("job_detail_owner_1440");
    ASSERT_TRUE(tabTo("job-close"));
    key(GDK_KEY_Return);
    ASSERT_TRUE(waitFor([&] { return viewtest::showsText(window.get(), "Your listing: Closed"); }));
    nodes = overTheBus();
    EXPECT_TRUE(named(nodes, "Renew", "push button")) << listOf(nodes);
    EXPECT_FALSE(named(nodes, "Close", "push button")) << listOf(nodes);
}

TEST_F(JobsDetailJourneyTest, OmarPostsAListingForBrightSmilesDenverByKeyboard) {
    const std::string denver = devserver::demoSpaceId("bright-smiles-denver");
    ASSERT_NO_FATAL_FAILURE(start("omar.haddad@quorvane.test", 1440, 900));
    router().push(JobsPaths::browse(true, denver, std::string("Bright Smiles Denver"))).ignore();
    JobsBrowsePage* board = nullptr;
    ASSERT_TRUE(waitFor([&] { return (board = shown<JobsBrowsePage>("jobs-browse-page")) && board->postButton(); }));
    ASSERT_TRUE(tabTo("jobs-post", 80));
    key(GDK_KEY_Return);
    JobEditorPage* editor = nullptr;
    ASSERT_TRUE(waitFor([&] { return (editor = shown<JobEditorPage>("job-editor-page")) && editor->form(); }));
    auto nodes = overTheBus();
    for (const char* name : {"Post a job", "Posting for Bright Smiles Denver", "Title (optional)", "Role", "City",
                             "State", "Employment type", "From", "To", "Description"})
        EXPECT_TRUE(named(nodes, name)) << name << "\n" << listOf(nodes);
    EXPECT_FALSE(named(nodes, "Practice name")) << "a space's listing";
    shot("job_editor_space_1440");
    window->resize(900, 900);
    shot("job_editor_space_900");
    window->resize(1440, 900);

    ASSERT_TRUE(tabTo("job-title"));
    typeKeys("Weekend hygienist");
    ASSERT_TRUE(tabTo("job-city"));
    typeKeys("Denver");
    ASSERT_TRUE(tabTo("job-state"));
    for (int i = 0; i < 6; ++i) key(GDK_KEY_Down);  // AL, AK, AZ, AR, CA, CO
    ASSERT_TRUE(tabTo("job-pay-min"));
    typeKeys("48");
    ASSERT_TRUE(tabTo("job-description"));
    typeKeys("Saturdays and Sundays in our Denver office, with a steady list of patients.");
    ASSERT_TRUE(tabTo("job-no-phi"));
    // The field Tab reaches scrolls into view.
    nodes = overTheBus();
    EXPECT_TRUE(named(nodes, "Keep it open for")) << listOf(nodes);
    EXPECT_TRUE(named(nodes, "This listing contains no patient information", "check box")) << listOf(nodes);
    key(GDK_KEY_space);
    JobEditorForm* form = editor->form();
    EXPECT_EQ(form->state().stateCode, "CO");
    EXPECT_TRUE(form->state().attested);
    ASSERT_TRUE(tabTo("job-submit"));
    nodes = overTheBus();
    EXPECT_TRUE(named(nodes, "Post job", "push button")) << listOf(nodes);
    shot("job_editor_space_filled_1440");
    key(GDK_KEY_Return);
    ASSERT_TRUE(waitFor([&] { return listingShown() && detail()->jobId() != ""; }));
    const std::string posted = detail()->jobId();
    nodes = overTheBus();
    for (const char* name : {"Weekend hygienist", "Bright Smiles Denver", "Edit", "Close"})
        EXPECT_TRUE(named(nodes, name)) << name << "\n" << listOf(nodes);
    const auto saved = platform::read(*container, jobDetailProvider(posted));
    ASSERT_TRUE(saved.valueOrNull());
    EXPECT_EQ(saved.valueOrNull()->spaceId, denver);
    EXPECT_EQ(saved.valueOrNull()->city, "Denver");
    EXPECT_EQ(saved.valueOrNull()->compensationMin, 48);
    shot("job_detail_posted_1440");

    // Back leaves the new listing for the board, not the form.
    router().pop();
    ASSERT_TRUE(waitFor([&] { return shown<JobsBrowsePage>("jobs-browse-page") != nullptr; }));
    EXPECT_EQ(shown<JobEditorPage>("job-editor-page"), nullptr);
    EXPECT_EQ(detail(), nullptr);
}

TEST_F(JobsDetailJourneyTest, AlexRemovesAListingThroughTheStaffEntry) {
    const std::string listing = devserver::demoJobId("bright-denver-hygienist");
    ASSERT_NO_FATAL_FAILURE(start("alex.morgan@quorvane.test", 1440, 900));
    ASSERT_NO_FATAL_FAILURE(openFromTheBoard(listing));
    ASSERT_TRUE(tabTo("job-overflow"));
    key(GDK_KEY_Return);
    ASSERT_TRUE(waitFor([&] { return button("job-menu-remove") != nullptr; }));
    auto nodes = overTheBus();
    EXPECT_TRUE(named(nodes, "Report listing")) << listOf(nodes);
    EXPECT_TRUE(named(nodes, "Remove listing (staff)")) << listOf(nodes);
    shot("job_detail_staff_menu_1440");
    // Report listing, then Remove listing (staff).
    key(GDK_KEY_Down);
    key(GDK_KEY_Return);
    ASSERT_TRUE(waitFor([&] { return viewtest::showsText(window.get(), "Remove this listing?"); }));
    // A destructive confirmation starts on Cancel.
    key(GDK_KEY_Tab);
    key(GDK_KEY_Return);
    ASSERT_TRUE(waitFor([&] {
        const auto v = platform::read(*container, jobDetailProvider(listing));
        return v.valueOrNull() && !v.isLoading() && v.valueOrNull()->isRemoved();
    }));
    ASSERT_TRUE(waitFor([&] { return listingShown(); }));
    EXPECT_TRUE(viewtest::showsText(window.get(), "This listing is not taking interest right now."));
}

}  // namespace
