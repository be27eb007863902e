// The demo member's drop inbox and Files through the application wired as
// main wires it, in a real window against the local backend program with
// the drop switch on: "Filed for you" from the me hub, confirm the ready items, undo
// them; then Files, the "Letter" filter, a preview and a deletion. What the
// screen says is read over the accessibility bus by another process.
#include "tests/app/config/quorvane_app/program_journey.h"

#include <gtkmm/togglebutton.h>

#include <unistd.h>

#include <filesystem>

#include "app/config/router/app_router.h"
#include "app/models/enums/phi_attestation.h"
#include "app/views/spaces/utils/space_tree_providers.h"
#include "app/services/import/case_import_drafts.h"
#include "app/views/cases/create/create_case_destinations.h"
#include "app/views/cases/create/create_case_page.h"
#include "app/views/cases/import/instagram_import_page.h"
#include "app/views/cases/procedure/case_procedure.h"
#include "app/views/shared/widgets/c_button.h"
#include "app/views/shared/widgets/input_field.h"
#include "embedding/app/fake_platform_channels.h"
#include "embedding/channel_names.h"
#include "tests/app/services/import/instagram_zip_fixtures.h"
#include "tests/platform/image/image_fixtures.h"
#include "app/widgets/quorvane/m_tappable.h"
#include "devserver/areas/files/files_api.h"
#include "platform/router/router.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/views/a11y/atspi_probe_run.h"

using namespace quorvane;
using namespace quorvane::authviewtest;

namespace {

using ImportsBusNode = a11y_probe::TreeNode;

class ImportsJourneyTest : public ProgramJourneyTest {
protected:
    void SetUp() override {
        // The program as ProgramJourneyTest starts it, with the drop switch on.
        inProcessBackend = false;
        AuthViewTest::SetUp();
        ASSERT_NO_FATAL_FAILURE(devserver_session::start(
            child, {"--port", "0", "--ephemeral", "--quiet", "--drop-inbox", "on", "--instagram-v2", "on"}, port));
        backendUrl = "http://127.0.0.1:" + std::to_string(port);
        wireAsTheStartUp();
        openTheApp(1440, 900);
        ASSERT_NO_FATAL_FAILURE(signInToTheProgram());
    }
    bool waitFor(const std::function<bool()>& done) { return waitAnsweringInRealTime(done); }
    Gtk::Widget* keyed(const std::string& key) {
        for (Gtk::Widget* w : viewtest::findAll(window.get(), key))
            if (w->get_mapped()) return w;
        return nullptr;
    }
    void press(const std::string& key) {
        ASSERT_TRUE(waitFor([&] { return dynamic_cast<Gtk::Button*>(keyed(key)) != nullptr; })) << key;
        dynamic_cast<Gtk::Button*>(keyed(key))->clicked();
    }
    std::string snackbar() {
        platform::SnackbarHost* host = platform::SnackbarHost::root();
        return host ? host->currentMessage() : std::string();
    }
    std::vector<ImportsBusNode> overTheBus(const std::string& id) {
        std::string failure;
        auto text = a11y_probe::run(QUORVANE_ATSPI_TREE_PROBE, {id}, [&](const auto& done) { return waitFor(done); },
                                    &failure);
        if (!text) {
            ADD_FAILURE() << id << ": " << failure;
            return {};
        }
        return a11y_probe::treeNodesOf(*text);
    }
    static bool busSays(const std::vector<ImportsBusNode>& nodes, const std::string& text) {
        for (const auto& n : nodes)
            if (n.name == text || n.text == text) return true;
        return false;
    }
    platform::Router& router() { return *AppRouter::authenticatedRouterConfig(*container); }
};

// The demo member imports a test-made download from Create Case, opens its
// first post's draft (the banner and the suggested title read over the bus),
// creates the case, and finds that post "Imported" when the download is
// opened again.
TEST_F(ImportsJourneyTest, APostOfAnInstagramDownloadBecomesACaseAndIsThenImported) {
    namespace fs = std::filesystem;
    const fs::path dir = fs::temp_directory_path() / ("ig-journey-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::vector<std::string> parts;
    const auto download = quorvane::testing::demoInstagramDownload(quorvane::testing::splitJpeg(320, 240));
    for (std::size_t i = 0; i < download.size(); ++i) {
        parts.push_back((dir / ("part" + std::to_string(i + 1) + ".zip")).string());
        quorvane::testing::writeFile(parts.back(), download[i]);
    }
    // The desktop's open dialog answers with the download's parts.
    embedding::FakePlatformChannels channels;
    channels.setMethodHandler(embedding::channels::kFileSelector, [&](const std::string&, const embedding::Json&) {
        return embedding::Json(parts);
    });
    router().go("/create-case");
    press("create-case-instagram-import");
    auto importPage = [&] { return dynamic_cast<InstagramImportPage*>(keyed("instagram-import-page")); };
    ASSERT_TRUE(waitFor([&] { return importPage() != nullptr; }));
    press(InstagramImportPage::kChooseKey);
    ASSERT_TRUE(waitFor([&] { return importPage()->stage() == InstagramImportPage::Stage::posts; }));
    EXPECT_TRUE(busSays(overTheBus(InstagramImportPage::postTileKey("p0")), "Post: Crown prep #26 \u00e9tape 1"));
    importPage()->toggle("p0");
    press(InstagramImportPage::kCreateKey);
    ASSERT_TRUE(waitFor([&] { return snackbar() == "1 draft ready. Open one to review it and create the case."; }))
        << snackbar();
    saveScreenshot("imports-instagram-drafts");
    const auto drafts = processCaseImportDrafts()->drafts();
    ASSERT_EQ(drafts.size(), 1u);
    EXPECT_EQ(drafts[0].files.size(), 2u);
    press(InstagramImportPage::openKey(drafts[0].id));
    auto createPage = [&] { return dynamic_cast<CreateCasePage*>(keyed("create-case-page")); };
    ASSERT_TRUE(waitFor([&] { return keyed("instagram-import-page") == nullptr && createPage(); }));
    ASSERT_TRUE(waitFor([&] { return keyed("create-case-imported-banner") != nullptr; }));
    EXPECT_TRUE(busSays(overTheBus("create-case-imported-banner"), "Imported from Instagram"));
    EXPECT_EQ(createPage()->titleField()->text(), "Crown prep \u00e9tape 1");
    saveScreenshot("imports-instagram-banner");

    CreateCasePage* page = createPage();
    page->setAttestation(PhiAttestation::deidentified);
    page->setProcedure(pickCategory(page->procedure(), "restorative"));
    ASSERT_TRUE(waitFor([&] {
        const auto value = platform::read(*container, mySpaceTreeProvider);
        const auto* tree = value.valueOrNull();
        return tree && !postableSpaces(*tree).empty();
    }));
    page->setSpaces({postableSpaces(*platform::read(*container, mySpaceTreeProvider).valueOrNull()).front().id});
    ASSERT_TRUE(waitFor([&] { return page->submitButton()->enabled(); }));
    // A title taken from a caption is checked once before it is sent.
    page->submitButton()->clicked();
    ASSERT_TRUE(waitFor([&] { return page->titleField()->errorText().has_value(); }));
    page->submitButton()->clicked();
    ASSERT_TRUE(waitFor([&] { return router().location().rfind("/case/", 0) == 0; })) << router().location();
    EXPECT_TRUE(processCaseImportDrafts()->drafts().empty()) << "the created draft is gone";

    // The same download again: the post is in the member's ledger.
    router().go("/create-case");
    press("create-case-instagram-import");
    ASSERT_TRUE(waitFor([&] { return importPage() != nullptr; }));
    press(InstagramImportPage::kChooseKey);
    ASSERT_TRUE(waitFor([&] { return importPage()->stage() == InstagramImportPage::Stage::posts; }));
    EXPECT_TRUE(waitFor([&] { return busSays(overTheBus(InstagramImportPage::postTileKey("p0")), "Imported"); }));
    saveScreenshot("imports-instagram-imported");
    router().pop();
    fs::remove_all(dir);
}

TEST_F(ImportsJourneyTest, FiledForYouConfirmsTheReadyItemsAndUndoesThem) {
    router().go("/?tab=me");
    ASSERT_TRUE(waitFor([&] { return keyed("me-filed-for-you") != nullptr; }));
    auto* row = dynamic_cast<MTappable*>(keyed("me-filed-for-you"));
    ASSERT_TRUE(row);
    row->activate();
    ASSERT_TRUE(waitFor([&] { return keyed("drop.review.summary") != nullptr; }));
    EXPECT_TRUE(busSays(overTheBus("drop.review.summary"), "4 ready \u00B7 2 need a look"));
    press("drop.review.confirmAll");
    ASSERT_TRUE(waitFor([&] { return snackbar() == "Filed 4."; })) << snackbar();
    EXPECT_TRUE(busSays(overTheBus("drop.review.summary"), "4 filed \u00B7 2 need a look"));
    saveScreenshot("imports-filed");
    // Undo, from the persistent snackbar.
    platform::SnackbarHost* host = platform::SnackbarHost::root();
    ASSERT_TRUE(host && host->currentWidget());
    Gtk::Button* undo = nullptr;
    std::function<void(Gtk::Widget*)> find = [&](Gtk::Widget* w) {
        if (auto* b = dynamic_cast<Gtk::Button*>(w); b && b->get_label() == "Undo") undo = b;
        if (auto* c = dynamic_cast<Gtk::Container*>(w))
            for (auto* child : c->get_children()) find(child);
    };
    find(host->currentWidget());
    ASSERT_TRUE(undo);
    undo->clicked();
    ASSERT_TRUE(waitFor([&] { return snackbar() == "Undone 4."; })) << snackbar();
    EXPECT_TRUE(busSays(overTheBus("drop.review.summary"), "2 need a look"));
}

TEST_F(ImportsJourneyTest, FilesFiltersLettersPreviewsAndDeletesOne) {
    const std::string letter = devserver::demoDocumentId("dana-reyes/referral-letter");
    router().go("/files");
    ASSERT_TRUE(waitFor([&] { return keyed("files-list") != nullptr; }));
    auto* chip = dynamic_cast<Gtk::ToggleButton*>(keyed("files-filter-letter"));
    ASSERT_TRUE(chip);
    chip->set_active(true);
    ASSERT_TRUE(waitFor([&] { return keyed("files-row-" + letter) != nullptr && keyed("files-list") != nullptr &&
                                     keyed("files-row-" + devserver::demoDocumentId("dana-reyes/export-card")) ==
                                         nullptr; }));
    const auto list = overTheBus("files-list");
    bool named = false;
    for (const auto& n : list)
        if (n.name.rfind("Referral to endodontics, Letter \u00B7 ", 0) == 0) named = true;
    EXPECT_TRUE(named);
    press("files-row-" + letter);
    ASSERT_TRUE(waitFor([&] { return keyed("files-preview-body") != nullptr; }));
    EXPECT_TRUE(busSays(overTheBus("files-preview"), "Referral to endodontics"));
    saveScreenshot("imports-files-preview");
    viewtest::sendKey(*window, loop, GDK_KEY_Escape);
    ASSERT_TRUE(waitFor([&] { return keyed("files-preview") == nullptr; }));
    press("files-delete-" + letter);
    press("files-delete-confirm");
    ASSERT_TRUE(waitFor([&] { return keyed("files-empty") != nullptr; }));
    EXPECT_TRUE(busSays(overTheBus("files-empty"), "Nothing matched"));
}

}  // namespace
