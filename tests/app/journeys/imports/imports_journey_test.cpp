// The demo member's drop inbox and Files through the application wired as
// main wires it, in a real window against the local backend program with
// the drop switch on: "Filed for you" from the me hub, confirm the ready items, undo
// them; then Files, the "Letter" filter, a preview and a deletion. What the
// screen says is read over the accessibility bus by another process.
#include "tests/app/config/quorvane_app/program_journey.h"

#include <gtkmm/togglebutton.h>

#include "app/config/router/app_router.h"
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
            child, {"--port", "0", "--ephemeral", "--quiet", "--drop-inbox", "on"}, port));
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
