// The NPI development page in a window against the local backend: the card
// verifies a seeded record without a bearer, a second card is answered from
// the shared cache, the badge warns about an unknown number and hands it to
// its form, the fields, link, practice card and pills carry their keys,
// accessible names and states; the NPPES link's failure notice. Screenshots
// go to QUORVANE_SCREENSHOT_DIR when set.
#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/entry.h>
#include <gtkmm/window.h>

#include "app/config/root/root_providers.h"
#include "app/services/npi/npi_validation_service.h"
#include "app/views/shared/npi/enhanced_practice_info_card.h"
#include "app/views/shared/npi/npi_dev_page.h"
#include "app/views/shared/npi/npi_links.h"
#include "app/views/shared/npi/npi_locked_name_field.h"
#include "app/views/shared/npi/npi_registry_link.h"
#include "app/views/shared/npi/npi_verification_card.h"
#include "platform/state/providers.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/services/npi/npi_test_support.h"
#include "tests/app/views/view_test_support.h"
#include "tests/app/widgets/gtk_test_support.h"

namespace {

using quorvane::NPIValidationService;
using quorvane::viewtest::findAll;

class NpiDevPageTest : public npi_test::NpiBackendTest {
protected:
    static void SetUpTestSuite() { quorvane::uitest::ensureGtk(); }
    void SetUp() override {
        NpiBackendTest::SetUp();
        NPIValidationService::clearSharedCache();
        platform::ProviderContainer::Options o;
        o.overrides.push_back(quorvane::apiConfigProvider.overrideWithValue(config));
        o.overrides.push_back(quorvane::sharedPreferencesProvider.overrideWithValue(storedPrefs));
        o.overrides.push_back(quorvane::restSessionHooksProvider.overrideWithValue(session.hooks()));
        o.overrides.push_back(quorvane::externalUrlLauncherProvider.overrideWithValue(quorvane::ExternalUrlLauncher{
            [](const std::string&) { return platform::makeReadyFuture(false); },
            [this](const std::string& url) {
                launched.push_back(url);
                return platform::makeReadyFuture(false);
            }}));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(480, 1500);
        host = Gtk::make_managed<platform::SnackbarHost>();
        page = Gtk::make_managed<quorvane::NpiDevPage>();
        host->add(*page);
        window->add(*host);
        platform::ProviderScope::attach(*window, *container);
        window->show_all();
        quorvane::viewtest::settle(loop);
    }
    void TearDown() override {
        window.reset();
        container.reset();
        NPIValidationService::clearSharedCache();
        NpiBackendTest::TearDown();
    }
    template <class W>
    W& one(const std::string& key) {
        auto found = findAll(window.get(), key);
        EXPECT_EQ(found.size(), 1u) << key;
        W* w = found.empty() ? nullptr : dynamic_cast<W*>(found.front());
        if (!w) throw std::runtime_error("no " + key);
        return *w;
    }
    // Types `text` into the entry with key events, as a member does.
    void type(Gtk::Entry& entry, const std::string& text) {
        entry.grab_focus_without_selecting();
        entry.set_position(-1);
        for (char c : text) quorvane::viewtest::sendKey(*window, loop, gdk_unicode_to_keyval(c));
    }
    void shot(const std::string& name) {
        quorvane::viewtest::paintFrames(*window, loop, 2);
        quorvane::viewtest::screenshotIfAsked(*window, name);
    }

    std::shared_ptr<npi_test::NpiPreferences> storedPrefs = std::make_shared<npi_test::NpiPreferences>();
    std::unique_ptr<platform::ProviderContainer> container;
    std::unique_ptr<Gtk::Window> window;
    platform::SnackbarHost* host = nullptr;
    quorvane::NpiDevPage* page = nullptr;
    std::vector<std::string> launched;
};

TEST_F(NpiDevPageTest, TheCardVerifiesASeededRecordThroughThePublicPath) {
    auto& card = one<quorvane::NPIVerificationCard>("npiVerificationCard");
    shot("npi_dev_page_empty");
    auto& field = card.field();
    // Letters are refused and the field stops at ten digits.
    type(field, "12a34567893");
    EXPECT_EQ(field.get_text(), "1234567893");
    type(field, "4");
    EXPECT_EQ(field.get_text(), "1234567893");
    loop.advance(std::chrono::milliseconds(800));
    ASSERT_TRUE(loop.runUntil([&] { return card.verified(); }));
    loop.runUntilIdle();
    EXPECT_EQ(card.title().get_text(), "NPI Registry - Verified Provider");
    EXPECT_EQ(requestsTo("/public/npi/"), 1);
    EXPECT_EQ(requestsTo("/api/npi/validate"), 0);
    const auto entry = quorvane::uitest::accessibleOf(field);
    EXPECT_EQ(entry.name, "NPI Number");
    EXPECT_TRUE(card.sourceChip().get_visible());
    EXPECT_EQ(quorvane::uitest::accessibleOf(card.refreshButton()).name, "Refresh");
    shot("npi_dev_page_verified");

    // The NPPES site cannot open here: the notice says so.
    card.nppesButton().clicked();
    quorvane::viewtest::settle(loop);
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(host->currentMessage(), "Could not open NPPES website");
    shot("npi_dev_page_nppes_failed");

    // A second card for the same number is answered from the shared cache.
    auto buffer = Gtk::EntryBuffer::create(npi_test::kDanaNpi);
    auto* second = Gtk::make_managed<quorvane::NPIVerificationCard>(buffer);
    host->remove();
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    column->pack_start(*second, Gtk::PACK_SHRINK);
    host->add(*column);
    column->show();
    quorvane::viewtest::settle(loop);  // the first frame runs the change handler
    loop.advance(std::chrono::milliseconds(800));
    ASSERT_TRUE(loop.runUntil([&] { return second->verified(); }));
    EXPECT_EQ(requestsTo("/public/npi/"), 1);
}

TEST_F(NpiDevPageTest, WithABearerTheCardAsksTheBackend) {
    storedPrefs->values[quorvane::kAuthenticatedUserToken] = *session.bearer;
    auto& card = one<quorvane::NPIVerificationCard>("npiVerificationCard");
    page->cardField()->set_text(npi_test::kMarcusNpi);
    loop.advance(std::chrono::milliseconds(800));
    ASSERT_TRUE(loop.runUntil([&] { return card.verified(); }));
    EXPECT_EQ(requestsTo("/api/npi/validate"), 1);
    EXPECT_EQ(requestsTo("/public/npi/"), 0);
}

TEST_F(NpiDevPageTest, TheBadgeWarnsAboutAnUnknownNumberAndHandsItToItsForm) {
    auto& badge = one<quorvane::NPIStatusBadge>("npiStatusBadge");
    EXPECT_EQ(page->badgeReport().get_text(), "Nothing handed to the form");
    page->badgeField()->set_text(npi_test::kUnknownNpi);
    loop.advance(std::chrono::milliseconds(800));
    ASSERT_TRUE(loop.runUntil([&] { return badge.result() && !badge.result()->isLoading; }));
    loop.runUntilIdle();
    EXPECT_TRUE(badge.warningStrip().get_visible());
    EXPECT_EQ(badge.warningText().get_text(), "NPI not found in registry");
    EXPECT_EQ(page->badgeReport().get_text(), "Not verified: NPI not found in registry");
    shot("npi_dev_page_badge_unknown");
    page->badgeField()->set_text("");
    EXPECT_EQ(page->badgeReport().get_text(), "Nothing handed to the form");
    EXPECT_FALSE(badge.warningStrip().get_visible());
}

TEST_F(NpiDevPageTest, FieldsLinkPracticeCardAndPillsCarryTheirKeysAndStates) {
    auto& locked = one<quorvane::NpiLockedNameField>("npiDevLockedName");
    EXPECT_FALSE(locked.entry().get_editable());
    EXPECT_TRUE(locked.note().get_visible());
    EXPECT_EQ(locked.note().get_text(), "From your NPI record");
    EXPECT_FALSE(locked.activeAutofillHint());
    EXPECT_EQ(quorvane::uitest::accessibleOf(locked.entry()).name, "First name");
    auto& unlocked = one<quorvane::NpiLockedNameField>("npiDevUnlockedName");
    EXPECT_TRUE(unlocked.entry().get_editable());
    EXPECT_FALSE(unlocked.note().get_visible());
    EXPECT_EQ(unlocked.activeAutofillHint(), "familyName");

    auto& link = one<quorvane::NpiRegistryLink>("npiRegistryLink");
    const auto linkA11y = quorvane::uitest::accessibleOf(link);
    EXPECT_EQ(linkA11y.role, ATK_ROLE_LINK);
    EXPECT_EQ(linkA11y.name, "Don't know the NPI? Search the registry");
    link.clicked();
    loop.runUntilIdle();
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0], quorvane::NpiRegistryLink::registryUri());
    EXPECT_EQ(host->currentMessage(), "");  // its outcome is ignored

    auto& practice = one<quorvane::EnhancedPracticeInfoCard>("enhancedPracticeInfoCard");
    EXPECT_EQ(practice.rows().rating, "4.7 ★ (128 reviews)");
    auto& website = one<Gtk::Button>("practiceInfoWebsite");
    EXPECT_EQ(quorvane::uitest::accessibleOf(website).name, "Website: reyesfamilydental.example");
    EXPECT_EQ(quorvane::uitest::accessibleOf(website).role, ATK_ROLE_LINK);
    website.clicked();
    loop.runUntilIdle();
    // The system said it cannot open it: nothing is launched.
    EXPECT_EQ(launched.size(), 1u);
    EXPECT_EQ(findAll(window.get(), "practiceInfoOpenBadge").size(), 1u);
    EXPECT_EQ(findAll(window.get(), "credentialPills.licensedDentist").size(), 2u);
    EXPECT_EQ(findAll(window.get(), "credentialPills.quorvaneTeam").size(), 1u);
    EXPECT_EQ(findAll(window.get(), "positionPill").size(), 3u);
    EXPECT_EQ(findAll(window.get(), "positionPill.leadershipIcon").size(), 2u);
    EXPECT_EQ(findAll(window.get(), "membershipPositionHeading.detail").size(), 1u);
    shot("npi_dev_page_lower");
}

}  // namespace
