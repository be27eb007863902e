// The case page as a member meets it: the application built and wired as
// the start-up does, in a real window, against the local backend program.
// The demo member signs in through the login page, opens the seeded case at
// "/case/<id>", pulls it to refresh, edits the title from the owner menu,
// copies the link, shares it into a space, and deletes it. What is checked
// on screen is read as assistive technology reads it.
#include "../../auth/auth_view_test_support.h"

#include <gtkmm/checkbutton.h>
#include <gtkmm/clipboard.h>

#include <regex>

#include "app/api/endpoints.h"
#include "app/config/quorvane_app/production_wiring.h"
#include "app/config/quorvane_app/quorvane_app.h"
#include "app/config/quorvane_app/session_services.h"
#include "app/config/router/app_router.h"
#include "app/config/router/records/cases.h"
#include "app/core/buses/app_buses.h"
#include "app/views/auth/login/login_page.h"
#include "app/views/auth/login/sign_in_form.h"
#include "app/views/cases/detail/case_cdt_summary.h"
#include "app/views/cases/detail/case_detail_page.h"
#include "app/views/cases/detail/case_sharing.h"
#include "app/views/cases/edit/edit_case_page.h"
#include "app/views/shared/widgets/c_button.h"
#include "app/views/shared/widgets/c_dialog.h"
#include "app/views/shared/widgets/input_field.h"
#include "app/views/shared/widgets/password_field.h"
#include "app/views/spaces/widgets/space_pickers.h"
#include "app/widgets/shared/share_link.h"
#include "devserver/areas/postable/posts_api.h"
#include "devserver/areas/spaces/spaces_api.h"
#include "platform/ui/snackbar_host.h"
#include "tests/devserver/devserver_program.h"

using namespace quorvane;
using namespace quorvane::authviewtest;

namespace {

// The desktop offers no share sheet here: the link is copied instead.
class NoShareSheet final : public LinkSharer {
public:
    platform::Future<void> share(Gtk::Widget&, const std::string&, const platform::ShareOrigin&) override {
        return platform::Future<void>::failed(std::make_exception_ptr(std::runtime_error("no share sheet")));
    }
};

class CaseJourneyTest : public AuthViewTest {
protected:
    void SetUp() override {
        inProcessBackend = false;
        AuthViewTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(devserver_program::spawn(program, {"--port", "0", "--ephemeral", "--quiet", "--demo-password", kDemoPassword},
                                                         devserver_program::cleanEnvironment(dir)));
        const std::string listening = program.readLine();
        std::smatch m;
        ASSERT_TRUE(std::regex_search(listening, m, std::regex(R"(127\.0\.0\.1:(\d+))"))) << listening;
        backendUrl = "http://127.0.0.1:" + m[1].str();
        wiredOverrides = arrivedAreaOverrides();
        addArrivedLoginHooks(loginHooks);
        wiredOverrides.push_back(sessionServicesProvider.overrideWithValue(
            std::shared_ptr<const SessionServices>(std::make_shared<SessionServices>(SessionServices::emptySlots()))));
        wiredOverrides.push_back(linkSharerProvider.overrideWithValue(std::shared_ptr<LinkSharer>(std::make_shared<NoShareSheet>())));
        openStore();
        store->setBool("IS_FIRST_TIME", false).ignore();
        loop.runUntilIdle();
    }
    void start() {
        makeContainer({appBusesProvider.overrideWithValue(std::make_shared<AppBuses>())});
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(1200, 900);
        window->show();
        mountQuorvaneApp(*window, *container);
        window->present();
        viewtest::settle(loop);
    }
    template <class P>
    bool waitFor(P done) {
        guint wake = g_timeout_add(5, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
        bool ok = false;
        for (int i = 0; i < 3000 && !(ok = done()); ++i) {
            loop.advance(std::chrono::milliseconds(20));
            loop.runUntilIdle();
            gtk_main_iteration_do(TRUE);
        }
        g_source_remove(wake);
        viewtest::settle(loop, 2);
        return ok || done();
    }
    template <class W = Gtk::Widget>
    W* typed(const std::string& name) {
        for (Gtk::Widget* w : viewtest::findAll(window.get(), name))
            if (auto* t = dynamic_cast<W*>(w)) return t;
        return nullptr;
    }
    CaseDetailPage* casePage() {
        auto* p = typed<CaseDetailPage>("case-detail-page");
        return p && p->shown() == CaseDetailPage::Shown::theCase ? p : nullptr;
    }
    std::string snackbar() {
        platform::SnackbarHost* host = platform::SnackbarHost::root();
        return host ? host->currentMessage() : std::string();
    }
    void shot(const std::string& name) { viewtest::screenshotIfAsked(*window, name); }

    devserver_program::Child program;
};

TEST_F(CaseJourneyTest, SignInOpenTheSeededCaseRefreshEditCopyTheLinkShareAndDelete) {
    start();
    ASSERT_TRUE(waitFor([&] { return typed("login-page") != nullptr; }));
    auto* login = dynamic_cast<LoginPage*>(typed("login-page"));
    SignInForm& form = login->signInForm();
    form.emailField().setText(kDemoEmail);
    form.passwordField().setText(kDemoPassword);
    form.submitButton().clicked();
    ASSERT_TRUE(waitFor([&] { return typed("main-page") != nullptr; }));

    const std::string id = devserver::demoCaseId("timeline-case");
    auto router = AppRouter::authenticatedRouterConfig(*container);
    CaseDetailPageRoute route;
    route.caseId = id;
    router->push(route.location()).ignore();
    ASSERT_TRUE(waitFor([&] { return casePage() && casePage()->owner(); })) << router->location();
    CaseDetailPage* page = casePage();
    EXPECT_EQ(accessibleName(*page->shareButton()), "Share");
    EXPECT_EQ(accessibleName(*page->menuButton()), "Case actions");
    EXPECT_EQ(accessibleName(*typed("case-detail-back")), "Go Back");
    EXPECT_EQ(accessibleName(*page->menuItem("case-edit-menu-item")), "Edit");
    // The timeline of its two procedures, with the stage the code does not list.
    ASSERT_TRUE(waitFor([&] { return typed("cdt-procedures-header") != nullptr && typed("cdt-stage-row") != nullptr; }));
    EXPECT_NE(typed("cdt-section-D3330"), nullptr);
    EXPECT_NE(typed("cdt-section-D2740"), nullptr);
    ASSERT_TRUE(waitFor([&] { return typed("case-detail-treatments") != nullptr; }));
    shot("case_journey_page");

    // Pulled to refresh: the case stays, nothing is said.
    auto refreshing = page->refresh();
    ASSERT_TRUE(waitFor([&] { return refreshing.isReady(); }));
    ASSERT_NE(casePage(), nullptr);
    EXPECT_NE(snackbar(), kCaseRefreshFailedText);

    // Edited from the owner menu.
    auto* edit = dynamic_cast<Gtk::Button*>(casePage()->menuItem("case-edit-menu-item"));
    ASSERT_NE(edit, nullptr);
    edit->clicked();
    ASSERT_TRUE(waitFor([&] { return typed<EditCasePage>("edit-case-page") != nullptr; })) << router->location();
    EXPECT_EQ(router->location(), route.location() + "/edit");
    auto* editor = typed<EditCasePage>("edit-case-page");
    EXPECT_EQ(editor->titleField()->text(), "Crown after root canal \u00B7 #30");
    shot("case_journey_edit");
    editor->titleField()->setText("Crown after root canal, revised");
    editor->save();
    ASSERT_TRUE(waitFor([&] { return snackbar() == "Case updated successfully!"; })) << snackbar();
    ASSERT_TRUE(waitFor([&] {
        auto* t = typed<Gtk::Label>("case-detail-title");
        return casePage() && t && t->get_text() == "Crown after root canal, revised";
    }));

    // The link: the short one, copied.
    casePage()->shareLink().ignore();
    ASSERT_TRUE(waitFor([&] {
        auto text = Gtk::Clipboard::get()->wait_for_text();
        return text == Endpoints::publicCaseShortLink("tl30crn");
    }));

    // Shared into the Restorative Circle from the sheet.
    casePage()->manageSharing();
    const std::string circle = devserver::demoSpaceId("restorative-circle");
    // The Spaces tab's flat picker, as the wiring places it.
    const std::string box = SpacePickerKeys::row(circle) + "-box";
    ASSERT_TRUE(waitFor([&] { return typed<Gtk::CheckButton>(box) != nullptr; }));
    typed<Gtk::CheckButton>(box)->set_active(true);
    shot("case_journey_sharing");
    auto* sheet = typed<ManageSharingSheet>("manage-sharing-sheet");
    ASSERT_NE(sheet, nullptr);
    sheet->save().ignore();
    ASSERT_TRUE(waitFor([&] { return snackbar() == kSharingUpdatedText; })) << snackbar();
    ASSERT_TRUE(waitFor([&] {
        auto* chips = typed<SharedToChips>("shared-to-chips");
        return chips && chips->chipTexts() == std::vector<std::string>{"Restorative Circle", "Manage"};
    }));

    // Deleted, once the server said so.
    casePage()->confirmAndDelete().ignore();
    ASSERT_TRUE(waitFor([&] { return typed(CDialog::kName) != nullptr; }));
    typed<Gtk::Button>(CDialog::kConfirmName)->clicked();
    ASSERT_TRUE(waitFor([&] { return snackbar() == kCaseDeletedText; })) << snackbar();
    ASSERT_TRUE(waitFor([&] { return typed("case-detail-page") == nullptr; })) << router->location();
}

}  // namespace
