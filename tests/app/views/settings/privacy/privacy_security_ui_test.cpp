// The privacy and security page in a real window against the local backend,
// as the demo member: the sections, the profile switches saving at once with
// their pending value and rolling back after a refusal, the phone switch
// following contact sharing, the choice rows and their dialog, the connected
// apps section, and the keyboard. Also the switches' stored-value rules.
#include <gtest/gtest.h>
#include <gtkmm/label.h>
#include <gtkmm/radiobutton.h>
#include <gtkmm/switch.h>
#include <gtkmm/window.h>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <thread>

#include "app/db/db_helper.h"
#include "app/services/auth/store/credential_keys.h"
#include "app/views/profile/widgets/delete_account_confirm_dialog.h"
#include "app/views/settings/privacy/privacy_data_rows.h"
#include "app/providers/settings/blocked_members.h"
#include "app/providers/settings/privacy_choices.h"
#include "app/repositories/connected_apps/connected_apps_repository.h"
#include "app/repositories/privacy/privacy_controls_repository.h"
#include "app/views/settings/privacy/privacy_lists_pages.h"
#include "app/views/settings/privacy/privacy_security_page.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/views/cbde/utils/cbde_draft_store.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/quorvane/m_rows.h"
#include "devserver/server/demo_seed.h"
#include "platform/state/providers.h"
#include "platform/time/date_format.h"
#include "platform/ui/overlay_host.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/repositories/signed_in_devserver.h"
#include "tests/app/views/keyboard_walk.h"
#include "tests/app/views/main/account/account_test_support.h"
#include "tests/app/views/settings/demo_member_backend.h"
#include "tests/app/views/settings/privacy/privacy_window_reads.h"
#include "tests/app/views/view_test_support.h"
#include "tests/app/widgets/gtk_test_support.h"

namespace quorvane {
namespace {

namespace vt = viewtest;
using Json = nlohmann::ordered_json;

TEST(PrivacySwitchRules, EachSwitchReadsItsStoredValue) {
    using Flag = std::optional<bool>;
    struct Case {
        Flag contact, phone;
        bool contactShown, phoneShown;
    };
    const std::vector<Case> cases{
        {std::nullopt, std::nullopt, true, true}, {true, std::nullopt, true, true}, {false, std::nullopt, false, false},
        {false, true, false, false},              {true, false, true, false},       {std::nullopt, false, true, false},
        {std::nullopt, true, true, true},
    };
    for (const auto& c : cases) {
        UserModel m;
        m.shareContactWithConnections = c.contact;
        m.sharePhoneWithConnections = c.phone;
        EXPECT_EQ(shareContactSwitch.read(m), c.contactShown);
        EXPECT_EQ(sharePhoneSwitch.read(m), c.phoneShown) << c.contact.value_or(2) << "/" << c.phone.value_or(2);
    }
    UserModel none;
    EXPECT_FALSE(publicPreviewSwitch.read(none));
    EXPECT_FALSE(networkDiscoverableSwitch.read(none));
    EXPECT_TRUE(showScheduleSwitch.read(none));
    none.publicProfileEnabled = true;
    none.showScheduleOnProfile = false;
    EXPECT_TRUE(publicPreviewSwitch.read(none));
    EXPECT_FALSE(showScheduleSwitch.read(none));
    EXPECT_EQ(publicPreviewSwitch.key, "publicProfileEnabled");
    EXPECT_EQ(networkDiscoverableSwitch.key, "networkDiscoverable");
    EXPECT_EQ(shareContactSwitch.key, "shareContactWithConnections");
    EXPECT_EQ(sharePhoneSwitch.key, "sharePhoneWithConnections");
    EXPECT_EQ(showScheduleSwitch.key, "showScheduleOnProfile");
}

class PrivacySecurityUiTest : public ::testing::Test {
protected:
    void SetUp() override { vt::startGtk(); }
    void TearDown() override {
        window.reset();
        vt::settle(loop);
        container.reset();
        loop.runUntilIdle();
        backend.stop();
        if (!databaseDir.empty()) std::filesystem::remove_all(databaseDir);
    }
    // The page that `make` builds, in the window; the privacy page by default.
    void start(std::function<Gtk::Widget*(platform::ProviderContainer&)> make = nullptr) {
        ASSERT_TRUE(backend.start());
        platform::ProviderContainer::Options o;
        o.overrides = backend.overrides();
        char tmpl[] = "/tmp/qv-privacy-XXXXXX";
        databaseDir = mkdtemp(tmpl);
        LocalDatabaseSettings settings;
        settings.directory = databaseDir;
        o.overrides.push_back(localDatabaseProvider.overrideWithValue(std::make_shared<LocalDatabase>(settings)));
        o.overrides.push_back(privacyChoicesProvider.overrideWith(loadPrivacyChoices));
        o.overrides.push_back(blockedMembersProvider.overrideWith(loadBlockedMembers));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(900, 900);
        auto* host = Gtk::make_managed<platform::OverlayHost>();
        snackbars = Gtk::make_managed<platform::SnackbarHost>();
        holder = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        snackbars->add(*holder);
        host->add(*snackbars);
        window->add(*host);
        platform::ProviderScope::attach(*host, *container);
        Gtk::Widget* shown = nullptr;
        if (make) {
            shown = make(*container);
        } else {
            page = Gtk::make_managed<PrivacySecurityPage>(*container);
            shown = page;
        }
        holder->pack_start(*shown, Gtk::PACK_EXPAND_WIDGET);
        window->show_all();
    }
    template <class P>
    bool until(P done) {
        for (int i = 0; i < 50 && !done(); ++i) {
            vt::settle(loop, 1);
            if (done()) break;
            loop.advanceOpen(std::chrono::milliseconds(20));
        }
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!done() && std::chrono::steady_clock::now() < deadline) {
            vt::settle(loop, 1);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return done();
    }
    // The loop and GTK without waiting for an answer held on the wire.
    template <class P>
    bool whileHeld(P done, int rounds = 250) {
        for (int i = 0; i < rounds && !done(); ++i) {
            loop.runUntil(done, std::chrono::milliseconds(20));
            while (!done() && gtk_events_pending()) gtk_main_iteration_do(FALSE);
        }
        return done();
    }
    Gtk::Widget* find(const std::string& name) { return privacy_reads::mappedNamed(window.get(), name); }
    Gtk::Switch* sw(const std::string& id) { return dynamic_cast<Gtk::Switch*>(find(id)); }
    MGroupedRow* rowOf(Gtk::Widget* w) { return privacy_reads::groupedRowOf(w); }
    std::vector<std::string> labelsIn(Gtk::Widget* w) {
        std::vector<std::string> out;
        std::function<void(Gtk::Widget*)> walk = [&](Gtk::Widget* x) {
            if (auto* l = dynamic_cast<Gtk::Label*>(x);
                l && !dynamic_cast<MIcon*>(x) && x->get_mapped() && !l->get_text().empty())
                out.push_back(l->get_text());
            if (auto* c = dynamic_cast<Gtk::Container*>(x))
                for (Gtk::Widget* child : c->get_children()) walk(child);
        };
        if (w) walk(w);
        return out;
    }
    static bool has(const std::vector<std::string>& texts, const std::string& text) {
        return std::find(texts.begin(), texts.end(), text) != texts.end();
    }
    // The member's record as the server keeps it.
    Json record() {
        httplib::Client client("127.0.0.1", backend.server->port());
        auto r = client.Get("/users/profile/" + devserver::demoMemberId("dana-reyes"),
                            httplib::Headers{{"Authorization", "Bearer " + backend.session->bearer.value_or("")}});
        if (!r || r->status != 200) return Json::object();
        return Json::parse(r->body);
    }
    Json privacy() {
        httplib::Client client("127.0.0.1", backend.server->port());
        auto r = client.Get("/users/me/privacy", httplib::Headers{{"Authorization", "Bearer " + backend.session->bearer.value_or("")}});
        if (!r || r->status != 200) return Json::object();
        return Json::parse(r->body).value("data", Json::object());
    }
    Gtk::Button* dialogButton(const std::string& label) { return privacy_reads::dialogButton(window.get(), label); }
    int patches() { return backend.requests("PATCH /users/profile/"); }
    bool loaded() { return sw("privacy-share-phone") && rowOf(find("privacy-who-can-message")) &&
                           rowOf(find("privacy-who-can-message"))->is_sensitive(); }

    platform::TestEventLoop loop;
    testing_settings::DemoMemberBackend backend;
    std::unique_ptr<platform::ProviderContainer> container;
    std::unique_ptr<Gtk::Window> window;
    platform::SnackbarHost* snackbars = nullptr;
    Gtk::Box* holder = nullptr;
    PrivacySecurityPage* page = nullptr;
    std::string databaseDir;
};

TEST_F(PrivacySecurityUiTest, TheSectionsComeInOrderWithTheirTitles) {
    start();
    ASSERT_TRUE(until([&] { return loaded(); }));
    const std::vector<std::pair<std::string, std::string>> sections{
        {"privacy-section-visibility", "Who can see me"},       {"privacy-section-messages", "Messages"},
        {"privacy-section-cases", "My cases"},                  {"privacy-section-blocked", "Blocked members"},
        {"privacy-section-apps", "Connected apps & AI assistants"}, {"privacy-section-security", "Sign-in & security"},
        {"privacy-section-data", "Your data"}};
    int lastY = -1;
    for (const auto& [id, title] : sections) {
        Gtk::Widget* s = find(id);
        ASSERT_NE(s, nullptr) << id;
        EXPECT_TRUE(has(labelsIn(s), title)) << id;
        int x = 0, y = 0;
        s->translate_coordinates(*page, 0, 0, x, y);
        EXPECT_GT(y, lastY) << id;
        lastY = y;
    }
    EXPECT_TRUE(has(labelsIn(find("privacy-section-visibility")), "Your cases follow the audience you pick on each one."));
    const auto cases = labelsIn(find("privacy-section-cases"));
    EXPECT_TRUE(has(cases, "De-identification"));
    EXPECT_TRUE(has(cases, "Every upload"));
    EXPECT_TRUE(has(cases, "Spaces only"));
    EXPECT_FALSE(rowOf(find("privacy-deidentification"))->tappable());
    EXPECT_TRUE(has(labelsIn(find("privacy-who-can-message")), "Everyone"));
    const auto security = labelsIn(find("privacy-section-security"));
    EXPECT_TRUE(has(security, "Change password"));
    EXPECT_TRUE(has(security, "Set a new password for your account"));
    EXPECT_TRUE(has(security, "Active sessions"));
    const auto data = labelsIn(find("privacy-section-data"));
    EXPECT_TRUE(has(data, "Download my data"));
    EXPECT_TRUE(has(data, "A copy of your profile, cases, posts, comments and CE records, by email link"));
    EXPECT_TRUE(has(data, "Delete account"));
    EXPECT_TRUE(has(data, "Permanently remove your account and cases"));
    EXPECT_TRUE(has(data, "Deleting your account cannot be undone."));
    EXPECT_TRUE(rowOf(find("privacy.deleteAccount"))->get_style_context()->has_class("destructive"));
    // Both contact fields are on for the demo member: both switches on.
    EXPECT_TRUE(sw("privacy-share-contact")->get_active());
    EXPECT_TRUE(sw("privacy-share-phone")->get_active());
    EXPECT_TRUE(rowOf(sw("privacy-share-phone"))->is_sensitive());
    EXPECT_TRUE(sw("privacy-public-preview")->get_active());
    EXPECT_TRUE(sw("privacy-appear-in-search")->get_active());
}

TEST_F(PrivacySecurityUiTest, ASwitchSavesAtOnceAndOneTapAtATime) {
    start();
    ASSERT_TRUE(until([&] { return loaded(); }));
    const int before = patches();
    MGroupedRow* row = rowOf(sw("privacy-share-phone"));
    row->activate();
    // The pending value at once, the row disabled until the save ends.
    EXPECT_FALSE(sw("privacy-share-phone") && sw("privacy-share-phone")->get_active());
    vt::settle(loop, 1);
    if (auto* r = rowOf(sw("privacy-share-phone")); r && !r->is_sensitive()) r->activate();
    ASSERT_TRUE(until([&] { return rowOf(sw("privacy-share-phone")) && rowOf(sw("privacy-share-phone"))->is_sensitive(); }));
    EXPECT_EQ(patches(), before + 1);
    EXPECT_FALSE(sw("privacy-share-phone")->get_active());
    EXPECT_EQ(record().value("sharePhoneWithConnections", Json()), Json(false)) << record().dump();
}

TEST_F(PrivacySecurityUiTest, ARefusedSaveRollsTheSwitchBackWithItsSnackbar) {
    start();
    ASSERT_TRUE(until([&] { return loaded(); }));
    backend.server->faults().failNext("PATCH", "/users/profile/:id", 500, 1);
    sw("privacy-show-schedule")->set_active(false);
    ASSERT_TRUE(until([&] { return snackbars->currentMessage() == "Couldn't save that setting. Please try again."; }))
        << snackbars->currentMessage();
    ASSERT_TRUE(until([&] { return rowOf(sw("privacy-show-schedule"))->is_sensitive(); }));
    EXPECT_TRUE(sw("privacy-show-schedule")->get_active());
    EXPECT_FALSE(record().contains("showScheduleOnProfile") && record()["showScheduleOnProfile"] == Json(false));
}

TEST_F(PrivacySecurityUiTest, ThePhoneRowFollowsContactSharingWhileItsSaveRuns) {
    start();
    ASSERT_TRUE(until([&] { return loaded(); }));
    sw("privacy-share-contact")->set_active(false);
    ASSERT_TRUE(until([&] { return has(labelsIn(rowOf(sw("privacy-share-phone"))), "Turn on email and phone for colleagues first."); }));
    EXPECT_FALSE(rowOf(sw("privacy-share-phone"))->is_sensitive());
    ASSERT_TRUE(until([&] { return rowOf(sw("privacy-share-contact"))->is_sensitive(); }));
    EXPECT_FALSE(sw("privacy-share-phone")->get_active());
    EXPECT_FALSE(rowOf(sw("privacy-share-phone"))->is_sensitive());
    EXPECT_EQ(record().value("shareContactWithConnections", Json()), Json(false));

    // Turning it on enables the phone row at once, before the save is back.
    rowOf(sw("privacy-share-contact"))->activate();
    EXPECT_FALSE(rowOf(sw("privacy-share-contact"))->is_sensitive());
    EXPECT_TRUE(rowOf(sw("privacy-share-phone"))->is_sensitive());
    EXPECT_TRUE(has(labelsIn(rowOf(sw("privacy-share-phone"))), "Off: colleagues see your email but not your phone."));
    ASSERT_TRUE(until([&] { return rowOf(sw("privacy-share-contact"))->is_sensitive(); }));
}

TEST_F(PrivacySecurityUiTest, ChoosingPeopleIFollowSendsItsWireWordAndReadsTheChoicesAgain) {
    start();
    ASSERT_TRUE(until([&] { return loaded(); }));
    auto* row = rowOf(find("privacy-who-can-message"));
    row->activate();
    ASSERT_TRUE(until([&] { return find("privacy-choice-WhoCanMessage.following"); }));
    auto* everyone = dynamic_cast<Gtk::RadioButton*>(find("privacy-choice-WhoCanMessage.everyone"));
    ASSERT_NE(everyone, nullptr);
    EXPECT_TRUE(everyone->get_active());
    EXPECT_TRUE(has(labelsIn(window.get()), "Only members you follow can start a chat or add you to one"));
    const int before = patches();
    dynamic_cast<Gtk::RadioButton*>(find("privacy-choice-WhoCanMessage.following"))->set_active(true);
    ASSERT_TRUE(until([&] { return privacy().value("whoCanMessage", "") == "following"; })) << privacy().dump();
    ASSERT_TRUE(until([&] {
        return find("privacy-who-can-message") && has(labelsIn(find("privacy-who-can-message")), "People I follow") &&
               rowOf(find("privacy-who-can-message"))->is_sensitive();
    }));
    EXPECT_EQ(patches(), before + 1);
    EXPECT_FALSE(find("privacy-choice-WhoCanMessage.following"));

    // The chosen option again sends nothing.
    rowOf(find("privacy-who-can-message"))->activate();
    ASSERT_TRUE(until([&] { return find("privacy-choice-WhoCanMessage.following"); }));
    auto* following = dynamic_cast<Gtk::RadioButton*>(find("privacy-choice-WhoCanMessage.following"));
    EXPECT_TRUE(following->get_active());
    following->toggled();
    following->set_active(true);
    vt::settle(loop, 4);
    EXPECT_EQ(patches(), before + 1);
}

TEST_F(PrivacySecurityUiTest, TheCaseAudienceDialogOffersBothAudiences) {
    start();
    ASSERT_TRUE(until([&] { return loaded(); }));
    rowOf(find("privacy-default-case-audience"))->activate();
    ASSERT_TRUE(until([&] { return find("privacy-choice-CaseAudience.feed"); }));
    EXPECT_TRUE(has(labelsIn(window.get()), "New cases start as"));
    EXPECT_TRUE(has(labelsIn(window.get()), "Spaces and the Quorvane feed"));
    dynamic_cast<Gtk::RadioButton*>(find("privacy-choice-CaseAudience.feed"))->set_active(true);
    ASSERT_TRUE(until([&] { return has(labelsIn(find("privacy-default-case-audience")), "Spaces + feed") &&
                                   rowOf(find("privacy-default-case-audience"))->is_sensitive(); }));
    EXPECT_EQ(privacy().value("defaultCaseAudience", ""), "feed");
}

TEST_F(PrivacySecurityUiTest, TheConnectedAppsSectionShowsTheTileOrNoApps) {
    start();
    ASSERT_TRUE(until([&] { return find("settings.connectedApps"); }));
    EXPECT_FALSE(find("privacy-apps-none"));
    // A failed list reads as nothing connected, never as an error.
    backend.server->faults().failNext("GET", "/users/me/connected-apps", 500, 5);
    container->invalidate(connectedAppsProvider.def());
    ASSERT_TRUE(until([&] { return find("privacy-apps-none"); }));
    const auto none = labelsIn(find("privacy-apps-none"));
    EXPECT_TRUE(has(none, "No apps connected"));
    EXPECT_TRUE(has(none, "Apps and AI assistants you allow into your account show up here."));
    EXPECT_FALSE(rowOf(find("privacy-apps-none"))->tappable());
}

TEST_F(PrivacySecurityUiTest, TabReachesEveryControlByWhatItDoes) {
    start();
    ASSERT_TRUE(until([&] { return loaded() && find("settings.connectedApps"); }));
    vt::paintFrames(*window, loop, 2);
    const auto focusable = vt::focusableUnder(*page);
    ASSERT_FALSE(focusable.empty());
    const auto reached = vt::tabWalk(*window, loop, *focusable.front(), 80);
    for (Gtk::Widget* w : focusable) {
        EXPECT_NE(std::find(reached.begin(), reached.end(), w), reached.end()) << std::string(w->get_name());
        auto* acc = w->get_accessible().get();
        const std::string name = acc ? std::string(acc->get_name()) : std::string();
        EXPECT_FALSE(name.empty()) << w->get_name();
    }
    // A switch row is one control: the row takes the focus and names itself by its label.
    for (const char* id : {"privacy-public-preview", "privacy-share-phone", "privacy-appear-in-search"}) {
        EXPECT_FALSE(sw(id)->get_can_focus()) << id;
        auto* row = rowOf(sw(id));
        EXPECT_NE(std::find(reached.begin(), reached.end(), row), reached.end()) << id;
    }
    const std::string phone = rowOf(sw("privacy-share-phone"))->get_accessible()->get_name();
    EXPECT_EQ(phone.rfind("Include my phone", 0), 0u) << phone;
    for (const char* id : {"privacy-who-can-message", "privacy-default-case-audience", "settings.connectedApps",
                           "settings.changePassword", "privacy-active-sessions"}) {
        auto* row = rowOf(find(id));
        ASSERT_NE(row, nullptr) << id;
        EXPECT_NE(std::find(reached.begin(), reached.end(), row), reached.end()) << id;
    }
}

// Signing out everywhere ends this device's session too, which deletes its
// unsent work: the dialog says what, as the plain sign-out does.
TEST_F(PrivacySecurityUiTest, SignOutEverywhereNamesTheUnsentWorkAndACancelSendsNothing) {
    start();
    ASSERT_TRUE(until([&] { return loaded() && find("privacy-sign-out-everywhere"); }));
    auto store = cbdeDraftStoreOf(*container);
    auto writing = store->writeEntry(
        CbdeDraftStore::userScopedKey("self", "sub-1", devserver::demoMemberId("dana-reyes")), Json{{"q", 1}});
    ASSERT_TRUE(testing_repositories::settleOn(loop, writing));
    rowOf(find("privacy-sign-out-everywhere"))->activate();
    ASSERT_TRUE(until([&] { return has(labelsIn(window.get()), "Sign out of all devices?"); }));
    const std::string text =
        "Every phone, tablet and browser signed in to your account is signed out, this one included. Connected apps "
        "are not affected.\n\nThis computer holds 1 assessment draft that have not reached the server. Signing out "
        "deletes them from this computer.";
    EXPECT_TRUE(has(labelsIn(window.get()), text));
    ASSERT_NE(dialogButton("Sign out everywhere"), nullptr);
    dialogButton("Cancel")->clicked();
    vt::settle(loop, 3);
    EXPECT_EQ(backend.requests("POST /sso/me/logout_all"), 0);

    // Refused: the member stays signed in and the row works again.
    backend.server->faults().failNext("POST", "/sso/me/logout_all", 500, 4);
    rowOf(find("privacy-sign-out-everywhere"))->activate();
    ASSERT_TRUE(until([&] { return dialogButton("Sign out everywhere") != nullptr; }));
    dialogButton("Sign out everywhere")->clicked();
    ASSERT_TRUE(until([&] {
        return snackbars->currentMessage() == "Couldn't sign out your other devices. Please try again.";
    })) << snackbars->currentMessage();
    EXPECT_FALSE(page->signingOutEverywhere());
    EXPECT_TRUE(rowOf(find("privacy-sign-out-everywhere"))->tappable());
}

TEST(PrivacyListRules, DeviceClassesAndSessionTimes) {
    const std::vector<std::pair<std::string, std::string>> devices{
        {"ios", "iPhone or iPad"}, {"android", "Android"}, {"web", "Web browser"}, {"desktop", "Desktop app"},
        {"iOS", "Other device"},   {"", "Other device"},   {"tv", "Other device"}};
    for (const auto& [cls, label] : devices) EXPECT_EQ(sessionDeviceLabel(cls), label) << cls;
    const auto now = platform::DateTime::utc(2026, 3, 10, 12).toLocal();
    const auto at = [&](std::chrono::minutes ago) {
        return std::optional<std::chrono::system_clock::time_point>(
            std::chrono::system_clock::time_point(std::chrono::microseconds(now.microsecondsSinceEpoch())) - ago);
    };
    using std::chrono::hours;
    using std::chrono::minutes;
    EXPECT_EQ(sessionTimeText(std::nullopt, now), "unknown");
    EXPECT_EQ(sessionTimeText(at(minutes(30)), now), "in the last hour");
    EXPECT_EQ(sessionTimeText(at(minutes(-90)), now), "in the last hour");
    EXPECT_EQ(sessionTimeText(at(minutes(59)), now), "in the last hour");
    EXPECT_EQ(sessionTimeText(at(hours(1)), now), "today");
    EXPECT_EQ(sessionTimeText(at(hours(20)), now), "today");
    EXPECT_EQ(sessionTimeText(at(hours(26)), now), "yesterday");
    const auto threeDays = platform::DateTime::utc(2026, 3, 7, 12).toLocal();
    EXPECT_EQ(sessionTimeText(at(hours(72)), now), platform::formatDateSkeleton(threeDays, "yMMMd"));
}

TEST_F(PrivacySecurityUiTest, SessionsListTheDevicesAndSignOneOutAfterAsking) {
    ActiveSessionsPage* sessions = nullptr;
    start([&](platform::ProviderContainer& c) { return sessions = Gtk::make_managed<ActiveSessionsPage>(c); });
    ASSERT_TRUE(until([&] { return find("sessions-sign-out-others") && find("session-row-") == nullptr &&
                                   has(labelsIn(window.get()), "Signed in"); }));
    const auto texts = labelsIn(window.get());
    EXPECT_TRUE(has(texts, "iPhone or iPad"));
    EXPECT_TRUE(has(texts, "Web browser"));
    EXPECT_TRUE(has(texts, "Keeps you signed in here"));
    EXPECT_TRUE(has(texts, "Times are approximate. Apps you connected are listed under Connected apps."));
    MButton* signOut = nullptr;
    std::function<void(Gtk::Widget*)> walk = [&](Gtk::Widget* x) {
        if (auto* b = dynamic_cast<MButton*>(x); b && !signOut && x->get_name().raw().rfind("session-revoke-", 0) == 0)
            signOut = b;
        if (auto* c = dynamic_cast<Gtk::Container*>(x))
            for (Gtk::Widget* child : c->get_children()) walk(child);
    };
    walk(window.get());
    ASSERT_NE(signOut, nullptr);
    const std::string id = signOut->get_name().raw().substr(std::string("session-revoke-").size());
    signOut->clicked();
    ASSERT_TRUE(until([&] { return has(labelsIn(window.get()), "Sign out this device?"); }));
    ASSERT_NE(dialogButton("Cancel"), nullptr);
    dialogButton("Cancel")->clicked();
    vt::settle(loop, 3);
    EXPECT_EQ(backend.requests("DELETE /sso/me/sessions/"), 0);
    signOut->clicked();
    ASSERT_TRUE(until([&] { return dialogButton("Sign out") != nullptr; }));
    dialogButton("Sign out")->clicked();
    ASSERT_TRUE(until([&] { return snackbars->currentMessage() == "Signed out."; })) << snackbars->currentMessage();
    ASSERT_TRUE(until([&] { return find("session-revoke-" + id) == nullptr && sessions->running().empty(); }));
    EXPECT_EQ(backend.requests("DELETE /sso/me/sessions/"), 1);
}

TEST_F(PrivacySecurityUiTest, SigningOutTheOtherDevicesLeavesOnlyThisOne) {
    start([&](platform::ProviderContainer& c) { return Gtk::make_managed<ActiveSessionsPage>(c); });
    ASSERT_TRUE(until([&] { return has(labelsIn(window.get()), "Keeps you signed in here"); }));
    rowOf(find("sessions-sign-out-others"))->activate();
    ASSERT_TRUE(until([&] { return has(labelsIn(window.get()), "Sign out of all other devices?"); }));
    Gtk::Button* confirm = dialogButton("Sign out others");
    ASSERT_NE(confirm, nullptr);
    confirm->clicked();
    ASSERT_TRUE(until([&] { return snackbars->currentMessage() == "Your other devices are signed out."; }))
        << snackbars->currentMessage();
    ASSERT_TRUE(until([&] { return has(labelsIn(window.get()), "No other devices are signed in"); }));
    EXPECT_FALSE(rowOf(find("sessions-sign-out-others"))->tappable());
    EXPECT_FALSE(has(labelsIn(window.get()), "Web browser"));
}

TEST_F(PrivacySecurityUiTest, TheBlockedListIsEmptyForTheDemoMember) {
    start([&](platform::ProviderContainer& c) { return Gtk::make_managed<BlockedMembersPage>(c); });
    ASSERT_TRUE(until([&] { return find("blocked-members-empty"); }));
    EXPECT_TRUE(has(labelsIn(find("blocked-members-empty")), "You haven't blocked anyone"));
    EXPECT_TRUE(has(labelsIn(window.get()), "To block someone, open their profile and use the menu in the top corner."));
}

TEST_F(PrivacySecurityUiTest, AnUnreadableBlockedListOffersToTryAgain) {
    start([&](platform::ProviderContainer& c) {
        backend.server->faults().failNext("GET", "/users/me/blocks", 500, 4);
        return Gtk::make_managed<BlockedMembersPage>(c);
    });
    ASSERT_TRUE(until([&] { return find("privacy-list-failed") || find("blocked-members-empty"); }));
    ASSERT_NE(find("privacy-list-failed"), nullptr);
    EXPECT_TRUE(has(labelsIn(find("privacy-list-failed")), "Couldn't load your blocked members"));
    EXPECT_TRUE(has(labelsIn(find("privacy-list-failed")), "Tap to try again"));
    rowOf(find("privacy-list-failed"))->activate();
    ASSERT_TRUE(until([&] { return find("blocked-members-empty"); }));
}

TEST(PrivacyDataRules, TheExportSubtitleFollowsTheLatestExport) {
    const auto now = std::chrono::system_clock::time_point(std::chrono::hours(500000));
    const std::string idle = "A copy of your profile, cases, posts, comments and CE records, by email link";
    const std::string preparing = "Preparing your file. We'll email you when it is ready.";
    const std::string ready = "Ready. The link is in your email.";
    const auto state = [](std::string status, std::optional<std::chrono::system_clock::time_point> expires) {
        DataExportState s;
        s.status = std::move(status);
        s.linkExpiresAt = expires;
        return std::optional<DataExportState>(s);
    };
    const std::vector<std::pair<std::optional<DataExportState>, std::string>> cases{
        {std::nullopt, idle},
        {state("pending", std::nullopt), preparing},
        {state("running", now - std::chrono::hours(1)), preparing},
        {state("ready", now + std::chrono::hours(1)), ready},
        {state("ready", now - std::chrono::hours(24)), idle},
        {state("ready", now), idle},
        {state("ready", std::nullopt), idle},
        {state("failed", now + std::chrono::hours(1)), idle},
        {state("Ready", now + std::chrono::hours(1)), idle},
    };
    for (const auto& [s, text] : cases)
        EXPECT_EQ(downloadMyDataSubtitle(s, now), text) << (s ? s->status : std::string("none"));
}

TEST_F(PrivacySecurityUiTest, DownloadMyDataAsksFirstAndSaysHowEachRequestEnded) {
    accounttest::RecordedBreadcrumbs crumbs;
    crumbs.start();
    start();
    ASSERT_TRUE(until([&] { return loaded() && find("privacy-download-my-data"); }));
    auto row = [&] { return rowOf(find("privacy-download-my-data")); };
    EXPECT_TRUE(row()->tappable());
    EXPECT_TRUE(row()->showsChevron());

    // Cancelled: nothing sent, nothing recorded.
    row()->activate();
    ASSERT_TRUE(until([&] { return has(labelsIn(window.get()), "Download my data?"); }));
    EXPECT_TRUE(has(labelsIn(window.get()),
                    "We put your profile, your cases and the files you uploaded to them, your posts, comments, CE "
                    "records and settings in one file. When it is ready we email you a link that works for 24 hours. "
                    "Your cases may contain clinical images you uploaded, so keep the file somewhere safe."));
    ASSERT_NE(dialogButton("Request"), nullptr);
    dialogButton("Cancel")->clicked();
    vt::settle(loop, 3);
    EXPECT_EQ(backend.requests("POST /users/me/data-export"), 0);
    const auto events = crumbs.ui();
    EXPECT_EQ(std::count(events.begin(), events.end(), "DownloadMyDataRequested"), 0);

    // Each refusal becomes its own words; the state is read again each time.
    const std::vector<std::pair<int, std::string>> refusals{
        {429, "You can request your data once a day. Check your email for the last link."},
        {404, "Download my data is not available yet. Contact support and we will send it to you."},
        {501, "Download my data is not available yet. Contact support and we will send it to you."},
        {503, "Download my data is not available yet. Contact support and we will send it to you."},
        {409, "Couldn't start your download. Please try again."},
        {500, "Couldn't start your download. Please try again."},
    };
    int reads = backend.requests("GET /users/me/data-export");
    for (const auto& [status, text] : refusals) {
        backend.server->faults().failNext("POST", "/users/me/data-export", status, 1);
        row()->activate();
        ASSERT_TRUE(until([&] { return dialogButton("Request") != nullptr; })) << status;
        dialogButton("Request")->clicked();
        ASSERT_TRUE(until([&] { return snackbars->currentMessage() == text; })) << status << " " << snackbars->currentMessage();
        ASSERT_TRUE(until([&] { return backend.requests("GET /users/me/data-export") > reads; })) << status;
        reads = backend.requests("GET /users/me/data-export");
        ASSERT_TRUE(until([&] { return row() && row()->tappable(); })) << status;
        snackbars->clearSnackbars();
    }

    // Started: the spinner while it runs, then the export is being prepared
    // and the row stops taking taps.
    backend.server->faults().holdNext("POST", "/users/me/data-export");
    row()->activate();
    ASSERT_TRUE(until([&] { return dialogButton("Request") != nullptr; }));
    dialogButton("Request")->clicked();
    ASSERT_TRUE(whileHeld([&] { return backend.server->faults().holding("POST", "/users/me/data-export"); }));
    whileHeld([] { return false; }, 5);
    auto* requesting = dynamic_cast<DownloadMyDataRow*>(find("privacy-download-my-data")->get_parent());
    ASSERT_NE(requesting, nullptr);
    EXPECT_TRUE(requesting->requesting());
    EXPECT_FALSE(row()->tappable());
    backend.server->faults().release("POST", "/users/me/data-export");
    ASSERT_TRUE(until([&] {
        return snackbars->currentMessage() == "We're preparing your data. We'll email you a link when it is ready.";
    })) << snackbars->currentMessage();
    ASSERT_TRUE(until([&] { return has(labelsIn(row()), "Preparing your file. We'll email you when it is ready."); }));
    EXPECT_FALSE(row()->tappable());
    EXPECT_FALSE(row()->showsChevron());
    const auto after = crumbs.ui();
    EXPECT_EQ(std::count(after.begin(), after.end(), "DownloadMyDataRequested"), 7);
}

TEST_F(PrivacySecurityUiTest, AnUnreadableExportStateReadsAsIdle) {
    start([&](platform::ProviderContainer& c) {
        backend.server->faults().failNext("GET", "/users/me/data-export", 500, 4);
        return Gtk::make_managed<DownloadMyDataRow>(c);
    });
    ASSERT_TRUE(until([&] { return find("privacy-download-my-data") && backend.requests("GET /users/me/data-export") > 0; }));
    vt::settle(loop, 3);
    EXPECT_TRUE(has(labelsIn(find("privacy-download-my-data")),
                    "A copy of your profile, cases, posts, comments and CE records, by email link"));
    EXPECT_TRUE(rowOf(find("privacy-download-my-data"))->tappable());
}

// The account is gone after the first deletion: while it runs the row takes
// no second one, which could only fail and say so for an account that is gone.
TEST_F(PrivacySecurityUiTest, OneAccountDeletionAtATimeAndAFailureKeepsTheMemberHere) {
    accounttest::RecordedBreadcrumbs crumbs;
    crumbs.start();
    start();
    ASSERT_TRUE(until([&] { return loaded() && find("privacy.deleteAccount"); }));
    auto prefs = platform::read(*container, sharedPreferencesProvider);
    auto storing = prefs->setString(kAuthenticatedUserId, devserver::demoMemberId("dana-reyes"));
    ASSERT_TRUE(testing_repositories::settleOn(loop, storing));
    auto row = [&] { return rowOf(find("privacy.deleteAccount")); };
    auto dialog = [&]() -> DeleteAccountConfirmDialog* {
        for (Gtk::Widget* w : vt::findAll(window.get(), "delete_account_dialog"))
            if (auto* d = dynamic_cast<DeleteAccountConfirmDialog*>(w); d && w->get_mapped()) return d;
        return nullptr;
    };
    row()->activate();
    ASSERT_TRUE(until([&] { return dialog() != nullptr; }));
    EXPECT_FALSE(dialog()->confirmButton()->is_sensitive());
    dialog()->confirmField()->set_text("delete ");
    ASSERT_TRUE(dialog()->confirmButton()->is_sensitive());

    backend.server->faults().failNext("DELETE", "/sso/users/me", 409, 1);
    backend.server->faults().holdNext("DELETE", "/sso/users/me");
    dialog()->confirmButton()->clicked();
    ASSERT_TRUE(whileHeld([&] { return backend.server->faults().holding("DELETE", "/sso/users/me"); }));
    whileHeld([] { return false; }, 5);
    EXPECT_FALSE(row()->is_sensitive());
    row()->activate();
    whileHeld([] { return false; }, 10);
    EXPECT_EQ(dialog(), nullptr) << "a second deletion was offered while the first runs";
    backend.server->faults().release("DELETE", "/sso/users/me");
    ASSERT_TRUE(until([&] {
        return snackbars->currentMessage() ==
               "Account deletion failed. Please try again or contact support@quorvane.app.";
    })) << snackbars->currentMessage();
    EXPECT_EQ(backend.requests("DELETE /sso/users/me"), 1);
    EXPECT_TRUE(row()->is_sensitive());
    EXPECT_TRUE(row()->tappable());
    EXPECT_EQ(platform::read(*container, sharedPreferencesProvider)->getString(kAuthenticatedUserId),
              devserver::demoMemberId("dana-reyes"))
        << "still signed in";
    const auto events = crumbs.ui();
    EXPECT_EQ(std::count(events.begin(), events.end(), "DeleteAccountDialogOpened"), 1);
    EXPECT_EQ(std::count(events.begin(), events.end(), "DeleteAccountConfirmButtonPressed"), 1);

    // Cancelled: nothing sent.
    row()->activate();
    ASSERT_TRUE(until([&] { return dialog() != nullptr; }));
    dialog()->cancelButton()->clicked();
    vt::settle(loop, 3);
    EXPECT_EQ(backend.requests("DELETE /sso/users/me"), 1);
}

TEST_F(PrivacySecurityUiTest, NoDeletionDialogWithoutASignedInMember) {
    start();
    ASSERT_TRUE(until([&] { return loaded() && find("privacy.deleteAccount"); }));
    rowOf(find("privacy.deleteAccount"))->activate();
    vt::settle(loop, 4);
    EXPECT_TRUE(vt::findAll(window.get(), "delete_account_dialog").empty());
}

}  // namespace
}  // namespace quorvane
