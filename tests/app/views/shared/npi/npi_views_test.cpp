// The NPI card and badge on the loop's virtual clock against a loopback
// registry whose answers the test holds and releases: validation 800 ms
// after the tenth digit, no second validation of the same number, the
// refresh button, a result after the view closed, an answer for an earlier
// number arriving late, and the NPPES link's failure notice.
#include <gtest/gtest.h>
#include <gtkmm/window.h>

#include <memory>
#include <vector>

#include "app/api/vexo_instance.h"
#include "app/config/root/root_providers.h"
#include "app/services/npi/npi_validation_service.h"
#include "app/views/shared/npi/npi_links.h"
#include "app/views/shared/npi/npi_verification_card.h"
#include "platform/async/test_event_loop.h"
#include "platform/state/providers.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/services/npi/npi_test_support.h"
#include "tests/app/views/shared/npi/npi_gated_registry.h"
#include "tests/app/views/view_test_support.h"
#include "tests/app/widgets/gtk_test_support.h"

namespace {

using quorvane::NPIStatusBadge;
using quorvane::NPIValidationResult;
using quorvane::NPIValidationService;
using quorvane::NPIVerificationCard;

constexpr const char* kAna = "1234567893";
constexpr const char* kBo = "1987654328";

class NpiViewsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { quorvane::uitest::ensureGtk(); }
    void SetUp() override {
        NPIValidationService::clearSharedCache();
        registry.know(kAna, "ANA", "RUIZ");
        registry.know(kBo, "BO", "LIND");
        quorvane::ApiConfig config;
        config.apiBaseUrl = registry.baseUrl();
        platform::ProviderContainer::Options o;
        o.overrides.push_back(quorvane::apiConfigProvider.overrideWithValue(config));
        o.overrides.push_back(quorvane::sharedPreferencesProvider.overrideWithValue(prefs));
        o.overrides.push_back(quorvane::externalUrlLauncherProvider.overrideWithValue(quorvane::ExternalUrlLauncher{
            [this](const std::string& url) {
                asked.push_back(url);
                return platform::makeReadyFuture(launcherAnswers);
            },
            [this](const std::string& url) {
                launched.push_back(url);
                return platform::makeReadyFuture(launcherAnswers);
            }}));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
        field = Gtk::EntryBuffer::create();
    }
    void TearDown() override {
        window.reset();
        container.reset();
        loop.runUntilIdle();
        NPIValidationService::clearSharedCache();
    }
    template <class View>
    View& present(View* view) {
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(420, 360);
        host = Gtk::make_managed<platform::SnackbarHost>();
        host->add(*Gtk::manage(view));
        window->add(*host);
        platform::ProviderScope::attach(*window, *container);
        window->show_all();
        quorvane::viewtest::settle(loop);
        return *view;
    }
    NPIStatusBadge& presentBadge() {
        return present(new NPIStatusBadge(field, [this](const std::optional<NPIValidationResult>& r) {
            handed.push_back(r);
        }));
    }
    // Waits, on the loop, for the registry to be asked `n` times.
    void untilAsked(const std::string& npi, int n) {
        ASSERT_TRUE(loop.runUntil([&] { return registry.asked(npi) >= n; })) << npi;
    }
    void untilAnswered(int n) {
        ASSERT_TRUE(loop.runUntil([&] { return registry.answered() >= n; }));
        loop.runUntilIdle();
    }

    platform::TestEventLoop loop;
    npi_views_test::GatedRegistry registry;
    std::shared_ptr<npi_test::NpiPreferences> prefs = std::make_shared<npi_test::NpiPreferences>();
    std::unique_ptr<platform::ProviderContainer> container;
    std::unique_ptr<Gtk::Window> window;
    platform::SnackbarHost* host = nullptr;
    Glib::RefPtr<Gtk::EntryBuffer> field;
    std::vector<std::optional<NPIValidationResult>> handed;
    std::vector<std::string> asked;
    std::vector<std::string> launched;
    bool launcherAnswers = true;
};

TEST_F(NpiViewsTest, TheTenthDigitValidatesEightHundredMillisecondsLater) {
    auto& card = present(new NPIVerificationCard(field));
    EXPECT_EQ(card.title().get_text(), "NPI Registry");
    EXPECT_FALSE(card.warningStrip().get_visible());
    field->set_text("123456789");
    loop.advance(std::chrono::seconds(2));
    EXPECT_EQ(registry.asked(), 0);
    // Nine digits: the warning strip says it waits.
    EXPECT_TRUE(card.warningStrip().get_visible());
    EXPECT_EQ(card.warningText().get_text(), "NPI verification pending...");

    field->set_text(kAna);
    loop.advance(std::chrono::milliseconds(799));
    EXPECT_EQ(registry.asked(), 0);
    EXPECT_TRUE(card.validationPending());
    loop.advance(std::chrono::milliseconds(1));
    untilAnswered(1);
    ASSERT_TRUE(card.verified());
    EXPECT_EQ(card.title().get_text(), "NPI Registry - Verified Provider");
    EXPECT_EQ(card.subtitle().get_text(),
              "Current as of today at " + quorvane::npiValidatedClock(loop.wallNow()));
    EXPECT_TRUE(card.sourceChip().get_visible());
    EXPECT_TRUE(card.nppesButton().get_visible());
    EXPECT_FALSE(card.warningStrip().get_visible());
    EXPECT_FALSE(card.loadingRing().get_visible());
}

TEST_F(NpiViewsTest, TheSameNumberIsNotValidatedTwiceAndRefreshValidatesAgain) {
    auto& badge = presentBadge();
    field->set_text(kAna);
    loop.advance(std::chrono::milliseconds(800));
    untilAnswered(1);
    ASSERT_EQ(handed.size(), 1u);
    // Deleting a digit keeps the verified display; typing it back starts nothing.
    field->set_text("123456789");
    EXPECT_TRUE(badge.verified());
    EXPECT_FALSE(badge.warningStrip().get_visible());
    field->set_text(kAna);
    EXPECT_FALSE(badge.validationPending());
    loop.advance(std::chrono::seconds(2));
    EXPECT_EQ(handed.size(), 1u);

    // Refresh validates again: the loading ring, then the result once more.
    badge.refresh();
    EXPECT_TRUE(badge.result()->isLoading);
    EXPECT_TRUE(badge.loadingRing().get_visible());
    loop.runUntilIdle();
    EXPECT_TRUE(badge.verified());
    EXPECT_EQ(handed.size(), 2u);

    // Emptying the field hands nothing to the form.
    field->set_text("");
    EXPECT_FALSE(badge.result());
    ASSERT_EQ(handed.size(), 3u);
    EXPECT_FALSE(handed.back());
}

TEST_F(NpiViewsTest, AnUnknownNumberShowsTheRegistrysMessage) {
    auto& badge = presentBadge();
    field->set_text("1555666779");
    loop.advance(std::chrono::milliseconds(800));
    untilAnswered(1);
    EXPECT_FALSE(badge.verified());
    EXPECT_TRUE(badge.warningStrip().get_visible());
    EXPECT_EQ(badge.warningText().get_text(), "NPI not found in registry");
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0]->errorMessage, "NPI not found in registry");
    const auto strip = quorvane::uitest::accessibleOf(badge.warningStrip());
    EXPECT_TRUE(strip.liveRegion);
    EXPECT_EQ(strip.name, "NPI not found in registry");
}

TEST_F(NpiViewsTest, AResultAfterTheViewClosedIsDropped) {
    registry.gate(kAna);
    auto* badge = &presentBadge();
    field->set_text(kAna);
    loop.advanceOpen(std::chrono::milliseconds(800));
    untilAsked(kAna, 1);
    EXPECT_TRUE(badge->result()->isLoading);
    window.reset();  // closes the badge
    registry.open(kAna);
    untilAnswered(1);
    EXPECT_TRUE(handed.empty());
}

TEST_F(NpiViewsTest, ALateAnswerForAnEarlierNumberIsDropped) {
    registry.gate(kAna);
    registry.gate(kBo);
    auto& badge = presentBadge();
    field->set_text(kAna);
    loop.advanceOpen(std::chrono::milliseconds(800));
    untilAsked(kAna, 1);
    field->set_text(kBo);
    loop.advanceOpen(std::chrono::milliseconds(800));
    untilAsked(kBo, 1);
    // Both are in flight at once.
    EXPECT_EQ(registry.answered(), 0);

    registry.open(kBo);
    untilAnswered(1);
    ASSERT_TRUE(badge.verified());
    EXPECT_EQ(badge.result()->providerInfo->npi, kBo);
    registry.open(kAna);
    untilAnswered(2);
    // Ana's answer came last but is for the number typed before.
    ASSERT_TRUE(badge.verified());
    EXPECT_EQ(badge.result()->providerInfo->npi, kBo);
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(handed[0]->providerInfo->displayName(), "Bo Lind");
}

TEST_F(NpiViewsTest, AnAnswerForANumberNoLongerTypedWaitsForTheNewOne) {
    registry.gate(kAna);
    auto& badge = presentBadge();
    field->set_text(kAna);
    loop.advanceOpen(std::chrono::milliseconds(800));
    untilAsked(kAna, 1);
    // Bo is typed; Ana's answer arrives while Bo's timer runs.
    field->set_text(kBo);
    registry.open(kAna);
    untilAnswered(1);
    EXPECT_TRUE(handed.empty());
    loop.advance(std::chrono::milliseconds(800));
    untilAnswered(2);
    ASSERT_EQ(handed.size(), 1u);
    EXPECT_EQ(badge.result()->providerInfo->npi, kBo);
}

TEST_F(NpiViewsTest, TheNppesLinkOpensTheSiteOrSaysItCouldNot) {
    auto& card = present(new NPIVerificationCard(field));
    field->set_text(kAna);
    loop.advance(std::chrono::milliseconds(800));
    untilAnswered(1);
    ASSERT_TRUE(card.nppesButton().get_visible());
    const auto button = quorvane::uitest::accessibleOf(card.nppesButton());
    EXPECT_EQ(button.role, ATK_ROLE_PUSH_BUTTON);
    EXPECT_EQ(button.name, "Update your information at NPPES");
    card.nppesButton().clicked();
    loop.runUntilIdle();
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0], quorvane::npiLinkConfig().nppesUrl);
    EXPECT_EQ(host->currentMessage(), "");

    launcherAnswers = false;
    card.nppesButton().clicked();
    quorvane::viewtest::settle(loop);
    EXPECT_EQ(host->currentMessage(), "Could not open NPPES website");
    loop.advance(std::chrono::milliseconds(2500));
    quorvane::viewtest::settle(loop);
    EXPECT_EQ(host->currentMessage(), "");
}

}  // namespace
