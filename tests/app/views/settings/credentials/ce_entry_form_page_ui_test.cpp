// The CE entry form: its first values, checks and bodies as tables, then
// the page in a window against a loopback backend in each of its modes.
#include "app/views/settings/credentials/ce_entry_form_page.h"

#include <gtest/gtest.h>
#include <gtk/gtk.h>
#include <gtkmm/button.h>
#include <gtkmm/checkbutton.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include <mutex>

#include <nlohmann/json.hpp>

#include "app/api/poll_etag_interceptor.h"
#include "app/api/vexo_instance.h"
#include "app/providers/credentials/vault_providers.h"
#include "app/providers/user/user_lookups.h"
#include "app/repositories/credentials/credential_vault_api.h"
#include "app/views/shared/widgets/c_button.h"
#include "app/views/shared/widgets/c_dropdown_button.h"
#include "app/views/settings/credentials/widgets/vault_states.h"
#include "app/views/shared/widgets/input_field.h"
#include "app/widgets/credentials/vault_date_field.h"
#include "app/config/theme/app_theme.h"
#include "app/config/theme/theme_style.h"
#include "platform/async/test_event_loop.h"
#include "platform/http/storage_upload_vexo.h"
#include "platform/state/providers.h"
#include "platform/ui/overlay_host.h"
#include "tests/app/api/fake_session.h"
#include "tests/app/views/view_test_support.h"
#include "tests/platform/http/loopback_server.h"

namespace quorvane {
namespace {

using Json = nlohmann::ordered_json;

CeEntryFormValues filled() {
    CeEntryFormValues v;
    v.title = "  Infection control  ";
    v.hours = " 2 ";
    v.completedOn = "2026-03-05";
    v.category = "infection_control";
    return v;
}

TEST(CeEntryFormRulesTest, HeadingsByMode) {
    EXPECT_EQ(ceFormHeading(CeFormMode::create), "Add CE entry");
    EXPECT_EQ(ceFormHeading(CeFormMode::facultyCredit), "Add faculty credit");
    EXPECT_EQ(ceFormHeading(CeFormMode::edit), "Edit CE entry");
    EXPECT_EQ(ceFormHeading(CeFormMode::confirmDraft), "Review certificate");
}

TEST(CeEntryFormRulesTest, HoursMustBeANumberAboveZero) {
    struct Case {
        const char* text;
        bool accepted;
        double sent;
    };
    for (const Case c : {Case{"0", false, 0}, Case{"-1", false, -1}, Case{"abc", false, 0}, Case{"", false, 0},
                         Case{"   ", false, 0}, Case{"2abc", false, 0}, Case{"inf", false, 0}, Case{"nan", false, 0},
                         Case{"0.5", true, 0.5}, Case{" 2 ", true, 2}, Case{"1.25", true, 1.25}}) {
        const auto error = ceHoursError(c.text);
        EXPECT_EQ(!error, c.accepted) << '"' << c.text << '"';
        if (error) EXPECT_EQ(*error, "Enter the hours earned");
        CeEntryFormValues v;
        v.hours = c.text;
        EXPECT_EQ(ceFormBody(v)["hours"].get<double>(), c.sent) << '"' << c.text << '"';
    }
}

TEST(CeEntryFormRulesTest, NewEntriesSendNoNullsAndTheirSource) {
    const Json manual = ceCreateBody(filled(), CeFormMode::create);
    EXPECT_EQ(manual.dump(), R"({"title":"Infection control","completed_on":"2026-03-05","hours":2.0,)"
                             R"("category":"infection_control","source":"manual"})");
    CeEntryFormValues v = filled();
    v.provider = " ADA ";
    v.format = "live";
    v.documentId = "d9";
    const Json faculty = ceCreateBody(v, CeFormMode::facultyCredit);
    EXPECT_EQ(faculty["provider"], "ADA");
    EXPECT_EQ(faculty["format"], "live");
    EXPECT_EQ(faculty["document_id"], "d9");
    EXPECT_EQ(faculty["source"], "faculty_credit");
    EXPECT_FALSE(faculty.contains("sponsor"));
}

TEST(CeEntryFormRulesTest, ExistingEntriesSendEveryKeyWithNullsAndNoSource) {
    CeEntryFormValues v = filled();
    v.sponsor = "   ";
    const Json body = ceFormBody(v);
    EXPECT_EQ(body.dump(), R"({"title":"Infection control","completed_on":"2026-03-05","hours":2.0,)"
                           R"("category":"infection_control","provider":null,"sponsor":null,"instructor":null,)"
                           R"("format":null,"document_id":null})");
}

TEST(CeEntryFormRulesTest, FirstValuesComeFromTheEntryThenTheReading) {
    CeExtraction reading;
    reading.title = "Read title";
    reading.hours = 1.5;
    reading.category = "ethics";
    reading.provider = "Read provider";
    CeEntry entry;
    entry.title = "Own title";
    entry.hours = 0;
    entry.documentId = "d1";
    CeEntryFormValues v = ceFormInitialValues(entry, reading);
    EXPECT_EQ(v.title, "Own title");
    EXPECT_EQ(v.hours, "1.5");
    EXPECT_EQ(v.category, "ethics");
    EXPECT_EQ(v.provider, "Read provider");
    EXPECT_EQ(v.documentId, "d1");
    entry.hours = 3;
    entry.category = "clinical";
    v = ceFormInitialValues(entry, reading);
    EXPECT_EQ(v.hours, "3");
    EXPECT_EQ(v.category, "clinical");
    v = ceFormInitialValues(std::nullopt, reading);
    EXPECT_EQ(v.title, "Read title");
    EXPECT_EQ(v.documentId, std::nullopt) << "a reading never brings a document";
    v = ceFormInitialValues(std::nullopt, std::nullopt);
    EXPECT_EQ(v.title, "");
    EXPECT_EQ(v.hours, "");
}

TEST(CeEntryFormRulesTest, ChoicesKeepTheCurrentKeys) {
    VaultCatalog catalog;
    catalog.ceCategories = {{"clinical", "Clinical"}, {"ethics", "Ethics"}};
    EXPECT_EQ(ceFormCategoryChoices(catalog, "clinical"), catalog.ceCategories);
    const auto withOdd = ceFormCategoryChoices(catalog, "radiation_safety");
    ASSERT_EQ(withOdd.size(), 3u);
    EXPECT_EQ(withOdd.back(), (std::pair<std::string, std::string>{"radiation_safety", "Radiation safety"}));
    EXPECT_EQ(ceFormFormatChoices(catalog, std::nullopt), (std::vector<std::string>{"live", "self_study"}));
    EXPECT_EQ(ceFormFormatChoices(catalog, "hybrid_online"),
              (std::vector<std::string>{"live", "self_study", "hybrid_online"}));
    catalog.ceFormats = {"webinar"};
    EXPECT_EQ(ceFormFormatChoices(catalog, "live"), (std::vector<std::string>{"webinar", "live"}));
    EXPECT_EQ(ceFormatLabel("live"), "Live");
    EXPECT_EQ(ceFormatLabel("self_study"), "Self-study");
    EXPECT_EQ(ceFormatLabel("hybrid_online"), "Hybrid online");
    EXPECT_EQ(ceReadConfidenceText(0.834), "Read confidence: 83%");
    EXPECT_EQ(ceReadConfidenceText(1), "Read confidence: 100%");
}

CredentialDocumentUploadDialog* uploadDialogIn(Gtk::Widget& widget) {
    if (auto* d = dynamic_cast<CredentialDocumentUploadDialog*>(&widget)) return d;
    if (auto* container = dynamic_cast<Gtk::Container*>(&widget))
        for (Gtk::Widget* child : container->get_children())
            if (auto* d = uploadDialogIn(*child)) return d;
    return nullptr;
}

Gtk::Button* buttonLabelled(Gtk::Widget* root, const std::string& text) {
    if (auto* button = dynamic_cast<Gtk::Button*>(root); button && button->get_label() == text && button->is_visible())
        return button;
    if (auto* container = dynamic_cast<Gtk::Container*>(root))
        for (Gtk::Widget* child : container->get_children())
            if (Gtk::Button* found = buttonLabelled(child, text)) return found;
    return nullptr;
}

class CeEntryFormPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        gtk_init_check(nullptr, nullptr);
        Gtk::Main::init_gtkmm_internals();
        // The app's own style sheets, as the program applies them.
        (void)AppTheme::light();
        ThemeStyle::instance().setFrameDriven(false);
        ThemeStyle::instance().apply(Brightness::light, false);
        auto answerEntry = [](httplib::Response& res, bool confirmed) {
            res.set_content(Json{{"entry", {{"id", "e1"}, {"title", "x"}, {"confirmed", confirmed}}}}.dump(),
                            "application/json");
        };
        server.server().Get(".*", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex);
            if (req.path == "/api/credentials/catalog") {
                if (catalogStatus != 200) {
                    res.status = catalogStatus;
                    return res.set_content(R"({"error": "x", "message": "Catalog resting."})", "application/json");
                }
                return res.set_content(catalog.dump(), "application/json");
            }
            res.set_content("{}", "application/json");
        });
        server.server().Post(".*", [this, answerEntry](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex);
            if (req.path == "/api/credential-documents/sign")
                return res.set_content(Json{{"object_path", "m1/doc"},
                                            {"upload_url", server.url("/storage/m1/doc")},
                                            {"headers", {{"Content-Type", "application/pdf"}}}}
                                           .dump(),
                                       "application/json");
            if (req.path == "/api/credential-documents/confirm")
                return res.set_content(R"({"document": {"id": "doc-1", "title": "Radiology"}})", "application/json");
            if (req.path.ends_with("/confirm") && confirmFails) {
                res.status = 409;
                return res.set_content(R"({"error": "conflict", "message": "The certificate is still being read."})",
                                       "application/json");
            }
            answerEntry(res, true);
        });
        server.server().Patch(".*", [answerEntry](const httplib::Request&, httplib::Response& res) {
            answerEntry(res, false);
        });
        server.server().Put("/storage/m1/doc", [](const httplib::Request&, httplib::Response& res) { res.status = 200; });
        server.server().Delete(".*", [](const httplib::Request&, httplib::Response& res) {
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
        // The storage host of the test is plain HTTP.
        platform::StorageUploadOptions upload;
        upload.httpsOnly = false;
        o.overrides.push_back(credentialVaultApiProvider.overrideWithValue(std::make_shared<CredentialVaultApi>(
            VexoInstance::create(session.hooks(), std::nullopt, config), platform::createStorageUploadVexo(upload))));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
    }
    void TearDown() override {
        window.reset();
        container.reset();
    }

    CeEntryFormPage& open(CeFormMode mode, std::optional<CeEntry> entry = std::nullopt,
                          std::optional<CeExtraction> reading = std::nullopt, int width = 1440) {
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(width, 900);
        CeEntryFormPage::Options options;
        options.close = [this](bool result) { closed.push_back(result); };
        options.pickFile = [this](Gtk::Widget&) { return platform::makeReadyFuture(nextPick); };
        options.today = [] { return platform::CivilDate(2026, 6, 15); };
        page = Gtk::make_managed<CeEntryFormPage>(*container, mode, std::move(entry), std::move(reading), options);
        auto* host = Gtk::make_managed<platform::OverlayHost>();
        host->add(*page);
        window->add(*host);
        window->show_all();
        settleOn([this] { return page->shownState() != "loading"; });
        viewtest::paintFrames(*window, loop, 2);
        return *page;
    }
    template <class P>
    void settleOn(P done) {
        for (int i = 0; i < 20 && !viewtest::runUntil(loop, done); ++i) loop.advance(std::chrono::seconds(5));
    }
    bool shows(const std::string& text) {
        for (const auto& t : viewtest::labelTextsUnder(window.get()))
            if (t.find(text) != std::string::npos) return true;
        return false;
    }
    std::vector<testing_http::SeenRequest> writes() {
        std::vector<testing_http::SeenRequest> out;
        for (auto& r : server.requests())
            if (r.method != "GET") out.push_back(r);
        return out;
    }
    void fill() {
        page->field("title").setText("Infection control");
        page->dateField().setValue("2026-03-05");
        page->field("hours").setText(" 2 ");
        page->chooseCategory("infection_control");
    }
    void saveAndSettle() {
        page->mainButton().clicked();
        settleOn([this] { return !closed.empty() || (!page->busy() && page->errorText()); });
    }

    platform::TestEventLoop loop;
    testing_http::LoopbackServer server;
    testing_api::FakeSession session;
    ApiConfig config;
    std::mutex mutex;
    int catalogStatus = 200;
    bool confirmFails = false;
    Json catalog = {{"ce_categories", {{"infection_control", "Infection control"}, {"ethics", "Ethics"}}}};
    std::vector<bool> closed;
    std::optional<VaultFilePick> nextPick;
    std::unique_ptr<platform::ProviderContainer> container;
    std::unique_ptr<Gtk::Window> window;
    CeEntryFormPage* page = nullptr;
};

TEST_F(CeEntryFormPageTest, NewEntryByHandPostsWithoutNullsAndCloses) {
    open(CeFormMode::create);
    ASSERT_EQ(page->shownState(), "form");
    EXPECT_TRUE(shows("Add CE entry"));
    EXPECT_FALSE(shows("Faculty credit: teaching hours"));
    EXPECT_EQ(page->discardButton(), nullptr);
    ASSERT_NE(page->attachButton(), nullptr);
    EXPECT_TRUE(shows("No certificate attached"));
    EXPECT_EQ(page->mainButton().label(), "Save");
    fill();
    saveAndSettle();
    ASSERT_EQ(closed, std::vector<bool>{true});
    const auto w = writes();
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].method, "POST");
    EXPECT_EQ(w[0].path, "/api/ce-entries");
    EXPECT_EQ(w[0].body, R"({"title":"Infection control","completed_on":"2026-03-05","hours":2.0,)"
                         R"("category":"infection_control","source":"manual"})");
}

TEST_F(CeEntryFormPageTest, FacultyCreditSaysSoAndSendsItsSource) {
    open(CeFormMode::facultyCredit);
    EXPECT_TRUE(shows("Add faculty credit"));
    EXPECT_TRUE(shows("Faculty credit: teaching hours your board counts toward CE."));
    fill();
    saveAndSettle();
    const auto w = writes();
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(Json::parse(w[0].body)["source"], "faculty_credit");
}

TEST_F(CeEntryFormPageTest, RefusedFieldsShowTheirMessagesAndSendNothing) {
    open(CeFormMode::create);
    for (const char* hours : {"0", "-1", "abc", ""}) {
        page->field("hours").setText(hours);
        page->mainButton().clicked();
        viewtest::settle(loop);
        EXPECT_EQ(page->field("hours").errorText(), std::optional<std::string>("Enter the hours earned")) << hours;
    }
    EXPECT_EQ(page->field("title").errorText(), std::optional<std::string>("Title is required"));
    EXPECT_EQ(page->dateField().errorLabel().get_text(), "Completed on is required");
    EXPECT_TRUE(page->categoryError().get_visible());
    EXPECT_EQ(page->categoryError().get_text(), "Choose a category");
    page->dateField().setValue("2026-06-16");
    page->mainButton().clicked();
    viewtest::settle(loop);
    EXPECT_EQ(page->dateField().errorLabel().get_text(), "Completed on can't be in the future");
    EXPECT_TRUE(writes().empty());
    EXPECT_TRUE(closed.empty());
}

TEST_F(CeEntryFormPageTest, EditSendsTheWholeBodyWithNullsAndNoSource) {
    CeEntry entry;
    entry.id = "e1";
    entry.title = "Ethics";
    entry.hours = 3;
    entry.completedOn = "2025-02-01";
    entry.category = "ethics";
    entry.provider = "ADA";
    entry.documentId = "d1";
    CeExtraction reading;
    reading.hours = 9;
    open(CeFormMode::edit, entry, reading);
    EXPECT_TRUE(shows("Edit CE entry"));
    EXPECT_EQ(page->field("hours").text(), "3") << "the entry's own hours win";
    EXPECT_TRUE(shows("Certificate attached"));
    page->field("provider").setText("");
    saveAndSettle();
    ASSERT_EQ(closed, std::vector<bool>{true});
    const auto w = writes();
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].method, "PATCH");
    EXPECT_EQ(w[0].path, "/api/ce-entries/e1");
    EXPECT_EQ(w[0].body, R"({"title":"Ethics","completed_on":"2025-02-01","hours":3.0,"category":"ethics",)"
                         R"("provider":null,"sponsor":null,"instructor":null,"format":null,"document_id":"d1"})");
}

TEST_F(CeEntryFormPageTest, DraftReviewShowsTheReadingAndConfirmsAfterThePatch) {
    CeEntry entry;
    entry.id = "e1";
    entry.title = "Radiology";
    entry.confirmed = false;
    entry.category = "radiation_safety";
    entry.completedOn = "2026-01-10";
    CeExtraction reading;
    reading.hours = 1.5;
    reading.confidence = 0.834;
    reading.missingFields = {"provider", "format"};
    reading.warnings = {"The date looks handwritten."};
    open(CeFormMode::confirmDraft, entry, reading);
    EXPECT_TRUE(shows("Review certificate"));
    EXPECT_TRUE(shows("Nothing counts toward your CE hours until you confirm it."));
    EXPECT_TRUE(shows("Read confidence: 83%"));
    EXPECT_TRUE(shows("Could not read: provider, format"));
    EXPECT_TRUE(shows("The date looks handwritten."));
    EXPECT_EQ(page->attachButton(), nullptr);
    EXPECT_FALSE(shows("No certificate attached"));
    ASSERT_NE(page->discardButton(), nullptr);
    EXPECT_EQ(page->mainButton().label(), "Confirm");
    EXPECT_EQ(page->mainButton().get_name(), "credentialVault.ceConfirm");
    EXPECT_EQ(page->field("hours").text(), "1.5");
    ASSERT_EQ(page->categoryChoices().size(), 3u);
    EXPECT_EQ(page->categoryChoices().back().second, "Radiation safety");
    EXPECT_EQ(page->categoryDropdown()->shownText(), "Radiation safety");
    EXPECT_EQ(page->formatChoices(), (std::vector<std::string>{"live", "self_study"}));
    EXPECT_EQ(page->formatDropdown()->shownText(), "Not specified");
    viewtest::screenshotIfAsked(*window, "ce_entry_form_review_1440");

    confirmFails = true;
    saveAndSettle();
    EXPECT_TRUE(closed.empty());
    EXPECT_EQ(page->errorText(), std::optional<std::string>("The certificate is still being read."));
    EXPECT_TRUE(shows("The certificate is still being read."));
    EXPECT_FALSE(page->busy());
    EXPECT_TRUE(page->mainButton().enabled());
    auto w = writes();
    ASSERT_EQ(w.size(), 2u);
    EXPECT_EQ(w[0].method + " " + w[0].path, "PATCH /api/ce-entries/e1");
    EXPECT_EQ(w[1].method + " " + w[1].path, "POST /api/ce-entries/e1/confirm");
    EXPECT_EQ(page->field("hours").text(), "1.5") << "the values stay for another try";

    confirmFails = false;
    saveAndSettle();
    ASSERT_EQ(closed, std::vector<bool>{true});
    w = writes();
    ASSERT_EQ(w.size(), 4u) << "both requests go again";
    EXPECT_EQ(w[2].method, "PATCH");
    EXPECT_EQ(w[3].path, "/api/ce-entries/e1/confirm");
}

TEST_F(CeEntryFormPageTest, DiscardAsksThenDeletesTheDraft) {
    CeEntry entry;
    entry.id = "e7";
    entry.confirmed = false;
    open(CeFormMode::confirmDraft, entry);
    page->discardButton()->clicked();
    settleOn([this] { return shows("Discard draft?"); });
    EXPECT_TRUE(shows("The draft entry and its certificate link will be removed."));
    Gtk::Button* cancel = buttonLabelled(window.get(), "Cancel");
    ASSERT_NE(cancel, nullptr);
    cancel->clicked();
    viewtest::settle(loop);
    EXPECT_TRUE(writes().empty());
    page->discardButton()->clicked();
    settleOn([this] { return buttonLabelled(window.get(), "Delete") != nullptr; });
    buttonLabelled(window.get(), "Delete")->clicked();
    settleOn([this] { return !closed.empty(); });
    ASSERT_EQ(closed, std::vector<bool>{true});
    const auto w = writes();
    ASSERT_EQ(w.size(), 1u);
    EXPECT_EQ(w[0].method + " " + w[0].path, "DELETE /api/ce-entries/e7");
}

TEST_F(CeEntryFormPageTest, BusyLocksTheButtonsAndDropDownsButNotTheText) {
    open(CeFormMode::create);
    fill();
    page->mainButton().clicked();
    ASSERT_TRUE(page->busy());
    EXPECT_FALSE(page->mainButton().enabled());
    EXPECT_TRUE(page->mainButton().loading());
    EXPECT_FALSE(page->categoryDropdown()->get_sensitive());
    EXPECT_FALSE(page->formatDropdown()->get_sensitive());
    EXPECT_FALSE(page->attachButton()->get_sensitive());
    EXPECT_TRUE(page->field("title").get_sensitive());
    page->mainButton().clicked();
    settleOn([this] { return !closed.empty(); });
    EXPECT_EQ(writes().size(), 1u) << "one request sequence at a time";
}

TEST_F(CeEntryFormPageTest, AnAttachedCertificateTravelsWithTheNextSave) {
    open(CeFormMode::create);
    page->attachButton()->clicked();
    settleOn([this] { return uploadDialogIn(*window) != nullptr; });
    ASSERT_NE(uploadDialogIn(*window), nullptr);
    EXPECT_EQ(uploadDialogIn(*window)->titleEntry().get_text(), "CE certificate") << "no title typed yet";
    EXPECT_TRUE(shows("Attach certificate"));
    uploadDialogIn(*window)->cancelButton().clicked();
    settleOn([this] { return uploadDialogIn(*window) == nullptr; });
    EXPECT_TRUE(shows("No certificate attached")) << "a cancelled dialog changes nothing";

    fill();
    page->field("title").setText("  Radiology  ");
    VaultFilePick pick;
    pick.name = "radiology.pdf";
    pick.sizeBytes = 2048;
    pick.bytes = std::make_shared<const std::vector<std::uint8_t>>(2048, 1);
    nextPick = pick;
    page->attachButton()->clicked();
    settleOn([this] { return uploadDialogIn(*window) != nullptr; });
    CredentialDocumentUploadDialog* dialog = uploadDialogIn(*window);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->titleEntry().get_text(), "Radiology");
    dialog->chooseButton().clicked();
    viewtest::settle(loop);
    dialog->noPatientInfo().set_active(true);
    viewtest::settle(loop);
    dialog->uploadButton().clicked();
    settleOn([this] { return uploadDialogIn(*window) == nullptr && shows("Certificate attached"); });
    EXPECT_TRUE(shows("Certificate attached"));
    EXPECT_FALSE(shows("No certificate attached"));
    EXPECT_TRUE(shows("Replace"));
    for (const auto& w : writes()) EXPECT_NE(w.path, "/api/ce-entries") << "nothing sent before the save";
    saveAndSettle();
    ASSERT_EQ(closed, std::vector<bool>{true});
    const auto w = writes();
    ASSERT_FALSE(w.empty());
    EXPECT_EQ(w.back().path, "/api/ce-entries");
    EXPECT_EQ(Json::parse(w.back().body)["document_id"], "doc-1");
}

TEST_F(CeEntryFormPageTest, CatalogFailureOffersRetry) {
    catalogStatus = 500;
    open(CeFormMode::create);
    EXPECT_EQ(page->shownState(), "error");
    EXPECT_TRUE(shows("Catalog resting."));
    {
        std::lock_guard lock(mutex);
        catalogStatus = 200;
    }
    auto* state = viewtest::mappedOf<VaultErrorState>(window.get(), "vault-error-state");
    ASSERT_NE(state, nullptr);
    Gtk::Button* retry = state->retryButton();
    ASSERT_NE(retry, nullptr);
    retry->clicked();
    settleOn([this] { return page->shownState() == "form"; });
    EXPECT_EQ(page->shownState(), "form");
}

TEST_F(CeEntryFormPageTest, NarrowWindowScreenshot) {
    open(CeFormMode::facultyCredit, std::nullopt, std::nullopt, 900);
    viewtest::screenshotIfAsked(*window, "ce_entry_form_faculty_900");
    EXPECT_EQ(page->shownState(), "form");
}

}  // namespace
}  // namespace quorvane
