// The CE ledger end to end: the application wired as main() wires it signs
// the demo member in against the local backend program, and another process
// reads the window over the accessibility bus. Dana opens "Credentials & CE"
// from the rail, reads the readiness and CE progress cards, follows two gaps'
// shortcuts, adds a course of 2024 by hand and sees its row and the chip's
// total, exports 2024's transcript through the share dialog and confirms the
// seeded draft through "Review certificate". One save with three years watched asks the program once
// for each watched value.
#include "tests/app/config/quorvane_app/program_journey.h"

#include <gtkmm/button.h>

#include <csignal>
#include <fstream>
#include <mutex>
#include <sstream>
#include <thread>

#include "app/config/router/app_router.h"
#include "app/providers/credentials/vault_providers.h"
#include "app/services/export/export_file_saver.h"
#include "app/views/main/nav/c_nav_item.h"
#include "app/views/settings/credentials/ce_entry_form_page.h"
#include "app/views/settings/credentials/credentials_vault_page.h"
#include "app/views/settings/credentials/widgets/ce_progress_card.h"
#include "app/views/settings/credentials/widgets/ce_tab.h"
#include "app/views/settings/credentials/widgets/readiness_card.h"
#include "app/views/shared/widgets/c_button.h"
#include "app/views/shared/widgets/input_field.h"
#include "app/widgets/credentials/vault_date_field.h"
#include "devserver/server/clock.h"
#include "devserver/server/demo_seed.h"
#include "platform/state/providers.h"
#include "platform/ui/selection_controls.h"
#include "platform/ui/share_service.h"
#include "tests/app/journeys/saving_share_desktop.h"
#include "tests/app/views/keyboard_walk.h"

using namespace quorvane;
using namespace quorvane::authviewtest;

namespace {


Gtk::Button* buttonLabelled(Gtk::Widget* root, const std::string& label) {
    if (auto* b = dynamic_cast<Gtk::Button*>(root); b && b->get_label() == label && b->get_mapped()) return b;
    if (auto* c = dynamic_cast<Gtk::Container*>(root))
        for (Gtk::Widget* child : c->get_children())
            if (Gtk::Button* found = buttonLabelled(child, label)) return found;
    return nullptr;
}

class CeLedgerJourneyTest : public ProgramJourneyTest {
protected:
    void SetUp() override {
        quietProgram = false;
        ProgramJourneyTest::SetUp();
        // Every line the program prints from here on, one per answered request among them.
        reader = std::thread([this] {
            for (std::string line = child.readLine(); !line.empty(); line = child.readLine()) {
                std::lock_guard lock(linesMutex);
                lines.push_back(line);
            }
        });
    }
    void TearDown() override {
        watched.clear();
        ProgramJourneyTest::TearDown();
        if (child.pid > 0) {
            ::kill(child.pid, SIGKILL);
            child.wait();
            child.pid = 0;
        }
        if (reader.joinable()) reader.join();
    }
    void start() {
        wireAsTheStartUp();
        desktop->savePath = dir + "/transcript.csv";
        openTheApp(1440, 900,
                   {exportShareServiceProvider.overrideWithValue(std::make_shared<platform::ShareService>(desktop))});
        ASSERT_NO_FATAL_FAILURE(signInToTheProgram());
    }
    platform::Router& router() { return *AppRouter::authenticatedRouterConfig(*container); }
    // The program's answered requests `what` ("GET /api/ce-entries"), counted
    // once a later marker request has been logged, so every earlier one is in.
    int answered(const std::string& what) {
        const std::string marker = "/marker-" + std::to_string(++markers);
        httplib::Client("127.0.0.1", port).Get(marker);
        const auto logged = [&](const std::string& text) {
            std::lock_guard lock(linesMutex);
            int count = 0;
            for (const auto& line : lines)
                if (line.find(text + " ") != std::string::npos) ++count;
            return count;
        };
        for (int i = 0; i < 500 && logged("GET " + marker) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        EXPECT_EQ(logged("GET " + marker), 1) << "the program's log reached the test";
        return logged(what);
    }
    std::size_t logSize() {
        answered("GET /nothing");
        std::lock_guard lock(linesMutex);
        return lines.size();
    }
    int answeredSince(std::size_t from, const std::string& what) {
        answered("GET /nothing");
        std::lock_guard lock(linesMutex);
        int count = 0;
        for (std::size_t i = from; i < lines.size(); ++i)
            if (lines[i].find(what + " ") != std::string::npos) ++count;
        return count;
    }
    static std::string accessibleName(Gtk::Widget& w) {
        const char* name = atk_object_get_name(gtk_widget_get_accessible(w.gobj()));
        return name ? name : "";
    }
    // Every control under `root` is reached by Tab and named.
    void everyControlTabbedAndNamed(Gtk::Widget& root) {
        const auto focusable = viewtest::focusableUnder(root);
        ASSERT_FALSE(focusable.empty());
        const auto reached = viewtest::tabWalk(*window, loop, *focusable.front(), 120);
        for (Gtk::Widget* w : focusable) {
            EXPECT_NE(std::find(reached.begin(), reached.end(), w), reached.end()) << std::string(w->get_name());
            EXPECT_FALSE(accessibleName(*w).empty()) << std::string(w->get_name());
        }
    }
    bool shows(const std::string& text) {
        for (const auto& t : viewtest::labelTextsUnder(window.get()))
            if (t.find(text) != std::string::npos) return true;
        return false;
    }
    CredentialsVaultPage* vaultPage() { return shown<CredentialsVaultPage>("credentialVault.page"); }
    CeTab* ceTab() {
        auto* page = vaultPage();
        return page ? page->ceTab() : nullptr;
    }
    CeEntryFormPage* form() {
        auto* page = shown<CeEntryFormPage>("credentialVault.ceEntryForm");
        return page && page->shownState() == "form" ? page : nullptr;
    }
    platform::SelectableButton* chip(int year) {
        return shown<platform::SelectableButton>("credentialVault.ceYear." + std::to_string(year));
    }
    void shoot(const std::string& name) {
        int rounds = 0;
        waitFor([&] { return ++rounds > 10; });
        viewtest::screenshotIfAsked(*window, name);
    }
    int thisYear() { return std::stoi(devserver::utcTimestamp(std::time(nullptr)).substr(0, 4)); }

    std::shared_ptr<journeys::SavingShareDesktop> desktop = std::make_shared<journeys::SavingShareDesktop>();
    std::thread reader;
    std::mutex linesMutex;
    std::vector<std::string> lines;
    int markers = 0;
    std::vector<platform::ProviderSubscription> watched;
};

TEST_F(CeLedgerJourneyTest, DanaKeepsHerCeLedger) {
    ASSERT_NO_FATAL_FAILURE(start());
    const int year = thisYear();

    // From the rail to the page, its overview read first.
    ASSERT_TRUE(waitFor([&] { return shown<CNavItem>("desktop-rail-credentials") != nullptr; }));
    shown<CNavItem>("desktop-rail-credentials")->activate();
    ASSERT_TRUE(waitFor([&] {
        auto* page = vaultPage();
        return page && page->shownState() == "tabs" && page->overviewTab() &&
               page->overviewTab()->readinessState() == "data";
    })) << router().location();
    EXPECT_EQ(router().location(), "/settings/credentials");
    EXPECT_TRUE(shows("NC renewal readiness"));
    EXPECT_TRUE(shows("5 / 25 h"));
    EXPECT_TRUE(shows("2 entries missing certificates"));
    EXPECT_TRUE(shows("1 draft entry (2 h) not counted until confirmed"));
    EXPECT_TRUE(shows("To do \u00b7 1 more hour of infection control this CE year. Add."));
    EXPECT_NE(mapped("credentialVault.gap.ce_infection_control"), nullptr);
    EXPECT_NE(mapped("credentialVault.gap.dea_active"), nullptr);
    shoot("credentials_ce_overview_1440");
    auto nodes = overTheBus();
    for (const char* name : {"Credentials & CE", "Overview", "Credentials", "CE", "Readiness 50%",
                             "Infection control CE: To do \u00b7 1 more hour of infection control this CE year. Add."})
        EXPECT_TRUE(named(nodes, name)) << name << "\n" << listOf(nodes);
    // The rules row below the fold, brought into view by its focus.
    vaultPage()->overviewTab()->progressCard()->rulesRow().grab_focus();
    nodes = overTheBus();
    EXPECT_TRUE(named(nodes, "NC rules and audits", "push button")) << listOf(nodes);

    // A gap's shortcut opens the form it needs: a credential of its kind, or a CE entry.
    shown<Gtk::Button>("credentialVault.gap.dea_active")->clicked();
    ASSERT_TRUE(waitFor([&] { return router().location() == "/settings/credentials/new"; })) << router().location();
    router().pop();
    ASSERT_TRUE(waitFor([&] { return shown<Gtk::Button>("credentialVault.gap.ce_infection_control") != nullptr; }));
    shown<Gtk::Button>("credentialVault.gap.ce_infection_control")->clicked();
    ASSERT_TRUE(waitFor([&] { return form() != nullptr; })) << router().location();
    EXPECT_EQ(router().location(), "/settings/credentials/ce/new");
    EXPECT_TRUE(shows("Add CE entry"));
    router().pop();
    ASSERT_TRUE(waitFor([&] { return vaultPage() != nullptr && form() == nullptr; }));

    // A course of 2024 typed in by hand.
    vaultPage()->selectTab(2);
    ASSERT_TRUE(waitFor([&] { return ceTab() && ceTab()->shownState() == "data" && chip(year); }));
    EXPECT_EQ(ceTab()->year(), year);
    EXPECT_EQ(chip(year)->label().get_text(), std::to_string(year) + " \u00b7 5 h");
    ceTab()->addButton().clicked();
    ASSERT_TRUE(waitFor([&] { return shown<Gtk::Button>("credentialVault.ceAddManualTile") != nullptr; }));
    shown<Gtk::Button>("credentialVault.ceAddManualTile")->clicked();
    ASSERT_TRUE(waitFor([&] { return form() != nullptr; })) << router().location();
    EXPECT_EQ(router().location(), "/settings/credentials/ce/new");
    EXPECT_TRUE(shows("Add CE entry"));
    form()->field("title").setText("Sterilization and instrument processing");
    form()->dateField().setValue("2024-05-10");
    form()->field("hours").setText(" 2 ");
    form()->chooseCategory("infection_control");
    everyControlTabbedAndNamed(*form());
    nodes = overTheBus();
    for (const char* name : {"Title *", "Hours *", "Category, Infection control", "Format, Not specified",
                             "Attach certificate", "Save"})
        EXPECT_TRUE(named(nodes, name)) << name << "\n" << listOf(nodes);
    // Three years watched while the save goes out.
    for (int y : {2024, year - 1, year})
        watched.push_back(platform::listen(*container, ceLedgerProvider(y), [](const auto*, const auto&) {}));
    ASSERT_TRUE(waitFor([&] {
        for (int y : {2024, year - 1, year})
            if (platform::read(*container, ceLedgerProvider(y)).isLoading()) return false;
        return true;
    }));
    const std::size_t beforeSave = logSize();
    form()->mainButton().clicked();
    ASSERT_TRUE(waitFor([&] { return shown<CeEntryFormPage>("credentialVault.ceEntryForm") == nullptr && chip(2024); }));
    ASSERT_TRUE(waitFor([&] { return chip(2024) && chip(2024)->label().get_text() == "2024 \u00b7 2 h"; }));
    ASSERT_TRUE(waitFor([&] { return !platform::read(*container, vaultReadinessProvider).isLoading(); }));
    for (int y : {2024, year - 1, year})
        ASSERT_TRUE(waitFor([&] { return !platform::read(*container, ceLedgerProvider(y)).isLoading(); }));
    EXPECT_EQ(answeredSince(beforeSave, "POST /api/ce-entries"), 1);
    EXPECT_EQ(answeredSince(beforeSave, "GET /api/ce-entries"), 4) << "three years and all entries, once each";
    EXPECT_EQ(answeredSince(beforeSave, "GET /api/credentials/readiness"), 1);
    watched.clear();

    chip(2024)->clicked();
    ASSERT_TRUE(waitFor([&] { return ceTab()->year() == 2024 && shows("Sterilization and instrument processing"); }));
    EXPECT_TRUE(shows("May 10, 2024 \u00b7 2 h \u00b7 Infection control"));
    shoot("credentials_ce_2024_1440");
    everyControlTabbedAndNamed(*ceTab());
    nodes = overTheBus();
    EXPECT_TRUE(named(nodes, "2024 \u00b7 2 h")) << listOf(nodes);
    EXPECT_TRUE(named(nodes, "Sterilization and instrument processing, May 10, 2024 \u00b7 2 h \u00b7 Infection control, "
                             "No certificate"))
        << listOf(nodes);
    EXPECT_TRUE(named(nodes, "Export transcript")) << listOf(nodes);

    // 2024's transcript, saved through the share dialog.
    const int transcriptsBefore = answered("GET /api/ce-entries/transcript");
    ceTab()->exportButton().clicked();
    ASSERT_TRUE(waitFor([&] { return buttonLabelled(window.get(), "Save a copy") != nullptr; }));
    buttonLabelled(window.get(), "Save a copy")->clicked();
    ASSERT_TRUE(waitFor([&] { return ceTab()->lastNotice() == "Transcript ready"; })) << ceTab()->lastNotice();
    EXPECT_EQ(answered("GET /api/ce-entries/transcript"), transcriptsBefore + 1);
    std::ifstream in(desktop->savePath, std::ios::binary);
    std::stringstream saved;
    saved << in.rdbuf();
    EXPECT_NE(saved.str().find("Sterilization and instrument processing"), std::string::npos) << saved.str();
    EXPECT_EQ(saved.str().find("Managing implant complications"), std::string::npos) << "only 2024's entries";

    // The seeded draft confirmed through "Review certificate".
    chip(year)->clicked();
    const std::string draft = devserver::demoId("ce-entry", "dana-draft");
    ASSERT_TRUE(waitFor([&] { return shown<Gtk::Button>("credentialVault.ceEntryOpen." + draft) != nullptr; }));
    EXPECT_NE(mapped("credentialVault.ceDraftChip"), nullptr);
    shown<Gtk::Button>("credentialVault.ceEntryOpen." + draft)->clicked();
    ASSERT_TRUE(waitFor([&] { return form() != nullptr && shown<CButton>("credentialVault.ceConfirm") != nullptr; }))
        << router().location();
    EXPECT_TRUE(shows("Review certificate"));
    EXPECT_EQ(form()->field("hours").text(), "2");
    shoot("credentials_ce_review_1440");
    nodes = overTheBus();
    EXPECT_TRUE(named(nodes, "Confirm")) << listOf(nodes);
    EXPECT_TRUE(named(nodes, "Discard draft")) << listOf(nodes);
    shown<CButton>("credentialVault.ceConfirm")->clicked();
    ASSERT_TRUE(waitFor([&] { return shown<CeEntryFormPage>("credentialVault.ceEntryForm") == nullptr; }));
    ASSERT_TRUE(waitFor([&] {
        return chip(year) && chip(year)->label().get_text() == std::to_string(year) + " \u00b7 7 h";
    })) << (chip(year) ? std::string(chip(year)->label().get_text()) : std::string("no chip"));
    EXPECT_EQ(mapped("credentialVault.ceDraftChip"), nullptr);
    const auto entry = devserver_session::call(port, devserver_session::signIn(port), "GET", "/api/ce-entries/" + draft);
    EXPECT_TRUE(entry.is_object() && entry["entry"].value("confirmed", false)) << entry.dump();

    // The narrower windows.
    window->resize(900, 900);
    shoot("credentials_ce_900");
    window->resize(700, 900);
    ASSERT_TRUE(waitFor([&] { return vaultPage() && vaultPage()->showsBack(); }));
    shoot("credentials_ce_700");
}

}  // namespace
