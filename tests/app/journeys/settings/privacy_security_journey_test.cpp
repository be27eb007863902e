// The demo member's privacy and security page through the application wired
// as main wires it, in a real window against the local backend: Settings
// shows "Privacy & security", the row opens "/settings/privacy" with its
// choices loaded, and "Include my phone" saves; the sessions and blocked
// members pages open under their paths; signing out everywhere and
// deleting the account end on the login page.
#include "tests/app/config/quorvane_app/app_journey.h"

#include <gtkmm/switch.h>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include "app/config/router/app_router.h"
#include "app/core/buses/app_buses.h"
#include "app/providers/user/current_user_controller.h"
#include "app/views/profile/widgets/delete_account_confirm_dialog.h"
#include "app/views/settings/privacy/privacy_security_page.h"
#include "app/widgets/quorvane/m_rows.h"
#include "platform/router/router.h"
#include "tests/app/views/settings/privacy/privacy_window_reads.h"
#include "tests/app/widgets/gtk_test_support.h"

using namespace quorvane;
using namespace quorvane::authviewtest;

namespace {

class PrivacySecurityJourneyTest : public AppJourneyTest {
protected:
    void SetUp() override {
        AuthViewTest::SetUp();
        wireAsTheStartUp(true);
        openTheApp(1440, 900, {appBusesProvider.overrideWithValue(std::make_shared<AppBuses>())});
    }
    platform::Router& signedIn() { return *AppRouter::authenticatedRouterConfig(*container); }
    Gtk::Widget* keyed(const std::string& key) { return privacy_reads::mappedNamed(window.get(), key); }
    MGroupedRow* rowOf(Gtk::Widget* w) { return privacy_reads::groupedRowOf(w); }
};

TEST_F(PrivacySecurityJourneyTest, SettingsOpensThePageAndASwitchSaves) {
    ASSERT_NO_FATAL_FAILURE(signInFromTheLoginPage());
    signedIn().go("/settings");
    ASSERT_TRUE(waitAnsweringInRealTime([&] { return dynamic_cast<MGroupedRow*>(keyed("settings.privacySecurity")); }));
    dynamic_cast<MGroupedRow*>(keyed("settings.privacySecurity"))->activate();

    auto ready = [&] {
        auto* phone = dynamic_cast<Gtk::Switch*>(keyed("privacy-share-phone"));
        auto* who = rowOf(keyed("privacy-who-can-message"));
        return keyed("privacy.page") && phone && phone->get_active() && who && who->is_sensitive() &&
               keyed("settings.connectedApps");
    };
    const bool shown = waitAnsweringInRealTime(ready);
    if (!shown) saveScreenshot("privacy-journey-page");
    ASSERT_TRUE(shown) << signedIn().location() << (keyed("placeholder-title") ? " placeholder" : "");
    EXPECT_EQ(signedIn().location(), "/settings/privacy");
    EXPECT_NE(dynamic_cast<PrivacySecurityPage*>(keyed("privacy.page")), nullptr);
    auto frames = [&] {
        int n = 0;
        waitAnsweringInRealTime([&] { return ++n > 30; });
    };
    frames();
    saveScreenshot("privacy-security-1440");
    window->resize(900, 900);
    frames();
    saveScreenshot("privacy-security-900");

    rowOf(keyed("privacy-share-phone"))->activate();
    ASSERT_TRUE(waitAnsweringInRealTime([&] {
        auto* phone = dynamic_cast<Gtk::Switch*>(keyed("privacy-share-phone"));
        return phone && !phone->get_active() && rowOf(phone)->is_sensitive();
    }));
    // Read back from the server when the page opens again.
    signedIn().go("/settings");
    ASSERT_TRUE(waitAnsweringInRealTime([&] { return keyed("settings.privacySecurity") && !keyed("privacy.page"); }));
    signedIn().push("/settings/privacy").ignore();
    ASSERT_TRUE(waitAnsweringInRealTime([&] {
        auto* phone = dynamic_cast<Gtk::Switch*>(keyed("privacy-share-phone"));
        return phone && !phone->get_active() && rowOf(phone)->is_sensitive();
    }));
}

TEST_F(PrivacySecurityJourneyTest, TheSessionsAndBlockedPagesAreServedUnderTheirPaths) {
    ASSERT_NO_FATAL_FAILURE(signInFromTheLoginPage());
    signedIn().go("/settings/privacy/sessions");
    const bool listed = waitAnsweringInRealTime([&] { return keyed("privacy.sessions") && keyed("sessions-sign-out-others"); });
    if (!listed) saveScreenshot("privacy-journey-sessions");
    ASSERT_TRUE(listed) << signedIn().location();
    auto frames = [&] {
        int n = 0;
        waitAnsweringInRealTime([&] { return ++n > 30; });
    };
    frames();
    saveScreenshot("privacy-sessions-1440");
    window->resize(900, 900);
    frames();
    saveScreenshot("privacy-sessions-900");
    signedIn().go("/settings/privacy/blocked");
    ASSERT_TRUE(waitAnsweringInRealTime([&] { return keyed("privacy.blocked") && keyed("blocked-members-empty"); }))
        << signedIn().location();
}

TEST_F(PrivacySecurityJourneyTest, SigningOutEverywhereEndsOnTheSignInPage) {
    ASSERT_NO_FATAL_FAILURE(signInFromTheLoginPage());
    signedIn().go("/settings/privacy");
    ASSERT_TRUE(waitAnsweringInRealTime([&] { return rowOf(keyed("privacy-sign-out-everywhere")) != nullptr; }));
    rowOf(keyed("privacy-sign-out-everywhere"))->activate();
    Gtk::Button* confirm = nullptr;
    auto find = [&] {
        confirm = nullptr;
        std::function<void(Gtk::Widget*)> walk = [&](Gtk::Widget* x) {
            if (auto* b = dynamic_cast<Gtk::Button*>(x); b && x->get_mapped() && b->get_label() == "Sign out everywhere")
                confirm = b;
            if (auto* c = dynamic_cast<Gtk::Container*>(x))
                for (Gtk::Widget* child : c->get_children()) walk(child);
        };
        walk(window.get());
        return confirm != nullptr;
    };
    ASSERT_TRUE(waitAnsweringInRealTime(find));
    confirm->clicked();
    const bool out = waitAnsweringInRealTime([&] { return onScreen("login-page") != nullptr; });
    if (!out) saveScreenshot("privacy-journey-sign-out-everywhere");
    EXPECT_TRUE(out);
}

TEST_F(PrivacySecurityJourneyTest, DeletingTheAccountEndsOnTheSignInPageForGood) {
    ASSERT_NO_FATAL_FAILURE(signInFromTheLoginPage());
    signedIn().go("/settings/privacy");
    ASSERT_TRUE(waitAnsweringInRealTime([&] {
        return rowOf(keyed("privacy.deleteAccount")) != nullptr && keyed("privacy-download-my-data") != nullptr;
    }));
    // The member's own data, at the foot of the page.
    rowOf(keyed("privacy.deleteAccount"))->grab_focus();
    int n = 0;
    waitAnsweringInRealTime([&] { return ++n > 30; });
    saveScreenshot("privacy-security-data-1440");
    rowOf(keyed("privacy.deleteAccount"))->activate();
    DeleteAccountConfirmDialog* dialog = nullptr;
    ASSERT_TRUE(waitAnsweringInRealTime([&] {
        dialog = dynamic_cast<DeleteAccountConfirmDialog*>(keyed("delete_account_dialog"));
        return dialog != nullptr;
    }));
    dialog->confirmField()->set_text("DELETE");
    dialog->confirmButton()->clicked();
    const bool out = waitAnsweringInRealTime([&] { return onScreen("login-page") != nullptr; });
    if (!out) saveScreenshot("privacy-journey-delete-account");
    ASSERT_TRUE(out);
    httplib::Client client("127.0.0.1", server->port());
    auto again = client.Post("/sso/public/auth/v2",
                             nlohmann::ordered_json{{"email", kDemoEmail}, {"password", kDemoPassword}}.dump(),
                             "application/json");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 401) << "the account is gone";
}

}  // namespace
