// The "Credentials & CE" page in a window against a loopback backend: the
// catalog's states, the Back control by width, the capture started once
// after the first frame, and the CE tab's chips, rows and year switch.
#include "app/views/settings/credentials/credentials_vault_page.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include <atomic>
#include <map>
#include <mutex>

#include <nlohmann/json.hpp>

#include "app/api/poll_etag_interceptor.h"
#include "app/api/vexo_instance.h"
#include "app/providers/credentials/vault_providers.h"
#include "app/providers/user/user_lookups.h"
#include "app/services/export/export_file_saver.h"
#include "app/views/shared/widgets/c_tab_bar.h"
#include "app/views/settings/credentials/widgets/ce_progress_card.h"
#include "app/views/settings/credentials/widgets/readiness_card.h"
#include "app/views/settings/credentials/widgets/vault_states.h"
#include "app/config/theme/app_theme.h"
#include "app/config/theme/theme_style.h"
#include "platform/async/test_event_loop.h"
#include "platform/state/providers.h"
#include "platform/ui/overlay_host.h"
#include "platform/ui/selection_controls.h"
#include "tests/app/api/fake_session.h"
#include "tests/app/views/view_test_support.h"
#include "tests/app/widgets/gtk_test_support.h"
#include "tests/platform/http/loopback_server.h"

namespace quorvane {
namespace {

using Json = nlohmann::json;

// Records what the tab hands on and answers when the test says.
class HeldSaver : public ExportFileSaver {
public:
    platform::Future<ExportDelivery> deliver(Gtk::Widget&, std::vector<unsigned char> bytes, std::string fileName,
                                             std::optional<platform::ShareOrigin> origin, std::string mimeType,
                                             std::optional<std::string> subject) override {
        this->bytes = std::string(bytes.begin(), bytes.end());
        this->fileName = fileName;
        this->origin = origin;
        this->mimeType = mimeType;
        this->subject = subject;
        answer.emplace();
        return answer->future();
    }
    std::string bytes, fileName, mimeType;
    std::optional<platform::ShareOrigin> origin;
    std::optional<std::string> subject;
    std::optional<platform::Promise<ExportDelivery>> answer;
};

TEST(CeYearTotalsTest, OnlyConfirmedDatedEntriesCount) {
    auto entry = [](std::optional<std::string> on, double hours, bool confirmed) {
        CeEntry e;
        e.completedOn = std::move(on);
        e.hours = hours;
        e.confirmed = confirmed;
        return e;
    };
    struct Case {
        std::vector<CeEntry> entries;
        std::map<int, double> totals;
    };
    const Case cases[] = {
        {{entry("2023-11-04", 1.5, true)}, {{2023, 1.5}}},
        {{entry("2023-11-04", 1.5, false)}, {}},
        {{entry(std::nullopt, 2, true), entry("", 2, true), entry("soon", 2, true)}, {}},
        {{entry("2023-01-02", 1, true), entry("2023-12-30", 0.25, true), entry("2024-05-01", 2, true)},
         {{2023, 1.25}, {2024, 2}}},
    };
    for (const auto& c : cases) EXPECT_EQ(ceYearTotals(c.entries), c.totals);
}

TEST(CeYearTotalsTest, ChipsAndTheirLabels) {
    const std::map<int, double> totals{{2023, 1.5}, {2021, 2}};
    EXPECT_EQ(ceYearChips(totals, 2019, 2026), (std::vector<int>{2026, 2023, 2021, 2019}));
    EXPECT_EQ(ceYearChips({}, 2026, 2026), (std::vector<int>{2026}));
    EXPECT_EQ(ceYearChipLabel(2023, totals), "2023 \u00b7 1.5 h");
    EXPECT_EQ(ceYearChipLabel(2021, totals), "2021 \u00b7 2 h");
    EXPECT_EQ(ceYearChipLabel(2026, totals), "2026");
    CeSummary summary;
    summary.countedHours = 10;
    EXPECT_EQ(ceLedgerHeader(summary), "10 hours counted");
    summary.requiredHours = 25;
    EXPECT_EQ(ceLedgerHeader(summary), "10 of 25 hours counted");
}

TEST(CeYearTotalsTest, RowDetail) {
    VaultCatalog catalog;
    catalog.ceCategories = {{"infection_control", "Infection control"}};
    CeEntry e;
    e.completedOn = "2024-03-05";
    e.hours = 1.25;
    EXPECT_EQ(ceEntryDetail(e, &catalog), "Mar 5, 2024 \u00b7 1.25 h \u00b7 Uncategorized");
    EXPECT_EQ(ceEntryDetail(e, nullptr), "Mar 5, 2024 \u00b7 1.25 h \u00b7 Uncategorized");
    e.category = "infection_control";
    e.source = "faculty_credit";
    e.completedOn = "not a date";
    EXPECT_EQ(ceEntryDetail(e, &catalog), "- \u00b7 1.25 h \u00b7 Infection control \u00b7 Faculty credit");
    EXPECT_EQ(ceEntryDetail(e, nullptr), "- \u00b7 1.25 h \u00b7 infection_control \u00b7 Faculty credit");
}

class CredentialsVaultPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        gtk_init_check(nullptr, nullptr);
        Gtk::Main::init_gtkmm_internals();
        // The app's own style sheets, as the program applies them.
        (void)AppTheme::light();
        ThemeStyle::instance().setFrameDriven(false);
        ThemeStyle::instance().apply(Brightness::light, false);
        server.server().Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex);
            if (req.path == "/api/credentials/catalog") {
                if (catalogStatus != 200) {
                    res.status = catalogStatus;
                    return res.set_content(catalogBody, "application/json");
                }
                return res.set_content(R"({"ce_categories": {"infection_control": "Infection control"}})",
                                       "application/json");
            }
            if (req.path == "/api/credentials/readiness") return res.set_content(readiness.dump(), "application/json");
            if (req.path == "/api/ce-entries/transcript") {
                if (transcriptRefused) {
                    res.status = 500;
                    return res.set_content(R"({"error": "x", "message": "No transcript today."})", "application/json");
                }
                return res.set_content("title,hours\nCourse,2\n", "text/csv");
            }
            if (req.path == "/api/ce-entries") {
                auto year = req.params.find("year");
                Json entries = Json::array();
                for (const Json& e : allEntries)
                    if (year == req.params.end() || e.value("completed_on", "").rfind(year->second, 0) == 0)
                        entries.push_back(e);
                return res.set_content(Json{{"entries", entries}, {"summary", {{"counted_hours", 1.5}}}}.dump(),
                                       "application/json");
            }
            res.set_content("{}", "application/json");
        });
        server.start();
        config.apiBaseUrl = server.url();
        config.oauthClientId = "11111111-2222-3333-4444-555555555555";
        session.bearer = "tok";
        PollEtagInterceptor::instance()->clear();
        platform::ProviderContainer::Options o;
        o.overrides.push_back(apiConfigProvider.overrideWithValue(config));
        o.overrides.push_back(restSessionHooksProvider.overrideWithValue(session.hooks()));
        o.overrides.push_back(currentUserIdProvider.overrideWith(
            [](platform::Ref) -> std::optional<std::string> { return std::string("m1"); }));
        o.overrides.push_back(ceFrontDoorEnabledProvider.overrideWith([this](platform::Ref) { return frontDoor; }));
        o.overrides.push_back(exportFileSaverProvider.overrideWithValue(saver));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
    }
    void TearDown() override {
        window.reset();
        container.reset();
    }

    CredentialsVaultPage& open(int width, bool addCe = false) {
        hooks.canPop = [this] { return canPop; };
        hooks.currentYear = [] { return 2026; };
        hooks.startCeCapture = [this](const std::string& source) { captures.push_back(source); };
        hooks.openGap = [this](const ReadinessItem& gap) { gapsOpened.push_back(gap.id); };
        hooks.openCeForm = [this](CeFormMode mode, std::optional<CeEntry> entry, std::optional<CeExtraction>) {
            opened.emplace_back(mode, entry ? entry->id : "");
        };
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(width, 900);
        page = Gtk::make_managed<CredentialsVaultPage>(*container, addCe, hooks);
        auto* host = Gtk::make_managed<platform::OverlayHost>();
        host->add(*page);
        window->add(*host);
        window->show_all();
        settleOn([this] { return page->shownState() != "loading"; });
        viewtest::paintFrames(*window, loop, 3);
        return *page;
    }
    // A failed answer is tried again after a pause on the loop's clock.
    template <class P>
    void settleOn(P done) {
        for (int i = 0; i < 20 && !viewtest::runUntil(loop, done); ++i) loop.advance(std::chrono::seconds(5));
    }
    std::vector<std::string> shownTexts() { return viewtest::labelTextsUnder(window.get()); }
    bool shows(const std::string& text) {
        for (const auto& t : shownTexts())
            if (t.find(text) != std::string::npos) return true;
        return false;
    }

    platform::TestEventLoop loop;
    testing_http::LoopbackServer server;
    testing_api::FakeSession session;
    ApiConfig config;
    std::mutex mutex;
    int catalogStatus = 200;
    std::string catalogBody = "{}";
    Json allEntries = Json::array();
    Json readiness = Json::object();
    bool frontDoor = false;
    bool transcriptRefused = false;
    std::shared_ptr<HeldSaver> saver = std::make_shared<HeldSaver>();
    bool canPop = false;
    std::vector<std::string> captures;
    std::vector<std::string> gapsOpened;
    std::vector<std::pair<CeFormMode, std::string>> opened;
    CredentialsVaultHooks hooks;
    std::unique_ptr<platform::ProviderContainer> container;
    std::unique_ptr<Gtk::Window> window;
    CredentialsVaultPage* page = nullptr;
};

TEST_F(CredentialsVaultPageTest, UnavailableVaultShowsItsPanelWithoutRetryOrTabs) {
    catalogStatus = 503;
    open(1440);
    EXPECT_EQ(page->shownState(), "error");
    EXPECT_TRUE(shows("Credentials & CE are not available yet"));
    EXPECT_TRUE(shows("Credentials & CE"));
    EXPECT_EQ(page->tabBar(), nullptr);
    EXPECT_TRUE(viewtest::findAll(window.get(), "credentialVault.retry").empty());
    for (const auto& t : shownTexts()) EXPECT_NE(t, "Retry");
}

TEST_F(CredentialsVaultPageTest, OtherFailureOffersRetryThatBringsTheTabsBack) {
    catalogStatus = 500;
    catalogBody = R"({"error": "boom", "message": "The vault is resting."})";
    open(1440);
    EXPECT_EQ(page->shownState(), "error");
    EXPECT_TRUE(shows("The vault is resting."));
    {
        std::lock_guard lock(mutex);
        catalogStatus = 200;
    }
    auto* state = viewtest::mappedOf<VaultErrorState>(window.get(), "vault-error-state");
    ASSERT_NE(state, nullptr);
    Gtk::Button* retry = state->retryButton();
    ASSERT_NE(retry, nullptr);
    retry->clicked();
    settleOn([this] { return page->shownState() == "tabs"; });
    ASSERT_NE(page->tabBar(), nullptr);
    EXPECT_EQ(page->tabBar()->count(), 3u);
    EXPECT_EQ(page->tabBar()->shownText(0), "Overview");
    EXPECT_EQ(page->tabBar()->shownText(1), "Credentials");
    EXPECT_EQ(page->tabBar()->shownText(2), "CE");
    EXPECT_EQ(page->tabBar()->selected(), 0u);
}

TEST_F(CredentialsVaultPageTest, BackControlByWidthWithNothingToPop) {
    struct Case {
        int width;
        bool canPop;
        bool back;
    };
    for (const Case c : {Case{700, false, true}, Case{500, false, false}, Case{900, false, false},
                         Case{900, true, true}, Case{550, false, true}, Case{839, false, true}, Case{840, false, false}}) {
        canPop = c.canPop;
        open(c.width);
        EXPECT_EQ(page->showsBack(), c.back) << c.width << (c.canPop ? " with history" : "");
        if (!c.canPop && (c.width == 700 || c.width == 500)) {
            page->selectTab(2);
            viewtest::paintFrames(*window, loop, 2);
            viewtest::screenshotIfAsked(*window, "credentials_vault_ce_" + std::to_string(c.width));
        }
        if (c.back) {
            auto* back = dynamic_cast<Gtk::Button*>(page->backControl());
            ASSERT_NE(back, nullptr);
            EXPECT_EQ(back->get_tooltip_text(), "Back");
        }
    }
}

TEST_F(CredentialsVaultPageTest, AddCeStartsOneCaptureAfterTheFirstFrameOnlyWithTheSwitch) {
    frontDoor = true;
    open(1440, true);
    viewtest::paintFrames(*window, loop, 4);
    EXPECT_EQ(captures, std::vector<std::string>{"digest"});
    // Nothing more while the tab lives, however often the switch turns.
    frontDoor = false;
    platform::invalidate(*container, ceFrontDoorEnabledProvider);
    viewtest::paintFrames(*window, loop, 2);
    frontDoor = true;
    platform::invalidate(*container, ceFrontDoorEnabledProvider);
    viewtest::paintFrames(*window, loop, 4);
    EXPECT_EQ(captures.size(), 1u);
    captures.clear();
    open(1440, false);
    viewtest::paintFrames(*window, loop, 4);
    EXPECT_TRUE(captures.empty()) << "the route did not ask";
}

// The overview places the drop zone once the readiness has loaded, the CE
// tab before its actions; each with its own capture source.
TEST_F(CredentialsVaultPageTest, TheOverviewAndTheCeTabPlaceTheDropZoneWithTheirSources) {
    frontDoor = true;
    std::vector<std::string> zones;
    hooks.slots.ceDropZone = [&zones](platform::ProviderContainer&, const std::string& source) -> Gtk::Widget* {
        zones.push_back(source);
        auto* zone = Gtk::make_managed<Gtk::Label>("zone");
        zone->set_name("zone-" + source);
        return zone;
    };
    open(1440);
    settleOn([this] { return page->overviewTab() && page->overviewTab()->readinessState() != "loading"; });
    ASSERT_EQ(page->overviewTab()->readinessState(), "data");
    EXPECT_EQ(viewtest::findAll(page->overviewTab(), "credentialVault.overviewAddCe").size(), 1u);
    EXPECT_NE(std::find(zones.begin(), zones.end(), "vault_overview"), zones.end());
    ASSERT_NE(page->ceTab(), nullptr);
    auto inTab = viewtest::findAll(page->ceTab(), "zone-vault_ce_tab", false);
    ASSERT_EQ(inTab.size(), 1u);
    const auto children = page->ceTab()->get_children();
    const auto zoneAt = std::find(children.begin(), children.end(), inTab[0]);
    const auto actionsAt = std::find(children.begin(), children.end(), page->ceTab()->addButton().get_parent());
    ASSERT_NE(zoneAt, children.end());
    EXPECT_LT(zoneAt - children.begin(), actionsAt - children.begin()) << "the zone comes before the actions";

    // Off, the overview places none.
    frontDoor = false;
    platform::invalidate(*container, ceFrontDoorEnabledProvider);
    viewtest::paintFrames(*window, loop, 2);
    EXPECT_TRUE(viewtest::findAll(page->overviewTab(), "credentialVault.overviewAddCe").empty());
}

TEST_F(CredentialsVaultPageTest, AddCeWaitsForTheSwitch) {
    open(1440, true);
    viewtest::paintFrames(*window, loop, 4);
    EXPECT_TRUE(captures.empty()) << "the switch is off";
    frontDoor = true;
    platform::invalidate(*container, ceFrontDoorEnabledProvider);
    viewtest::paintFrames(*window, loop, 4);
    EXPECT_EQ(captures, std::vector<std::string>{"digest"});
}

TEST_F(CredentialsVaultPageTest, CeTabShowsChipsRowsAndSwitchesYear) {
    allEntries = Json::array({
        {{"id", "e1"}, {"title", "Infection control update"}, {"completed_on", "2023-11-04"}, {"hours", 1.5},
         {"category", "infection_control"}, {"document_id", "d1"}},
        {{"id", "e2"}, {"title", "Draft course"}, {"completed_on", "2023-06-01"}, {"hours", 3}, {"confirmed", false}},
    });
    open(1440);
    ASSERT_EQ(page->shownState(), "tabs");
    page->selectTab(2);
    CeTab* tab = page->ceTab();
    ASSERT_NE(tab, nullptr);
    settleOn([tab] { return tab->shownState() == "data"; });
    EXPECT_EQ(tab->year(), 2026);
    EXPECT_TRUE(shows("No CE entries for this year yet"));
    auto* chip2023 = viewtest::mappedOf<platform::SelectableButton>(window.get(), "credentialVault.ceYear.2023");
    ASSERT_NE(chip2023, nullptr);
    EXPECT_EQ(chip2023->label().get_text(), "2023 \u00b7 1.5 h");
    auto* chip2026 = viewtest::mappedOf<platform::SelectableButton>(window.get(), "credentialVault.ceYear.2026");
    ASSERT_NE(chip2026, nullptr);
    EXPECT_EQ(chip2026->label().get_text(), "2026");
    EXPECT_TRUE(chip2026->selected());

    chip2023->clicked();
    settleOn([tab] { return tab->year() == 2023 && tab->shownState() == "data"; });
    EXPECT_EQ(server.last().params.find("year")->second, "2023");
    EXPECT_TRUE(shows("Infection control update"));
    EXPECT_TRUE(shows("Nov 4, 2023 \u00b7 1.5 h \u00b7 Infection control"));
    EXPECT_TRUE(shows("Draft - needs confirmation"));
    EXPECT_EQ(viewtest::findAll(window.get(), "credentialVault.ceDraftChip").size(), 1u);
    auto* selected = viewtest::mappedOf<platform::SelectableButton>(window.get(), "credentialVault.ceYear.2023");
    ASSERT_NE(selected, nullptr);
    EXPECT_TRUE(selected->selected());

    auto* confirmedRow = viewtest::mappedOf<Gtk::Button>(window.get(), "credentialVault.ceEntryOpen.e1");
    auto* draftRow = viewtest::mappedOf<Gtk::Button>(window.get(), "credentialVault.ceEntryOpen.e2");
    ASSERT_NE(confirmedRow, nullptr);
    ASSERT_NE(draftRow, nullptr);
    confirmedRow->clicked();
    draftRow->clicked();
    ASSERT_EQ(opened.size(), 2u);
    EXPECT_EQ(opened[0], std::make_pair(CeFormMode::edit, std::string("e1")));
    EXPECT_EQ(opened[1], std::make_pair(CeFormMode::confirmDraft, std::string("e2")));
    EXPECT_EQ(uitest::accessibleOf(*confirmedRow).name.find("Infection control update"), 0u);
    EXPECT_EQ(page->tabBar()->selected(), 2u);
    EXPECT_TRUE(tab->get_mapped());
    viewtest::paintFrames(*window, loop, 2);
    viewtest::screenshotIfAsked(*window, "credentials_vault_ce_1440");
    window->resize(900, 900);
    viewtest::paintFrames(*window, loop, 3);
    viewtest::screenshotIfAsked(*window, "credentials_vault_ce_900");
}

TEST_F(CredentialsVaultPageTest, ExportHandsTheYearsTranscriptToTheShareDialog) {
    allEntries = Json::array({{{"id", "e1"}, {"title", "Course"}, {"completed_on", "2024-02-01"}, {"hours", 2}}});
    open(1440);
    page->selectTab(2);
    CeTab* tab = page->ceTab();
    ASSERT_NE(tab, nullptr);
    settleOn([tab] { return tab->shownState() == "data"; });
    auto* chip = viewtest::mappedOf<platform::SelectableButton>(window.get(), "credentialVault.ceYear.2024");
    ASSERT_NE(chip, nullptr);
    chip->clicked();
    settleOn([tab] { return tab->year() == 2024 && tab->shownState() == "data"; });

    tab->exportButton().clicked();
    EXPECT_TRUE(tab->busy());
    EXPECT_FALSE(tab->addButton().get_sensitive());
    EXPECT_FALSE(tab->exportButton().get_sensitive());
    settleOn([this] { return saver->answer.has_value(); });
    ASSERT_TRUE(saver->answer);
    EXPECT_EQ(server.last().path, "/api/ce-entries/transcript");
    EXPECT_EQ(server.last().params.find("year")->second, "2024");
    EXPECT_EQ(saver->fileName, "ce-transcript-2024.csv");
    EXPECT_EQ(saver->subject, "CE transcript 2024");
    EXPECT_EQ(saver->mimeType, "text/csv");
    EXPECT_EQ(saver->bytes, "title,hours\nCourse,2\n");
    ASSERT_TRUE(saver->origin);
    EXPECT_GT(saver->origin->width, 0);
    EXPECT_TRUE(tab->busy()) << "busy until the dialog closes";
    // Dismissed still reads as ready.
    saver->answer->setValue(ExportDelivery::dismissed);
    settleOn([tab] { return !tab->busy(); });
    EXPECT_EQ(tab->lastNotice(), "Transcript ready");
    EXPECT_TRUE(tab->exportButton().get_sensitive());

    transcriptRefused = true;
    tab->exportButton().clicked();
    settleOn([tab] { return !tab->busy(); });
    EXPECT_EQ(tab->lastNotice(), "No transcript today.");
    EXPECT_TRUE(tab->addButton().get_sensitive());
}

TEST_F(CredentialsVaultPageTest, AddSheetRowsFollowTheSwitchAndOpenTheirForm) {
    struct Case {
        bool frontDoor;
        std::vector<std::string> titles;
        std::string tile;
        std::optional<CeFormMode> opened;
    };
    const Case cases[] = {
        {false, {"Add entry", "Upload certificate", "Faculty credit"}, "credentialVault.ceAddFacultyTile",
         CeFormMode::facultyCredit},
        {true, {"Add a CE certificate", "Add entry", "Faculty credit"}, "credentialVault.ceAddManualTile",
         CeFormMode::create},
    };
    for (const Case& c : cases) {
        frontDoor = c.frontDoor;
        platform::invalidate(*container, ceFrontDoorEnabledProvider);
        opened.clear();
        open(1440);
        page->selectTab(2);
        CeTab* tab = page->ceTab();
        ASSERT_NE(tab, nullptr);
        tab->addButton().clicked();
        settleOn([this] { return viewtest::mappedOf<Gtk::Widget>(window.get(), "credentialVault.ceAddSheet") != nullptr; });
        auto* sheet = viewtest::mappedOf<Gtk::Widget>(window.get(), "credentialVault.ceAddSheet");
        ASSERT_NE(sheet, nullptr) << c.frontDoor;
        std::vector<std::string> titles;
        for (const auto& t : viewtest::labelTextsUnder(sheet))
            if (t == "Add entry" || t == "Upload certificate" || t == "Faculty credit" || t == "Add a CE certificate")
                titles.push_back(t);
        EXPECT_EQ(titles, c.titles) << c.frontDoor;
        EXPECT_NE(viewtest::mappedOf<Gtk::Button>(sheet, "credentialVault.ceAddCertificateTile"), nullptr);
        auto* tile = viewtest::mappedOf<Gtk::Button>(sheet, c.tile);
        ASSERT_NE(tile, nullptr);
        tile->clicked();
        settleOn([this] { return !opened.empty(); });
        ASSERT_EQ(opened.size(), 1u);
        EXPECT_EQ(opened[0].first, *c.opened);
        EXPECT_EQ(opened[0].second, "") << "a new entry";
    }
    // With the switch on, reading a certificate is the capture's, from this tab.
    CeTab* tab = page->ceTab();
    ASSERT_NE(tab, nullptr);
    tab->uploadCertificate();
    EXPECT_EQ(captures, std::vector<std::string>{"vault_ce_tab"});
    EXPECT_FALSE(tab->busy());
}

TEST_F(CredentialsVaultPageTest, OverviewShowsTheReadinessAndProgressCardsAndOpensGaps) {
    readiness = Json{{"jurisdiction", "NC"},
                     {"score_percent", 60},
                     {"satisfied", 3},
                     {"required", 5},
                     {"gaps",
                      {{{"id", "ce_infection_control"},
                        {"label", "Infection control"},
                        {"status", "gap"},
                        {"detail", "1 more hours of infection control. Add it under Credentials & CE."},
                        {"hours_needed", 1}},
                       {{"id", "dea_active"}, {"label", "DEA registration"}, {"status", "gap"}}}},
                     {"ce",
                      {{"year", 2026},
                       {"counted_hours", 10},
                       {"required_hours", 25},
                       {"hours_by_category", {{"infection_control", 1}}}}},
                     {"notes", {"Quorvane never submits a renewal."}}};
    open(1440);
    ASSERT_EQ(page->shownState(), "tabs");
    VaultOverviewTab* overview = page->overviewTab();
    ASSERT_NE(overview, nullptr);
    settleOn([overview] { return overview->readinessState() == "data"; });
    ASSERT_NE(overview->readinessCard(), nullptr);
    ASSERT_NE(overview->progressCard(), nullptr);
    viewtest::paintFrames(*window, loop, 2);
    viewtest::screenshotIfAsked(*window, "credentials_vault_overview_1440");
    EXPECT_TRUE(shows("3 of 5 done"));
    EXPECT_TRUE(shows("10 / 25 h"));
    EXPECT_TRUE(shows("15 h to go by Dec 31"));
    EXPECT_TRUE(shows("Infection control 1")) << "the catalog's label";
    EXPECT_TRUE(shows("NC rules and audits"));
    auto* ce = viewtest::mappedOf<Gtk::Button>(window.get(), "credentialVault.gap.ce_infection_control");
    auto* dea = viewtest::mappedOf<Gtk::Button>(window.get(), "credentialVault.gap.dea_active");
    ASSERT_NE(ce, nullptr);
    ASSERT_NE(dea, nullptr);
    ce->clicked();
    dea->clicked();
    EXPECT_EQ(gapsOpened, (std::vector<std::string>{"ce_infection_control", "dea_active"}));
    window->resize(500, 900);
    viewtest::paintFrames(*window, loop, 3);
    viewtest::screenshotIfAsked(*window, "credentials_vault_overview_500");
}

}  // namespace
}  // namespace quorvane
