// The credentials section and its dialogs in a window against the local
// backend program, as the demo member: an NPI licence import sends one
// create after another and reports what the reloaded list confirms; delete
// and unlink ask first; the credential dialog refuses an empty value, offers
// twenty years of days and keeps a licence's state and number when its type
// changes; the link dialog picks its mode from the degree and pre-fills from
// the member only while the degree is not linked; the dialogs confirm in the
// primary button style under titles of the app's type scale.
#include <gtest/gtest.h>

#include <gtkmm/button.h>
#include <gtkmm/comboboxtext.h>
#include <gtkmm/entry.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>

#include "app/api/api_config.h"
#include "app/config/theme/app_theme.h"
#include "app/config/theme/theme_style.h"
#include "app/providers/user/user_lookups.h"
#include "app/views/profile/dialogs/credential_dialog.h"
#include "app/views/profile/dialogs/link_credential_to_education_dialog.h"
#include "app/views/profile/dialogs/membership_dialog_parts.h"
#include "app/views/profile/providers/credentials_provider.h"
#include "app/views/profile/view/profile_page/profile_styles.h"
#include "app/views/profile/widgets/credentials_section.h"
#include "platform/state/providers.h"
#include "platform/time/clock.h"
#include "platform/ui/overlay_host.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/repositories/signed_in_devserver.h"
#include "tests/app/views/view_test_support.h"

namespace credentials_section_ui_test {
namespace {

using namespace quorvane;
namespace vt = quorvane::viewtest;
using Json = nlohmann::json;

struct Tapped {
    std::string method, path, body;
};

// The app's own style sheets, as the program applies them.
void applyAppTheme() {
    (void)AppTheme::light();
    ThemeStyle::instance().setFrameDriven(false);
    ThemeStyle::instance().apply(Brightness::light, false);
}

Gtk::Label* labelWithText(Gtk::Widget* root, const std::string& text) {
    if (auto* l = dynamic_cast<Gtk::Label*>(root); l && l->get_text() == text) return l;
    if (auto* c = dynamic_cast<Gtk::Container*>(root))
        for (auto* child : c->get_children())
            if (auto* found = labelWithText(child, text)) return found;
    return nullptr;
}

double fontPixels(Gtk::Widget& w) {
    const Pango::FontDescription font = w.get_style_context()->get_font();
    const double size = double(font.get_size()) / PANGO_SCALE;
    return font.get_size_is_absolute() ? size : size * 96.0 / 72.0;
}

Gdk::RGBA backgroundOf(Gtk::Widget& w) {
    GdkRGBA* c = nullptr;
    gtk_style_context_get(w.get_style_context()->gobj(), GTK_STATE_FLAG_NORMAL, "background-color", &c, nullptr);
    Gdk::RGBA out(c, true);
    gdk_rgba_free(c);
    return out;
}

bool sameColour(const Gdk::RGBA& a, const Gdk::RGBA& b) {
    return std::abs(a.get_red() - b.get_red()) < 0.01 && std::abs(a.get_green() - b.get_green()) < 0.01 &&
           std::abs(a.get_blue() - b.get_blue()) < 0.01 && std::abs(a.get_alpha() - b.get_alpha()) < 0.01;
}

class CredentialsSectionUiTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { vt::startGtk(); }
    void SetUp() override {
        auto options = testing_repositories::devserverOptions();
        options.bodyTap = [this](const std::string& m, const std::string& p, const std::string& b) {
            std::lock_guard lock(tapMutex);
            if (p.rfind("/api/user-profiles/credentials", 0) == 0) taps.push_back({m, p, b});
        };
        backend.start(loop, std::move(options));
        ASSERT_TRUE(backend.session.bearer && !backend.session.bearer->empty());
        me.id = "dana";
        me.firstName = "Dana";
        me.dentalSchoolId = "school-umich";
        me.graduationYear = 2012;
        me.residencyProgram = "other";
        me.residencyGraduationYear = 2015;
    }
    void TearDown() override {
        window.reset();
        vt::settle(loop);
        container.reset();
        loop.runUntilIdle();
        backend.server->stop();
    }
    void open(CredentialsSection::Params params) {
        ApiConfig config;
        config.apiBaseUrl = "http://127.0.0.1:" + std::to_string(backend.server->port());
        config.oauthClientId = "11111111-2222-3333-4444-555555555555";
        platform::ProviderContainer::Options o;
        o.overrides.push_back(apiConfigProvider.overrideWithValue(config));
        o.overrides.push_back(restSessionHooksProvider.overrideWithValue(backend.session.hooks()));
        o.overrides.push_back(currentUserProvider.overrideWithValue(std::optional<UserModel>(me)));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(640, 900);
        auto* host = Gtk::make_managed<platform::OverlayHost>();
        auto* snackbars = Gtk::make_managed<platform::SnackbarHost>();
        section = Gtk::make_managed<CredentialsSection>(*container, std::move(params));
        snackbars->add(*section);
        host->add(*snackbars);
        window->add(*host);
        platform::ProviderScope::attach(*host, *container);
        window->show_all();
        ASSERT_TRUE(waitFor([&] { return !vt::findAll(window.get(), "credentials-add").empty(); }));
    }
    // The backend answers on its own threads: wait in real time.
    bool waitFor(const std::function<bool()>& done) {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (!done()) {
            if (std::chrono::steady_clock::now() > until) return false;
            loop.runUntilIdle();
            while (gtk_events_pending()) gtk_main_iteration_do(false);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        vt::settle(loop);
        return true;
    }
    std::vector<std::string> labels() {
        std::vector<std::string> out;
        std::function<void(Gtk::Widget*)> walk = [&](Gtk::Widget* w) {
            if (!w || !w->get_visible()) return;
            if (auto* l = dynamic_cast<Gtk::Label*>(w)) out.push_back(l->get_text());
            if (auto* c = dynamic_cast<Gtk::Container*>(w))
                for (auto* child : c->get_children()) walk(child);
        };
        walk(window.get());
        return out;
    }
    bool shows(const std::string& text) {
        const auto all = labels();
        return std::find(all.begin(), all.end(), text) != all.end();
    }
    // The visible button whose own label reads `text`.
    Gtk::Button* button(const std::string& text) {
        Gtk::Button* found = nullptr;
        std::function<void(Gtk::Widget*)> walk = [&](Gtk::Widget* w) {
            if (!w || !w->get_visible() || found) return;
            if (auto* b = dynamic_cast<Gtk::Button*>(w)) {
                std::vector<std::string> inner;
                std::function<void(Gtk::Widget*)> texts = [&](Gtk::Widget* x) {
                    if (auto* l = dynamic_cast<Gtk::Label*>(x)) inner.push_back(l->get_text());
                    if (auto* c = dynamic_cast<Gtk::Container*>(x))
                        for (auto* child : c->get_children()) texts(child);
                };
                texts(b);
                if (std::find(inner.begin(), inner.end(), text) != inner.end()) found = b;
            }
            if (auto* c = dynamic_cast<Gtk::Container*>(w))
                for (auto* child : c->get_children()) walk(child);
        };
        walk(window.get());
        return found;
    }
    std::string snack() {
        auto* host = platform::SnackbarHost::root();
        return host ? host->currentMessage() : std::string();
    }
    std::vector<Tapped> tapped() {
        std::lock_guard lock(tapMutex);
        return taps;
    }
    std::size_t writes() {
        std::size_t n = 0;
        for (const auto& t : tapped()) n += t.method != "GET";
        return n;
    }
    template <class W>
    W* named(const std::string& name) {
        auto all = vt::findAll(window.get(), name);
        return all.empty() ? nullptr : dynamic_cast<W*>(all.front());
    }
    const CredentialModel* listedNamed(const std::string& value) {
        for (const auto& c : section->listed())
            if (c.credentialValue == value) return &c;
        return nullptr;
    }

    platform::TestEventLoop loop;
    testing_repositories::SignedInDevserver backend;
    std::mutex tapMutex;
    std::vector<Tapped> taps;
    UserModel me;
    std::unique_ptr<platform::ProviderContainer> container;
    std::unique_ptr<Gtk::Window> window;
    CredentialsSection* section = nullptr;
};

ProfessionalLicense licence(std::string number, std::string state, std::optional<std::string> specialty,
                            bool primary = false) {
    return ProfessionalLicense{std::move(number), std::move(state), std::move(specialty), primary};
}

TEST_F(CredentialsSectionUiTest, ALicenceImportCreatesOneAfterAnotherAndReportsWhatTheListConfirms) {
    // The stored Michigan licence is "****4821": a lower-case state still matches it.
    open(CredentialsSection::licensesAndCertifications(std::vector<ProfessionalLicense>{
        licence("MI-004821", "mi", "General Dentistry"), licence("TX-5550001", "TX", "Periodontics"),
        licence("CA-778899", "CA", std::nullopt, true)}));
    ASSERT_EQ(section->unimportedLicenses().size(), 2u);
    EXPECT_TRUE(shows("2 licenses found from NPI"));
    EXPECT_TRUE(shows("Periodontics - TX #TX-5550001"));
    EXPECT_TRUE(shows("License - CA #CA-778899"));
    vt::screenshotIfAsked(*window, "credentials-licences-banner");
    ASSERT_NE(button("Import All from NPI"), nullptr);
    taps.clear();
    button("Import All from NPI")->clicked();
    ASSERT_TRUE(waitFor([&] { return snack().rfind("Successfully imported", 0) == 0; })) << snack();
    EXPECT_EQ(snack(), "Successfully imported 2 licenses");
    std::vector<std::string> order;
    for (const auto& t : tapped()) order.push_back(t.method);
    // Each create waits for the reload after the one before.
    EXPECT_EQ(order, (std::vector<std::string>{"POST", "GET", "POST", "GET"}));
    const Json first = Json::parse(tapped()[0].body);
    EXPECT_EQ(first["credentialValue"], "Periodontics");
    EXPECT_EQ(first["source"], "npi");
    EXPECT_EQ(Json::parse(tapped()[2].body)["credentialValue"], "Professional License");
    EXPECT_EQ(Json::parse(tapped()[2].body)["isPrimary"], true);
    EXPECT_TRUE(waitFor([&] { return vt::findAll(window.get(), "credentials-npi-licenses").empty(); }));
}

TEST_F(CredentialsSectionUiTest, AnImportTheReloadedListDoesNotConfirmCountsAsFailed) {
    // A number of only the mask is stored, but never matches what was imported.
    open(CredentialsSection::licensesAndCertifications(
        std::vector<ProfessionalLicense>{licence("TX-5550001", "TX", "Periodontics"), licence("****", "NV", std::nullopt)}));
    ASSERT_EQ(section->unimportedLicenses().size(), 2u);
    auto importing = section->importLicenses();
    ASSERT_TRUE(waitFor([&] { return importing.isReady(); }));
    EXPECT_EQ(snack(), "Imported 1 license, 1 couldn't be saved");
    // What was not confirmed stays offered.
    EXPECT_TRUE(shows("1 license found from NPI"));
}

TEST_F(CredentialsSectionUiTest, DeleteAndUnlinkAskFirst) {
    open(CredentialsSection::degrees(std::string("DDS")));
    const CredentialModel* dds = listedNamed("DDS");
    ASSERT_NE(dds, nullptr);
    ASSERT_TRUE(dds->educationSourceType);
    const CredentialModel linked = *dds;
    taps.clear();

    auto unlinking = section->handleMenuAction(linked, "unlink");
    ASSERT_TRUE(waitFor([&] { return shows("Unlink Institution?"); }));
    EXPECT_TRUE(shows("Remove the link between \"DDS\" and \"University of Michigan School of Dentistry\"?"));
    button("Cancel")->clicked();
    ASSERT_TRUE(waitFor([&] { return unlinking.isReady(); }));
    EXPECT_EQ(writes(), 0u);

    auto again = section->handleMenuAction(linked, "unlink");
    ASSERT_TRUE(waitFor([&] { return button("Unlink") != nullptr; }));
    button("Unlink")->clicked();
    ASSERT_TRUE(waitFor([&] { return again.isReady() && shows("Link to School"); }));
    ASSERT_EQ(writes(), 1u);
    EXPECT_EQ(tapped().front().method, "PATCH");

    auto deleting = section->handleMenuAction(*listedNamed("DDS"), "delete");
    ASSERT_TRUE(waitFor([&] { return shows("Delete Credential?"); }));
    EXPECT_TRUE(shows("Are you sure you want to delete \"DDS\"? This action cannot be undone."));
    button("Delete")->clicked();
    // The NPI text names DDS: it is offered once the stored one is gone, so
    // the banner shows instead of the empty state.
    ASSERT_TRUE(waitFor([&] { return deleting.isReady() && shows("1 degree found from NPI"); }));
    ASSERT_EQ(writes(), 2u);
    EXPECT_EQ(tapped()[tapped().size() - 2].method, "DELETE") << "then the reload";
    EXPECT_FALSE(shows("No Credentials Added"));
    EXPECT_NE(button("Add Credential"), nullptr);
    vt::screenshotIfAsked(*window, "credentials-degrees-banner");
}

// Ids the backend does not hold for this member (another member's, or none).
TEST_F(CredentialsSectionUiTest, RefusedWritesSayWhatFailedAndKeepTheEntries) {
    open(CredentialsSection::licensesAndCertifications(std::nullopt));
    CredentialModel foreign;
    foreign.id = "someone-elses";
    foreign.credentialType = "license";
    foreign.credentialValue = "Orthodontics";
    foreign.issuingState = "WA";
    auto deleting = section->handleMenuAction(foreign, "delete");
    ASSERT_TRUE(waitFor([&] { return button("Delete") != nullptr; }));
    button("Delete")->clicked();
    ASSERT_TRUE(waitFor([&] { return deleting.isReady(); }));
    EXPECT_EQ(snack(), "Couldn't delete the credential. Please try again.");
    // A failed write shows the error line in place of the list.
    EXPECT_FALSE(vt::findAll(window.get(), "credentials-section-error").empty());
    platform::SnackbarHost::root()->hideCurrentSnackbar();

    auto editing = section->handleMenuAction(foreign, "edit");
    ASSERT_TRUE(waitFor([&] { return named<CredentialDialog>("credential-dialog") != nullptr; }));
    auto* dialog = named<CredentialDialog>("credential-dialog");
    dialog->valueEntry()->set_text("Orthodontics and Dentofacial Orthopedics");
    dialog->saveButton()->clicked();
    ASSERT_TRUE(waitFor([&] { return !dialog->saving() && !snack().empty(); }));
    EXPECT_FALSE(editing.isReady()) << "the dialog stays open";
    EXPECT_EQ(dialog->valueEntry()->get_text(), "Orthodontics and Dentofacial Orthopedics");
    EXPECT_EQ(dialog->stateEntry()->get_text(), "WA");
    EXPECT_TRUE(dialog->saveButton()->get_sensitive());
    dialog->cancelButton()->clicked();
    ASSERT_TRUE(waitFor([&] { return editing.isReady(); }));
}

TEST_F(CredentialsSectionUiTest, TheCredentialDialogRefusesAnEmptyValueAndOffersTwentyYears) {
    open(CredentialsSection::degrees(std::nullopt));
    auto adding = section->openAdd();
    ASSERT_TRUE(waitFor([&] { return named<CredentialDialog>("credential-dialog") != nullptr; }));
    auto* dialog = named<CredentialDialog>("credential-dialog");
    EXPECT_TRUE(shows("Add Credential"));
    // Only degrees here: one type, no licence fields.
    EXPECT_EQ(dialog->typeSelector()->get_model()->children().size(), 1u);
    EXPECT_FALSE(dialog->licenseFields()->get_visible());
    EXPECT_EQ(dialog->valueLabel()->get_text(), "Degree Name");
    EXPECT_TRUE(shows("Select date (optional)"));
    const platform::CivilDate today = platform::Clock::system().now().toLocal().date();
    const auto options = dialog->expirationPickerOptions();
    EXPECT_EQ(options.firstDate, today);
    EXPECT_EQ(options.lastDate, today.addDays(7300));
    EXPECT_EQ(options.initialDate, today.addDays(365));
    taps.clear();
    dialog->saveButton()->clicked();
    vt::settle(loop);
    EXPECT_TRUE(dialog->valueError()->get_visible());
    EXPECT_EQ(dialog->valueError()->get_text(), "This field is required");
    EXPECT_EQ(writes(), 0u);

    dialog->valueEntry()->set_text(" M.S. ");
    dialog->setExpiration(platform::CivilDate(today.year() + 2, 3, 9));
    EXPECT_TRUE(shows("3/9/" + std::to_string(today.year() + 2)));
    dialog->saveButton()->clicked();
    ASSERT_TRUE(waitFor([&] { return adding.isReady(); }));
    ASSERT_EQ(writes(), 1u);
    const Json body = Json::parse(tapped().front().body);
    EXPECT_EQ(body["credentialValue"], "M.S.");
    EXPECT_EQ(body["credentialType"], "degree");
    EXPECT_EQ(body["expirationDate"], std::to_string(today.year() + 2) + "-03-09");
    EXPECT_TRUE(waitFor([&] { return listedNamed("M.S.") != nullptr; }));
}

TEST_F(CredentialsSectionUiTest, EditingALicenceIntoACertificationKeepsItsStateAndNumber) {
    open(CredentialsSection::licensesAndCertifications(std::nullopt));
    const CredentialModel* mi = nullptr;
    for (const auto& c : section->listed())
        if (c.issuingState == std::optional<std::string>("MI")) mi = &c;
    ASSERT_NE(mi, nullptr);
    const std::string id = mi->id;
    auto editing = section->handleMenuAction(*mi, "edit");
    ASSERT_TRUE(waitFor([&] { return named<CredentialDialog>("credential-dialog") != nullptr; }));
    auto* dialog = named<CredentialDialog>("credential-dialog");
    EXPECT_TRUE(shows("Edit Credential"));
    EXPECT_TRUE(dialog->licenseFields()->get_visible());
    EXPECT_EQ(dialog->stateEntry()->get_text(), "MI");
    dialog->setType("certification");
    EXPECT_FALSE(dialog->licenseFields()->get_visible());
    EXPECT_EQ(dialog->valueLabel()->get_text(), "Certification Name");
    taps.clear();
    dialog->saveButton()->clicked();
    ASSERT_TRUE(waitFor([&] { return editing.isReady(); }));
    ASSERT_GE(tapped().size(), 1u);
    EXPECT_EQ(tapped().front().method, "PATCH");
    EXPECT_EQ(tapped().front().path, "/api/user-profiles/credentials/" + id);
    const Json body = Json::parse(tapped().front().body);
    EXPECT_EQ(body["credentialType"], "certification");
    EXPECT_EQ(body["issuingState"], "MI");
    EXPECT_EQ(body["licenseNumber"], "****4821");
    EXPECT_EQ(body["expirationDate"], "2027-03-31");
}

TEST_F(CredentialsSectionUiTest, TheLinkDialogPicksItsModeFromTheDegree) {
    open(CredentialsSection::degrees(std::nullopt));
    // A doctorate not yet linked: school mode, the member's school and year.
    CredentialModel dmd;
    dmd.id = "x";
    dmd.credentialType = "degree";
    dmd.credentialValue = "D.M.D.";
    auto first = LinkCredentialToEducationDialog::show(*section, *container, dmd);
    ASSERT_TRUE(waitFor([&] { return named<LinkCredentialToEducationDialog>("link-credential-dialog"); }));
    auto* school = named<LinkCredentialToEducationDialog>("link-credential-dialog");
    EXPECT_TRUE(school->schoolMode());
    EXPECT_TRUE(shows("Link to Dental School"));
    EXPECT_EQ(school->initialSchoolId(), std::optional<std::string>("school-umich"));
    EXPECT_EQ(school->year(), std::optional<int>(2012));
    EXPECT_EQ(school->yearSelector()->get_active_text(), "2012");
    school->closeButton()->clicked();
    ASSERT_TRUE(waitFor([&] { return first.isReady(); }));

    // A master's not yet linked: residency mode with the member's residency.
    CredentialModel ms = dmd;
    ms.credentialValue = "M.S.";
    auto masters = LinkCredentialToEducationDialog::show(*section, *container, ms);
    ASSERT_TRUE(waitFor([&] { return named<LinkCredentialToEducationDialog>("link-credential-dialog"); }));
    auto* prefilled = named<LinkCredentialToEducationDialog>("link-credential-dialog");
    EXPECT_FALSE(prefilled->schoolMode());
    EXPECT_EQ(prefilled->year(), std::optional<int>(2015));
    EXPECT_EQ(prefilled->program(), std::optional<ResidencyProgram>(ResidencyProgram::other));
    prefilled->cancelButton()->clicked();
    ASSERT_TRUE(waitFor([&] { return masters.isReady(); }));

    // Ph.D.: residency mode, and no type to pre-fill from.
    auto phd = platform::notifier(*container, credentialsProvider)
                   ->createCredential(CredentialCreate{.credentialType = "degree", .credentialValue = "Ph.D."});
    ASSERT_TRUE(waitFor([&] { return phd.isReady() && listedNamed("Ph.D.") != nullptr; }));
    const CredentialModel stored = *listedNamed("Ph.D.");
    auto second = section->handleMenuAction(stored, "link");
    ASSERT_TRUE(waitFor([&] { return named<LinkCredentialToEducationDialog>("link-credential-dialog"); }));
    auto* residency = named<LinkCredentialToEducationDialog>("link-credential-dialog");
    EXPECT_FALSE(residency->schoolMode());
    EXPECT_TRUE(shows("Link to Residency Program"));
    EXPECT_FALSE(residency->year());
    EXPECT_FALSE(residency->program());
    vt::screenshotIfAsked(*window, "credentials-link-dialog");
    taps.clear();
    residency->saveButton()->clicked();
    vt::settle(loop);
    EXPECT_EQ(snack(), "Please select a residency program");
    EXPECT_EQ(writes(), 0u);
    platform::SnackbarHost::root()->hideCurrentSnackbar();
    residency->selectProgram(ResidencyProgram::other);
    residency->selectYear(2015);
    residency->saveButton()->clicked();
    ASSERT_TRUE(waitFor([&] { return second.isReady(); }));
    ASSERT_GE(tapped().size(), 1u);
    const Json body = Json::parse(tapped().front().body);
    EXPECT_EQ(body["educationSourceType"], "residency");
    EXPECT_FALSE(body.contains("educationSourceId"));
    EXPECT_EQ(body["graduationYear"], 2015);
    EXPECT_TRUE(waitFor([&] { return snack().rfind("Linked Ph.D. to ", 0) == 0; })) << snack();
    platform::SnackbarHost::root()->hideCurrentSnackbar();

    // Linked now: "Change Institution" pre-fills nothing from the member.
    ASSERT_TRUE(waitFor([&] { return listedNamed("Ph.D.") && listedNamed("Ph.D.")->educationSourceType; }));
    CredentialModel relinked = *listedNamed("Ph.D.");
    relinked.institutionName = "No Such Programme";
    relinked.graduationYear.reset();
    auto third = section->handleMenuAction(relinked, "change_link");
    ASSERT_TRUE(waitFor([&] { return named<LinkCredentialToEducationDialog>("link-credential-dialog"); }));
    auto* change = named<LinkCredentialToEducationDialog>("link-credential-dialog");
    EXPECT_FALSE(change->program());
    EXPECT_FALSE(change->year());
    taps.clear();
    change->saveButton()->clicked();
    vt::settle(loop);
    EXPECT_EQ(snack(), "Please select a residency program");
    EXPECT_EQ(writes(), 0u);
    change->cancelButton()->clicked();
    ASSERT_TRUE(waitFor([&] { return third.isReady(); }));
}

// GTK's own blue and the toolkit's body size are what undefined classes give.
TEST_F(CredentialsSectionUiTest, TheCredentialDialogsConfirmInThePrimaryStyleUnderATitleOfTheAppsScale) {
    applyAppTheme();
    open(CredentialsSection::degrees(std::nullopt));
    auto adding = section->openAdd();
    ASSERT_TRUE(waitFor([&] { return named<CredentialDialog>("credential-dialog") != nullptr; }));
    auto* dialog = named<CredentialDialog>("credential-dialog");
    Gdk::RGBA primary;
    ASSERT_TRUE(dialog->get_style_context()->lookup_color("primary", primary));
    EXPECT_TRUE(sameColour(backgroundOf(*dialog->saveButton()), primary))
        << backgroundOf(*dialog->saveButton()).to_string();
    auto* title = labelWithText(dialog, "Add Credential");
    ASSERT_NE(title, nullptr);
    EXPECT_NEAR(fontPixels(*title), AppTheme::light().textTheme.titleMedium.size, 0.5);
    dialog->cancelButton()->clicked();
    ASSERT_TRUE(waitFor([&] { return adding.isReady(); }));

    CredentialModel dmd;
    dmd.id = "x";
    dmd.credentialType = "degree";
    dmd.credentialValue = "D.M.D.";
    auto linking = LinkCredentialToEducationDialog::show(*section, *container, dmd);
    ASSERT_TRUE(waitFor([&] { return named<LinkCredentialToEducationDialog>("link-credential-dialog"); }));
    auto* link = named<LinkCredentialToEducationDialog>("link-credential-dialog");
    EXPECT_TRUE(sameColour(backgroundOf(*link->saveButton()), primary)) << backgroundOf(*link->saveButton()).to_string();
    link->cancelButton()->clicked();
    ASSERT_TRUE(waitFor([&] { return linking.isReady(); }));
}

TEST(MembershipDialogHeader, TheTitleIsSetInTheAppsTitleLargeStyle) {
    vt::startGtk();
    applyAppTheme();
    Gtk::Window window;
    window.add(*membershipDialogHeader("business", "Edit Practice Position", [] {}));
    window.show_all();
    auto* title = labelWithText(&window, "Edit Practice Position");
    ASSERT_NE(title, nullptr);
    EXPECT_NEAR(fontPixels(*title), AppTheme::light().textTheme.titleLarge.size, 0.5);
}

// The edit-profile page's NPI badge and the profile's error line carry their
// tone's colours, not the toolkit's grey button and plain text.
TEST(ProfileToneClasses, StatusBadgesAndErrorsDrawInTheirTones) {
    vt::startGtk();
    applyAppTheme();
    ensureProfileSectionStyles();
    Gtk::Window window;
    Gtk::Box box(Gtk::ORIENTATION_VERTICAL);
    Gtk::Button verified("NPI Verified"), missing("Add NPI");
    verified.get_style_context()->add_class("npi-badge-success");
    missing.get_style_context()->add_class("npi-badge-warning");
    Gtk::Label error("Please select a role");
    profileAddClass(error, "pf-error");
    box.pack_start(verified);
    box.pack_start(missing);
    box.pack_start(error);
    window.add(box);
    window.show_all();
    struct Case {
        Gtk::Widget* widget;
        const char* background;  // nothing: only the text is coloured
        const char* text;
    };
    const Case cases[] = {{&verified, "app_success_container", "app_success_text"},
                          {&missing, "app_warning_container", "app_warning_text"},
                          {&error, nullptr, "error"}};
    // Through a switch to dark and back, which puts the theme's sheet back;
    // the toolkit's transitions would show the colour before the switch
    // for a while.
    GtkSettings* settings = gtk_settings_get_default();
    gboolean animations = TRUE;
    g_object_get(settings, "gtk-enable-animations", &animations, nullptr);
    g_object_set(settings, "gtk-enable-animations", FALSE, nullptr);
    for (const Brightness b : {Brightness::light, Brightness::dark, Brightness::light}) {
        ThemeStyle::instance().apply(b, false);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.text) + (b == Brightness::light ? " light" : " dark"));
            Gdk::RGBA want;
            if (c.background) {
                ASSERT_TRUE(window.get_style_context()->lookup_color(c.background, want));
                EXPECT_TRUE(sameColour(backgroundOf(*c.widget), want)) << backgroundOf(*c.widget).to_string();
            }
            ASSERT_TRUE(window.get_style_context()->lookup_color(c.text, want));
            const Gdk::RGBA ink = c.widget->get_style_context()->get_color(Gtk::STATE_FLAG_NORMAL);
            EXPECT_TRUE(sameColour(ink, want)) << ink.to_string();
        }
    }
    g_object_set(settings, "gtk-enable-animations", animations, nullptr);
}

}  // namespace
}  // namespace credentials_section_ui_test
