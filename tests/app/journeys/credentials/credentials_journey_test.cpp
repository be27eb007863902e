// The credential vault's Credentials tab and overview cards as members meet
// them, the application built and wired as main() does, against the local
// backend program: the demo member sees the practice hand-off card for her
// own practice and dismisses it, adds a licence from the Credentials tab,
// opens it with its number masked until she asks and deletes it; Grace Liu, a practice's
// admin, signs in next in the same process, still sees the card and sees
// nothing of the demo member's.
#include "tests/app/config/quorvane_app/program_journey.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include "app/config/root/root_providers.h"
#include "app/config/router/app_router.h"
#include "app/services/auth/session/session_end.h"
#include "app/views/settings/credentials/credential_detail_page.h"
#include "app/views/settings/credentials/credential_form_page.h"
#include "app/views/settings/credentials/credentials_vault_page.h"
#include "app/views/settings/credentials/widgets/credentials_tab.h"
#include "app/views/settings/credentials/widgets/practice_handoff_card.h"
#include "devserver/server/demo_seed.h"
#include "platform/prefs/preferences.h"
#include "tests/app/views/settings/credentials/vault_window_reads.h"
#include "tests/app/widgets/gtk_test_support.h"

using namespace quorvane;
using namespace quorvane::authviewtest;

namespace {

class CredentialsJourneyTest : public ProgramJourneyTest {
protected:
    void signInAs(const char* email) {
        ASSERT_NO_FATAL_FAILURE(
            signInFromTheLoginPage(email, "quorvane-demo", [&](const auto& done) { return waitFor(done); }));
    }
    platform::Router& router() { return *AppRouter::authenticatedRouterConfig(*container); }
    template <class W>
    W* shown(const char* name) {
        return viewtest::mappedOf<W>(window.get(), name);
    }
    bool showsText(const std::string& text) { return vaulttest::showsText(window.get(), text); }
    void shot(const std::string& name) {
        int rounds = 0;
        waitFor([&] { return ++rounds > 25; });
        viewtest::screenshotIfAsked(*window, name);
    }
    void shotsAtTwoWidths(const std::string& name) {
        shot(name + "_1440");
        window->resize(900, 900);
        shot(name + "_900");
        window->resize(1440, 900);
        shot(name + "_back");
    }
    CredentialsVaultPage* openVault() {
        router().go("/settings/credentials");
        CredentialsVaultPage* page = nullptr;
        waitFor([&] { return (page = shown<CredentialsVaultPage>("credentialVault.page")) && page->shownState() == "tabs"; });
        return page;
    }
    // The shown button labelled `text` (a dialog's own buttons).
    Gtk::Button* dialogButton(const std::string& text) {
        return vaulttest::shownButtonLabelled(window.get(), text);
    }
    // Scrolls the page holding `name` to its end, where the widget shows whole.
    void scrollToTheEnd(const char* name) {
        Gtk::Widget* card = shown<Gtk::Widget>(name);
        ASSERT_NE(card, nullptr) << name;
        Gtk::ScrolledWindow* scroller = nullptr;
        for (Gtk::Widget* w = card->get_parent(); w && !scroller; w = w->get_parent())
            scroller = dynamic_cast<Gtk::ScrolledWindow*>(w);
        ASSERT_NE(scroller, nullptr) << name;
        auto adjustment = scroller->get_vadjustment();
        int rounds = 0;
        waitFor([&] { return ++rounds > 10; });
        adjustment->set_value(adjustment->get_upper() - adjustment->get_page_size());
        rounds = 0;
        waitFor([&] { return ++rounds > 10; });
        EXPECT_GT(adjustment->get_value(), 0) << "the overview is taller than the window";
        int x = 0, top = 0, bottom = 0;
        ASSERT_TRUE(card->translate_coordinates(*scroller, 0, 0, x, top));
        ASSERT_TRUE(card->translate_coordinates(*scroller, 0, card->get_allocated_height(), x, bottom));
        EXPECT_GE(top, 0) << name;
        EXPECT_LE(bottom, scroller->get_allocated_height()) << name;
    }
    CredentialsTab* credentialsTab() {
        CredentialsTab* tab = shown<CredentialsTab>("credentialVault.credentialsTab");
        return tab && tab->shownState() == "data" && tab->list() ? tab : nullptr;
    }
};

TEST_F(CredentialsJourneyTest, DanaAddsALicenceAndDismissesTheHandoffGraceStillSeesItAndNothingOfHers) {
    wireAsTheStartUp();
    openTheApp(1440, 900);
    ASSERT_NO_FATAL_FAILURE(signInAs(kDemoEmail));
    CredentialsVaultPage* page = openVault();
    ASSERT_NE(page, nullptr);
    // She owns Reyes Dental: the hand-off card is hers to see.
    ASSERT_TRUE(waitFor([&] {
        auto* card = shown<PracticeHandoffCard>("credentialVault.practiceHandoff");
        return card && card->showsCard() && showsText("About you") && showsText("Reyes Dental");
    }));
    EXPECT_TRUE(showsText("Bright Smiles Aurora")) << "her consent for a practice she is not in";
    shotsAtTwoWidths("vault_overview");
    // Scrolled down to the lower cards, the sharing card whole in view.
    for (int width : {1440, 900}) {
        window->resize(width, 900);
        ASSERT_NO_FATAL_FAILURE(scrollToTheEnd("credentialVault.sharing"));
        shot("vault_overview_lower_" + std::to_string(width));
        // At the end the last card's switches are clear of the floating launcher.
        Gtk::Widget* sharing = shown<Gtk::Widget>("credentialVault.sharing");
        Gtk::Widget* launcher = shown<Gtk::Widget>("floating_launcher_pill");
        ASSERT_NE(launcher, nullptr);
        int x = 0, cardBottom = 0, launcherTop = 0;
        ASSERT_TRUE(sharing->translate_coordinates(*window, 0, sharing->get_allocated_height(), x, cardBottom));
        ASSERT_TRUE(launcher->translate_coordinates(*window, 0, 0, x, launcherTop));
        EXPECT_LE(cardBottom, launcherTop) << "at " << width << " px";
    }
    window->resize(1440, 900);
    shown<Gtk::Button>("credentialVault.practiceHandoffDismiss")->clicked();
    ASSERT_TRUE(waitFor([&] { return shown<PracticeHandoffCard>("credentialVault.practiceHandoff") == nullptr; }));
    const auto prefs = platform::read(*container, sharedPreferencesProvider);
    EXPECT_EQ(prefs->getBool(practiceHandoffKey(devserver::demoMemberId("dana-reyes"))), true);

    page->selectTab(1);
    CredentialsTab* tab = nullptr;
    ASSERT_TRUE(waitFor([&] { return (tab = credentialsTab()) != nullptr; }));
    const std::size_t before = tab->list()->listedIds().size();
    EXPECT_TRUE(showsText("Infection control"));
    shotsAtTwoWidths("vault_credentials_tab");
    // Read over the bus: every control named by what it does.
    auto nodes = overTheBus();
    EXPECT_TRUE(named(nodes, "Add credential", "push button")) << listOf(nodes);
    EXPECT_TRUE(named(nodes, "Add HIPAA", "push button")) << listOf(nodes);
    EXPECT_TRUE(named(nodes, "Add OSHA bloodborne pathogens", "push button")) << listOf(nodes);
    shown<Gtk::Button>("credentialVault.addCredential")->clicked();
    CredentialFormPage* form = nullptr;
    ASSERT_TRUE(waitFor([&] { return (form = shown<CredentialFormPage>("credentialVault.credentialForm")) &&
                                     form->shownState() == "form"; }));
    form->chooseKind(std::string("state_license"));
    ASSERT_TRUE(waitFor([&] { return form->values().kind == std::optional<std::string>("state_license"); }));
    form->nameEntry().set_text("South Carolina dental license");
    form->numberEntry().set_text("SC-0077");
    shotsAtTwoWidths("credential_form");
    form->saveButton()->clicked();
    ASSERT_TRUE(waitFor([&] {
        tab = credentialsTab();
        return tab && tab->list()->listedIds().size() == before + 1 && showsText("South Carolina dental license");
    }));
    const std::string added = tab->list()->listedIds().back();
    shown<Gtk::Button>(("credentialVault.credentialOpen." + added).c_str())->clicked();
    CredentialDetailPage* detail = nullptr;
    ASSERT_TRUE(waitFor([&] { return (detail = shown<CredentialDetailPage>("credentialVault.credentialDetail")) &&
                                     detail->shownState() == "data" && detail->numberToggle(); }));
    auto number = [&] { return shown<Gtk::Label>("credentialVault.numberValue")->get_text(); };
    EXPECT_NE(number(), "SC-0077");
    EXPECT_FALSE(showsText("SC-0077"));
    detail->numberToggle()->clicked();
    ASSERT_TRUE(waitFor([&] { return number() == "SC-0077"; }));
    shotsAtTwoWidths("credential_detail");
    // Deleting it leaves the page, and the tab no longer lists it.
    detail->deleteButton()->clicked();
    Gtk::Button* confirm = nullptr;
    ASSERT_TRUE(waitFor([&] { return (confirm = dialogButton("Delete")) != nullptr; }));
    EXPECT_TRUE(showsText("This removes State dental license from your vault."));
    confirm->clicked();
    ASSERT_TRUE(waitFor([&] {
        tab = credentialsTab();
        return shown<CredentialDetailPage>("credentialVault.credentialDetail") == nullptr && tab &&
               tab->list()->listedIds().size() == before;
    }));
    EXPECT_FALSE(showsText("South Carolina dental license"));

    // Grace Liu, Harbor Family Dental's admin, next in the same process.
    auto out = runLogoutFromTap(*container);
    ASSERT_TRUE(waitFor([&] { return out.isReady(); }));
    ASSERT_NO_FATAL_FAILURE(signInAs("grace.liu@quorvane.test"));
    page = openVault();
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(waitFor([&] {
        auto* card = shown<PracticeHandoffCard>("credentialVault.practiceHandoff");
        return card && card->showsCard() && showsText("Harbor Family Dental");
    })) << "the demo member's dismissal is hers alone";
    EXPECT_FALSE(showsText("Bright Smiles Aurora"));
    EXPECT_FALSE(showsText("Reyes Dental"));
    page->selectTab(1);
    ASSERT_TRUE(waitFor([&] { return (tab = credentialsTab()) != nullptr; }));
    EXPECT_TRUE(tab->list()->listedIds().empty());
    EXPECT_TRUE(showsText("No credentials yet"));
    EXPECT_FALSE(showsText("South Carolina dental license"));
    EXPECT_FALSE(showsText("North Carolina dental license"));
}

}  // namespace
