// A new case as a member makes one: the application wired and mounted as
// the start-up does, in a real window, against the local backend program.
// The demo member signs in on the login page, presses Create, drops two
// photos on the window, confirms they are de-identified, picks a procedure
// and a space and creates; the page gives way to "/case/<id>" while the
// photos upload, and the backend holds the case. The readiness line is read
// as assistive technology reads it.
#include "tests/app/config/quorvane_app/program_journey.h"

#include <httplib.h>

#include <gtkmm/button.h>
#include <gtkmm/label.h>

#include <filesystem>
#include <fstream>

#include "app/config/quorvane_app/production_wiring.h"
#include "app/config/quorvane_app/quorvane_app.h"
#include "app/config/router/app_router.h"
#include "app/models/enums/phi_attestation.h"
#include "app/views/cases/create/create_case_destinations.h"
#include "app/views/cases/create/create_case_page.h"
#include "app/views/cases/detail/case_cdt_summary.h"
#include "app/views/cases/procedure/case_procedure.h"
#include "app/views/cases/procedure/tooth_site.h"
#include "app/views/cases/upload/case_create_session.h"
#include "app/views/main/account/hoverable_profile_header.h"
#include "app/views/main/account/profile_card_menu.h"
#include "app/views/main/account/profile_drawer_header.h"
#include "app/views/shared/unsaved_changes/unsaved_changes_guard.h"
#include "app/views/shared/widgets/c_dialog.h"
#include "app/views/shared/widgets/input_field.h"
#include "app/views/photo/uploader_controller.h"
#include "app/views/postable/postable_controller.h"
#include "app/views/shared/widgets/c_button.h"
#include "app/views/spaces/utils/space_tree_providers.h"
#include "app/widgets/quorvane/theme_toggle_button.h"
#include "platform/ui/file_drop.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/views/file_drop_support.h"
#include "tests/app/views/themed_screenshot.h"
#include "tests/platform/image/image_fixtures.h"

using namespace quorvane;
using namespace quorvane::authviewtest;

namespace {

namespace fs = std::filesystem;

// Every label's text under `root`, one a line.
std::string journeyTexts(Gtk::Widget* root) {
    std::string out;
    if (auto* l = dynamic_cast<Gtk::Label*>(root)) out += l->get_text() + "\n";
    if (auto* c = dynamic_cast<Gtk::Container*>(root))
        for (Gtk::Widget* child : c->get_children()) out += journeyTexts(child);
    return out;
}

class CreateCaseJourneyTest : public ProgramJourneyTest {
protected:
    void TearDown() override {
        ProgramJourneyTest::TearDown();
        std::error_code ec;
        if (!dir.empty()) fs::remove_all(dir, ec);
    }
    template <class W>
    W* firstShown() {
        W* found = nullptr;
        std::function<void(Gtk::Widget*)> walk = [&](Gtk::Widget* w) {
            if (!w || found || !w->get_mapped()) return;
            if (auto* t = dynamic_cast<W*>(w)) found = t;
            if (auto* c = dynamic_cast<Gtk::Container*>(w))
                for (Gtk::Widget* child : c->get_children()) walk(child);
        };
        walk(window.get());
        return found;
    }
    std::string photo(const std::string& name, int w) {
        if (dir.empty()) {
            dir = fs::temp_directory_path() / ("create-case-journey-" + std::to_string(::getpid()));
            fs::create_directories(dir);
        }
        const fs::path path = dir / name;
        const auto bytes = quorvane::testing::splitJpeg(w, 48);
        std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
        return path.string();
    }
    // The app as the start-up makes it, the demo member signed in, and the
    // Create button pressed: the Create Case page shows.
    void signInAndPressCreate() {
        wireAsTheStartUp();
        openTheApp(1280, 900);
        ASSERT_NO_FATAL_FAILURE(signInToTheProgram());
        ASSERT_TRUE(waitFor([&] { return firstShown<DesktopCreateButton>() != nullptr; }));
        firstShown<DesktopCreateButton>()->clicked();
        ASSERT_TRUE(waitFor([&] { return firstShown<CreateCasePage>() != nullptr; }))
            << AppRouter::authenticatedRouterConfig(*container)->location();
    }
    // Files dropped on the page's upper third, as the desktop drops them.
    void dropOn(CreateCasePage& page, const std::vector<std::string>& paths) {
        viewtest::dropFilesOn(page, page.get_allocated_width() / 2, page.get_allocated_height() / 3, paths);
    }
    // What assistive technology reads of the line above the button.
    std::string readinessRead(CreateCasePage& page) {
        AtkObject* label = gtk_widget_get_accessible(GTK_WIDGET(page.missingText()->label().gobj()));
        const char* name = atk_object_get_name(label);
        return name ? name : "";
    }
    fs::path dir;
};

TEST_F(CreateCaseJourneyTest, SignInCreateDropTwoPhotosAttestPickAndCreate) {
    ASSERT_NO_FATAL_FAILURE(signInAndPressCreate());
    auto router = AppRouter::authenticatedRouterConfig(*container);
    CreateCasePage* page = firstShown<CreateCasePage>();
    ASSERT_TRUE(waitFor([&] { return page->missingText()->sentence() != ""; }));
    EXPECT_EQ(readinessRead(*page),
              "Add a photo or a description, pick a procedure, pick a space or show it in the feed.");
    EXPECT_TRUE(page->session()->countsTaps()) << "the main window's pointer events are wired";
    viewtest::shotLightAndDark(*window, loop, "create_case_journey_empty");

    // Two photos dropped on the window.
    dropOn(*page, {photo("first.jpg", 64), photo("second.jpg", 72)});
    ASSERT_TRUE(waitFor([&] { return platform::read(*container, uploaderControllerProvider).files.size() == 2; }));
    EXPECT_EQ(readinessRead(*page),
              "Confirm the photos are de-identified, pick a procedure, pick a space or show it in the feed.");

    page->setAttestation(PhiAttestation::deidentified);
    page->setProcedure(pickCategory(page->procedure(), "endodontics"));
    // The first of the member's spaces.
    ASSERT_TRUE(waitFor([&] {
        const auto value = platform::read(*container, mySpaceTreeProvider);
        const auto* tree = value.valueOrNull();
        return tree && !postableSpaces(*tree).empty();
    }));
    const auto spaces = postableSpaces(*platform::read(*container, mySpaceTreeProvider).valueOrNull());
    page->setSpaces({spaces.front().id});
    ASSERT_TRUE(waitFor([&] { return page->missingText()->sentence().empty(); }));
    EXPECT_EQ(page->titleField()->text(), "Endodontic case");
    EXPECT_TRUE(page->submitButton()->enabled());
    viewtest::shotLightAndDark(*window, loop, "create_case_journey_ready");
    // The spaces and who sees the case, at the end of the list.
    page->visibility()->toggle();
    EXPECT_EQ(viewtest::accessibleName(page->visibility()->row()), "Who can see it: " + spaces.front().name + " only");
    auto adjustment = page->scroller()->get_vadjustment();
    auto frames = [&] {
        for (int i = 0; i < 15; ++i) {
            loop.advance(std::chrono::milliseconds(20));
            while (gtk_events_pending()) gtk_main_iteration_do(false);
            loop.pumpFrame();
        }
        viewtest::settle(loop, 2);
    };
    frames();
    adjustment->set_value(adjustment->get_upper() - adjustment->get_page_size());
    frames();
    viewtest::shotLightAndDark(*window, loop, "create_case_journey_destinations");

    page->submitButton()->clicked();
    ASSERT_TRUE(waitFor([&] { return router->location().rfind("/case/", 0) == 0; })) << router->location();
    const std::string caseId = router->location().substr(std::string("/case/").size());
    EXPECT_FALSE(caseId.empty());
    EXPECT_EQ(firstShown<CreateCasePage>(), nullptr) << "the page gave way to the case's";
    // The backend has the case, as the member's post controller loaded it.
    ASSERT_TRUE(waitFor([&] {
        const auto value = platform::read(*container, postableControllerProvider);
        const PostableState* s = value.valueOrNull();
        if (!s) return false;
        return std::any_of(s->postables.begin(), s->postables.end(),
                           [&](const PostablePtr& p) { return p && p->id() == caseId; });
    }));
    viewtest::shotLightAndDark(*window, loop, "create_case_journey_created");
}

// A case made with a procedure code and a tooth: both go to the backend with
// the case and its photo, and its page shows them where they belong, the
// tooth in the derived title and the code in the procedure timeline.
TEST_F(CreateCaseJourneyTest, TheProcedureAndToothPickedGoWithTheCaseAndShowOnItsPage) {
    ASSERT_NO_FATAL_FAILURE(signInAndPressCreate());
    auto router = AppRouter::authenticatedRouterConfig(*container);
    CreateCasePage* page = firstShown<CreateCasePage>();
    dropOn(*page, {photo("molar.jpg", 64)});
    ASSERT_TRUE(waitFor([&] { return platform::read(*container, uploaderControllerProvider).files.size() == 1; }));
    page->setAttestation(PhiAttestation::deidentified);
    CdtCode composite;
    composite.code = "D2391";
    composite.category = "restorative";
    composite.shortLabel = "Composite, 1 surface";
    page->setProcedure(pickCategory(page->procedure(), "restorative"));
    page->setProcedure(pickCode(page->procedure(), composite));
    page->setProcedure(pickSite(page->procedure(), ToothSiteSelection::teeth({30})));
    ASSERT_TRUE(waitFor([&] {
        const auto value = platform::read(*container, mySpaceTreeProvider);
        const auto* tree = value.valueOrNull();
        return tree && !postableSpaces(*tree).empty();
    }));
    page->setSpaces({postableSpaces(*platform::read(*container, mySpaceTreeProvider).valueOrNull()).front().id});
    ASSERT_TRUE(waitFor([&] { return page->missingText()->sentence().empty(); })) << page->missingText()->sentence();
    const std::string title = page->titleField()->text();
    EXPECT_NE(title.find("#30"), std::string::npos) << title;

    page->submitButton()->clicked();
    ASSERT_TRUE(waitFor([&] { return router->location().rfind("/case/", 0) == 0; })) << router->location();
    const std::string caseId = router->location().substr(std::string("/case/").size());
    // Stored: the case's code, and its photo's code and tooth.
    const std::string bearer = devserver_session::signIn(port);
    const auto stored = devserver_session::call(port, bearer, "GET", "/postables/" + caseId);
    EXPECT_EQ(stored.value("primaryCdtCode", ""), "D2391") << stored.dump();
    EXPECT_EQ(stored.value("title", ""), title);
    nlohmann::ordered_json photos;
    ASSERT_TRUE(waitFor([&] {
        photos = devserver_session::call(port, bearer, "GET", "/photos/parent/" + caseId);
        return photos.is_array() && photos.size() == 1;
    })) << photos.dump();
    EXPECT_EQ(photos[0].value("cdt_code", ""), "D2391") << photos.dump();
    EXPECT_EQ(photos[0].contains("tooth_number") ? photos[0]["tooth_number"].dump() : "", "\"30\"") << photos.dump();
    // Shown: the tooth in the page's title, the code in its procedure timeline.
    // The timeline names the code by its category and the catalog's short label.
    ASSERT_TRUE(waitFor([&] {
        auto* timeline = firstShown<CaseCdtSummary>();
        const std::string shown = timeline ? journeyTexts(timeline) : std::string();
        return shown.find("Restorative\n") != std::string::npos &&
               shown.find("Resin filling, one surface") != std::string::npos;
    })) << (firstShown<CaseCdtSummary>() ? journeyTexts(firstShown<CaseCdtSummary>()) : std::string("no timeline"));
    auto* heading = dynamic_cast<Gtk::Label*>(viewtest::findAll(window.get(), "case-detail-title").empty()
                                                  ? nullptr
                                                  : viewtest::findAll(window.get(), "case-detail-title").front());
    ASSERT_NE(heading, nullptr);
    EXPECT_NE(heading->get_text().raw().find("#30"), std::string::npos) << heading->get_text().raw();
    viewtest::shotLightAndDark(*window, loop, "create_case_journey_procedure_on_the_case");
}

// Dana leaves a draft and signs out; Marcus signs in on the same device and
// meets nothing of it.
TEST_F(CreateCaseJourneyTest, AfterASignOutTheNextMemberMeetsNothingOfTheFormerDraft) {
    wireAsTheStartUp();
    openTheApp(1280, 900);
    ASSERT_NO_FATAL_FAILURE(signInToTheProgram());
    auto router = AppRouter::authenticatedRouterConfig(*container);
    router->go("/create-case");
    ASSERT_TRUE(waitFor([&] { return firstShown<CreateCasePage>() != nullptr; }));
    CreateCasePage* page = firstShown<CreateCasePage>();
    page->storyField()->setText("Dana's unfinished case");
    ASSERT_TRUE(waitFor([&] { return page->draftStored(); })) << "saved on the device";
    // More typing, still waiting for its save, as she leaves.
    page->storyField()->setText("Dana's unfinished case, and more");
    router->go("/");
    ASSERT_TRUE(waitFor([&] { return onScreen(UnsavedChangesGuard::kKeepKey) != nullptr; }));
    dynamic_cast<Gtk::Button*>(onScreen(UnsavedChangesGuard::kKeepKey))->clicked();
    ASSERT_TRUE(waitFor([&] { return onScreen("desktop-rail-account") != nullptr; }));
    ASSERT_TRUE(waitFor([&] {
        auto* card = dynamic_cast<ProfileCardMenu*>(onScreen("desktop-rail-account"));
        return card && card->header().memberBlock().shows() == ProfileDrawerHeader::Shows::member;
    }));
    dynamic_cast<ProfileCardMenu*>(onScreen("desktop-rail-account"))->header().activate();
    ASSERT_TRUE(waitFor([&] { return onScreen("desktop-rail-logout") != nullptr; }));
    dynamic_cast<Gtk::Button*>(onScreen("desktop-rail-logout"))->clicked();
    ASSERT_TRUE(waitFor([&] { return onScreen(CDialog::kConfirmName) != nullptr; }));
    dynamic_cast<Gtk::Button*>(onScreen(CDialog::kConfirmName))->clicked();
    ASSERT_TRUE(waitFor([&] { return onScreen("main-page") == nullptr; }));

    ASSERT_NO_FATAL_FAILURE(signInFromTheLoginPage("marcus.chen@quorvane.test", "quorvane-demo",
                                                   [&](const auto& done) { return waitFor(done); }));
    router = AppRouter::authenticatedRouterConfig(*container);
    router->go("/create-case");
    ASSERT_TRUE(waitFor([&] { return firstShown<CreateCasePage>() != nullptr; }));
    page = firstShown<CreateCasePage>();
    // Long enough for an offer to have come: the store answers in moments.
    for (int i = 0; i < 100 && !page->offeredDraft(); ++i) {
        loop.runUntil([&] { return page->offeredDraft().has_value(); }, std::chrono::milliseconds(20));
        loop.advance(std::chrono::milliseconds(20));
        while (gtk_events_pending()) gtk_main_iteration_do(false);
        loop.pumpFrame();
    }
    EXPECT_FALSE(page->offeredDraft()) << "nothing of Dana's draft";
    EXPECT_EQ(onScreen("case-resume-banner"), nullptr);
    EXPECT_EQ(page->storyField()->text(), "");
}

// The program started with its test faults, so one space can refuse.
class CreateCaseFaultsJourneyTest : public CreateCaseJourneyTest {
protected:
    void SetUp() override {
        programSettings = {"--test-faults"};
        ProgramJourneyTest::SetUp();
    }
    void failCasesOf(const std::string& spaceId) {
        httplib::Client client("127.0.0.1", port);
        const std::string body = R"({"method": "POST", "route": "/cases", "status": 503, "count": 1, "bodyMatch": {"spaceId": ")" +
                                 spaceId + R"("}})";
        auto answer = client.Post("/test/faults", body, "application/json");
        ASSERT_TRUE(answer);
        ASSERT_EQ(answer->status, 200) << answer->body;
    }
    static Gtk::Button* buttonLabelled(Gtk::Widget* root, const std::string& label) {
        if (!root) return nullptr;
        if (auto* b = dynamic_cast<Gtk::Button*>(root); b && b->get_label() == label) return b;
        if (auto* c = dynamic_cast<Gtk::Container*>(root))
            for (Gtk::Widget* child : c->get_children())
                if (Gtk::Button* found = buttonLabelled(child, label)) return found;
        return nullptr;
    }
};

TEST_F(CreateCaseFaultsJourneyTest, ASpaceThatRefusesIsNamedAndItsRetryPostsTheCaseThere) {
    wireAsTheStartUp();
    openTheApp(1280, 900);
    ASSERT_NO_FATAL_FAILURE(signInToTheProgram());
    auto router = AppRouter::authenticatedRouterConfig(*container);
    router->go("/create-case");
    ASSERT_TRUE(waitFor([&] { return firstShown<CreateCasePage>() != nullptr; })) << router->location();
    CreateCasePage* page = firstShown<CreateCasePage>();
    ASSERT_TRUE(waitFor([&] {
        const auto value = platform::read(*container, mySpaceTreeProvider);
        const auto* tree = value.valueOrNull();
        return tree && postableSpaces(*tree).size() >= 2;
    }));
    const auto spaces = postableSpaces(*platform::read(*container, mySpaceTreeProvider).valueOrNull());
    ASSERT_NO_FATAL_FAILURE(failCasesOf(spaces[1].id));
    page->storyField()->setText("Calcified canal, MB2 found under the microscope");
    page->setProcedure(pickCategory(page->procedure(), "endodontics"));
    page->setSpaces({spaces[0].id, spaces[1].id});
    ASSERT_TRUE(waitFor([&] { return page->submitButton()->enabled(); }));
    page->submitButton()->clicked();
    ASSERT_TRUE(waitFor([&] { return router->location().rfind("/case/", 0) == 0; })) << router->location();
    platform::SnackbarHost* host = platform::SnackbarHost::root();
    ASSERT_NE(host, nullptr);
    const std::string partial = "Posted to 1 of 2 spaces. Couldn't post to " + spaces[1].name + ".";
    ASSERT_TRUE(waitFor([&] { return host->currentMessage() == partial; })) << host->currentMessage();
    viewtest::shotLightAndDark(*window, loop, "create_case_journey_partial");
    Gtk::Button* retry = buttonLabelled(host->currentWidget(), "Retry");
    ASSERT_NE(retry, nullptr);
    retry->clicked();
    const std::string posted = "Posted to " + spaces[1].name + ".";
    EXPECT_TRUE(waitFor([&] { return host->currentMessage() == posted; })) << host->currentMessage();
}

}  // namespace
