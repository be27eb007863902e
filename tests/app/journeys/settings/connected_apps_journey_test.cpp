// The demo member's connected apps through the application wired as main
// wires it, in a real window against the local backend: the privacy page
// shows the "Connected apps" row with the assistant subtitle (Settings no
// longer does), the row opens
// "/settings/connected-apps" with the connector card and the seeded app,
// and Disconnect, once confirmed, leaves the empty state. A consent
// challenge taken to "/connect-app" opens the consent page, once.
#include "tests/app/journeys/settings/settings_journey.h"

#include "app/services/auth/oauth/oauth_connect.h"
#include "app/views/settings/connected_apps/connected_apps_page.h"
#include "app/views/settings/oauth_consent/oauth_consent_page.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/quorvane/m_rows.h"
#include "devserver/server/demo_seed.h"
#include "tests/app/widgets/gtk_test_support.h"

using namespace quorvane;
using namespace quorvane::authviewtest;

namespace {

class ConnectedAppsJourneyTest : public SettingsJourneyTest {
protected:
    // The confirmation dialog's own button with that label.
    Gtk::Button* dialogButton(const std::string& label) {
        Gtk::Button* found = nullptr;
        std::function<void(Gtk::Widget*)> walk = [&](Gtk::Widget* x) {
            if (auto* b = dynamic_cast<Gtk::Button*>(x); b && !dynamic_cast<MButton*>(x) && x->get_mapped() &&
                                                          b->get_label() == label)
                found = b;
            if (auto* c = dynamic_cast<Gtk::Container*>(x))
                for (Gtk::Widget* child : c->get_children()) walk(child);
        };
        walk(window.get());
        return found;
    }
};

TEST_F(ConnectedAppsJourneyTest, TheRowOpensThePageAndDisconnectRemovesTheApp) {
    ASSERT_NO_FATAL_FAILURE(signInFromTheLoginPage());
    signedIn().go("/settings");
    ASSERT_TRUE(waitAnsweringInRealTime([&] { return keyed("settings-section-preferences") != nullptr; }));
    EXPECT_EQ(keyed("settings.connectedApps.slot"), nullptr) << "the privacy page holds the row";
    signedIn().go("/settings/privacy");
    ConnectedAppsSettingsTile* tile = nullptr;
    ASSERT_TRUE(waitAnsweringInRealTime([&] {
        tile = dynamic_cast<ConnectedAppsSettingsTile*>(keyed("settings.connectedApps.slot"));
        return tile && tile->shown() && keyed("settings.connectedApps");
    }));
    EXPECT_EQ(tile->subtitle(), "Connect Claude, ChatGPT and other AI assistants");
    dynamic_cast<MGroupedRow*>(keyed("settings.connectedApps"))->activate();

    const std::string chairside = devserver::demoId("oauth-client", "chairside-notes");
    ConnectedAppsPage* page = nullptr;
    const bool listed = waitAnsweringInRealTime([&] {
        page = dynamic_cast<ConnectedAppsPage*>(keyed("connectedApps.page"));
        return page && page->list() && page->list()->disconnectButton(chairside) && keyed("connectedApps.connectAi");
    });
    if (!listed) saveScreenshot("connected-apps-journey-page");
    ASSERT_TRUE(listed) << signedIn().location() << (keyed("placeholder-title") ? " placeholder" : "");
    EXPECT_EQ(signedIn().location(), "/settings/connected-apps");
    // A few frames drawn before each picture.
    auto frames = [&] {
        int n = 0;
        waitAnsweringInRealTime([&] { return ++n > 30; });
    };
    frames();
    saveScreenshot("connected-apps-1440");
    window->resize(900, 900);
    frames();
    saveScreenshot("connected-apps-900");

    page->list()->disconnectButton(chairside)->clicked();
    ASSERT_TRUE(waitAnsweringInRealTime([&] { return dialogButton("Disconnect") != nullptr; }));
    dialogButton("Disconnect")->clicked();
    ASSERT_TRUE(waitAnsweringInRealTime([&] { return keyed("connectedApps.empty") != nullptr; }));
    EXPECT_NE(keyed("connectedApps.connectAi"), nullptr) << "the card stays above the empty state";
}

TEST_F(ConnectedAppsJourneyTest, TheConsentPageTakesThePendingChallengeOnce) {
    ASSERT_NO_FATAL_FAILURE(signInFromTheLoginPage());
    OAuthConsentChallenge challenge;
    challenge.clientId = "case-helper";
    challenge.clientName = "Case Helper";
    challenge.scopes = {{"profile:read", "Read your profile"}};
    challenge.redirectHost = "127.0.0.1:47012";
    challenge.consentToken = "t1";
    challenge.consentEndpoint = OAuthConsentChallenge::kDefaultEndpoint;
    PendingOAuthConsent::set(challenge);
    signedIn().go("/connect-app");
    OAuthConsentPage* page = nullptr;
    ASSERT_TRUE(waitAnsweringInRealTime([&] {
        page = dynamic_cast<OAuthConsentPage*>(keyed("oauthConsent.page"));
        return page && keyed("oauthConsent.sheet");
    })) << signedIn().location() << (keyed("placeholder-title") ? " placeholder" : "");
    EXPECT_EQ(page->view(), "sheet");
    EXPECT_FALSE(PendingOAuthConsent::current());
    EXPECT_NE(keyed("oauthConsent.allow"), nullptr);
    EXPECT_NE(keyed("oauthConsent.deny"), nullptr);
    int n = 0;
    waitAnsweringInRealTime([&] { return ++n > 30; });
    saveScreenshot("oauth-consent-1440");
    window->resize(900, 900);
    n = 0;
    waitAnsweringInRealTime([&] { return ++n > 30; });
    saveScreenshot("oauth-consent-900");

    signedIn().go("/settings");
    signedIn().go("/connect-app");
    ASSERT_TRUE(waitAnsweringInRealTime([&] {
        page = dynamic_cast<OAuthConsentPage*>(keyed("oauthConsent.page"));
        return page && page->view() == "nothing";
    }));
    EXPECT_EQ(keyed("oauthConsent.sheet"), nullptr);
}

}  // namespace
