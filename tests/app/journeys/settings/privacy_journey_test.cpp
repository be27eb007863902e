// The privacy and security page end to end: the application wired as main()
// wires it signs in against the local backend program, and another process
// reads the window over the accessibility bus. The demo member opens
// Settings, then "Privacy & security"; every control is reached by Tab and
// named by what it does, over the bus as well; "Include my phone" off
// changes the program's record, a refused save puts its switch back with
// the snackbar, "People I follow" goes out as its wire word; another
// session is signed out on the sessions page; a data export asked twice the
// same day reads the once-a-day text; signing out everywhere ends on the
// login page and the other session's token is refused. Grace Liu unblocks
// Sam Okafor.
#include "tests/app/config/quorvane_app/program_journey.h"

#include <gtkmm/radiobutton.h>
#include <gtkmm/switch.h>

#include <httplib.h>

#include <set>

#include "app/config/router/app_router.h"
#include "app/views/settings/privacy/privacy_data_rows.h"
#include "app/views/settings/privacy/privacy_security_page.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/quorvane/m_rows.h"
#include "devserver/server/demo_seed.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/views/keyboard_walk.h"
#include "tests/app/views/settings/privacy/privacy_window_reads.h"
#include "tests/app/views/visible_labels.h"

using namespace quorvane;
using namespace quorvane::authviewtest;

namespace {

using BusNode = a11y_probe::TreeNode;
using Json = nlohmann::ordered_json;

class PrivacyJourneyTest : public ProgramJourneyTest {
protected:
    void SetUp() override {
        programSettings = {"--test-faults"};
        ProgramJourneyTest::SetUp();
    }
    void start(const std::string& email = kDemoEmail) {
        wireAsTheStartUp();
        openTheApp(1440, 900);
        ASSERT_NO_FATAL_FAILURE(
            signInFromTheLoginPage(email, "quorvane-demo", [&](const auto& done) { return waitFor(done); }));
        // Another device of the same member.
        bearer = devserver_session::signIn(port, email);
        ASSERT_FALSE(bearer.empty());
    }
    platform::Router& router() { return *AppRouter::authenticatedRouterConfig(*container); }
    Gtk::Widget* mapped(const std::string& name) { return privacy_reads::mappedNamed(window.get(), name); }
    MGroupedRow* rowOf(Gtk::Widget* w) { return privacy_reads::groupedRowOf(w); }
    Gtk::Switch* sw(const std::string& id) { return dynamic_cast<Gtk::Switch*>(mapped(id)); }
    bool shows(const std::string& text) {
        const auto all = viewtest::visibleLabels(window.get());
        return std::find(all.begin(), all.end(), text) != all.end();
    }
    void confirmWith(const std::string& label) {
        auto button = [&] { return privacy_reads::dialogButton(window.get(), label); };
        ASSERT_TRUE(waitFor([&] { return button() != nullptr; })) << label;
        button()->clicked();
    }
    std::string snackbar() {
        auto* host = platform::SnackbarHost::root();
        return host ? host->currentMessage() : std::string();
    }
    bool pageLoaded() {
        auto* phone = sw("privacy-share-phone");
        auto* who = rowOf(mapped("privacy-who-can-message"));
        return mapped("privacy.page") && phone && rowOf(phone)->is_sensitive() && who && who->is_sensitive() &&
               mapped("privacy-download-my-data");
    }
    std::string memberId() { return devserver::demoMemberId(devserver::kDemoMemberName); }
    // The program's answer to the other device.
    Json onTheServer(const std::string& method, const std::string& path) {
        httplib::Client client("127.0.0.1", port);
        httplib::Headers auth{{"Authorization", "Bearer " + bearer}};
        auto r = method == "GET" ? client.Get(path, auth) : client.Delete(path, auth);
        if (!r) return Json();
        if (r->status != 200) return Json(r->status);
        return r->body.empty() ? Json::object() : Json::parse(r->body);
    }
    void fault(const std::string& method, const std::string& route, int status, int count) {
        httplib::Client client("127.0.0.1", port);
        auto r = client.Post("/test/faults",
                             Json{{"method", method}, {"route", route}, {"status", status}, {"count", count}}.dump(),
                             "application/json");
        ASSERT_TRUE(r && r->status == 200);
    }
    static std::string accessibleName(Gtk::Widget& w) {
        const char* name = atk_object_get_name(gtk_widget_get_accessible(w.gobj()));
        return name ? name : "";
    }
    // A node whose name starts with `label`: a row names its label first.
    static bool namedFirst(const std::vector<BusNode>& nodes, const std::string& label) {
        return std::any_of(nodes.begin(), nodes.end(), [&](const BusNode& n) { return n.name.rfind(label, 0) == 0; });
    }
    void openFromSettings() {
        router().go("/settings");
        ASSERT_TRUE(waitFor([&] { return dynamic_cast<MGroupedRow*>(mapped("settings.privacySecurity")) != nullptr; }));
        dynamic_cast<MGroupedRow*>(mapped("settings.privacySecurity"))->activate();
        ASSERT_TRUE(waitFor([&] { return pageLoaded(); })) << router().location();
        EXPECT_EQ(router().location(), "/settings/privacy");
    }

    std::string bearer;
};

TEST_F(PrivacyJourneyTest, TheDemoMembersPrivacyEndToEnd) {
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(openFromSettings());

    // Every control is reached by Tab and named by what it does.
    auto* page = dynamic_cast<PrivacySecurityPage*>(mapped("privacy.page"));
    ASSERT_NE(page, nullptr);
    const auto focusable = viewtest::focusableUnder(*page);
    ASSERT_FALSE(focusable.empty());
    const auto reached = viewtest::tabWalk(*window, loop, *focusable.front(), 120);
    std::set<std::string> tabbed;
    for (Gtk::Widget* w : focusable) {
        EXPECT_NE(std::find(reached.begin(), reached.end(), w), reached.end()) << std::string(w->get_name());
        const std::string name = accessibleName(*w);
        EXPECT_FALSE(name.empty()) << std::string(w->get_name());
        tabbed.insert(name);
    }
    const std::vector<std::string> controls{
        "Back", "Appear in search", "Public profile preview", "Suggest me to colleagues",
        "Email and phone for colleagues", "Include my phone", "Schedule on my profile", "Who can message me",
        "New cases", "Watermarks", "Blocked members", "Change password", "Active sessions", "Sign out of all devices",
        "Download my data", "Delete account"};
    for (const std::string& label : controls) {
        const bool found = std::any_of(tabbed.begin(), tabbed.end(), [&](const std::string& n) { return n.rfind(label, 0) == 0; });
        EXPECT_TRUE(found) << label << " in " << ::testing::PrintToString(tabbed);
    }
    // Another process reads the same names, of what is on screen: each
    // control not read yet is brought into view by its focus first.
    auto nodes = overTheBus();
    for (const std::string& label : controls) {
        if (namedFirst(nodes, label)) continue;
        for (Gtk::Widget* w : focusable)
            if (accessibleName(*w).rfind(label, 0) == 0) {
                w->grab_focus();
                int frames = 0;
                waitFor([&] { return ++frames > 10; });
                const auto more = overTheBus();
                nodes.insert(nodes.end(), more.begin(), more.end());
                break;
            }
    }
    for (const std::string& label : controls) EXPECT_TRUE(namedFirst(nodes, label)) << label << "\n" << listOf(nodes);
    for (const char* title : {"Who can see me", "Messages", "My cases", "Connected apps & AI assistants",
                              "Sign-in & security", "Your data"})
        EXPECT_TRUE(named(nodes, title)) << title << "\n" << listOf(nodes);

    // "Include my phone" off: the program's record follows.
    rowOf(sw("privacy-share-phone"))->activate();
    ASSERT_TRUE(waitFor([&] {
        return onTheServer("GET", "/users/profile/" + memberId()).value("sharePhoneWithConnections", true) == false;
    }));
    ASSERT_TRUE(waitFor([&] { return rowOf(sw("privacy-share-phone"))->is_sensitive(); }));
    EXPECT_FALSE(sw("privacy-share-phone")->get_active());

    // A refused save puts the switch back, with its snackbar.
    ASSERT_NO_FATAL_FAILURE(fault("PATCH", "/users/profile/:id", 500, 4));
    rowOf(sw("privacy-show-schedule"))->activate();
    ASSERT_TRUE(waitFor([&] { return snackbar() == "Couldn't save that setting. Please try again."; })) << snackbar();
    ASSERT_TRUE(waitFor([&] { return rowOf(sw("privacy-show-schedule"))->is_sensitive(); }));
    EXPECT_TRUE(sw("privacy-show-schedule")->get_active());
    EXPECT_EQ(onTheServer("GET", "/users/profile/" + memberId()).value("showScheduleOnProfile", false), true);
    httplib::Client("127.0.0.1", port).Delete("/test/faults");

    // "People I follow" goes out as its wire word.
    rowOf(mapped("privacy-who-can-message"))->activate();
    ASSERT_TRUE(waitFor([&] { return mapped("privacy-choice-WhoCanMessage.following") != nullptr; }));
    nodes = overTheBus();
    EXPECT_TRUE(namedFirst(nodes, "People I follow")) << listOf(nodes);
    dynamic_cast<Gtk::RadioButton*>(mapped("privacy-choice-WhoCanMessage.following"))->set_active(true);
    ASSERT_TRUE(waitFor([&] {
        const Json choices = onTheServer("GET", "/users/me/privacy");
        return choices.is_object() && choices["data"].value("whoCanMessage", "") == "following";
    }));
    ASSERT_TRUE(waitFor([&] {
        auto* who = rowOf(mapped("privacy-who-can-message"));
        if (!who || !who->is_sensitive()) return false;
        const auto texts = viewtest::visibleLabels(who);
        return std::find(texts.begin(), texts.end(), "People I follow") != texts.end();
    }));

    // A data export, then another the same day: once a day. The program's
    // export is "pending" for a minute, which keeps the row still; the
    // second visit reads no export, so the row takes the tap.
    rowOf(mapped("privacy-download-my-data"))->activate();
    ASSERT_NO_FATAL_FAILURE(confirmWith("Request"));
    ASSERT_TRUE(waitFor([&] {
        return snackbar() == "We're preparing your data. We'll email you a link when it is ready.";
    })) << snackbar();
    ASSERT_TRUE(waitFor([&] { return shows("Preparing your file. We'll email you when it is ready."); }));
    EXPECT_FALSE(rowOf(mapped("privacy-download-my-data"))->tappable());
    ASSERT_NO_FATAL_FAILURE(fault("GET", "/users/me/data-export", 404, 1));
    router().go("/settings");
    ASSERT_TRUE(waitFor([&] { return mapped("privacy.page") == nullptr; }));
    router().push("/settings/privacy").ignore();
    ASSERT_TRUE(waitFor([&] { return pageLoaded() && rowOf(mapped("privacy-download-my-data"))->tappable(); }));
    rowOf(mapped("privacy-download-my-data"))->activate();
    ASSERT_NO_FATAL_FAILURE(confirmWith("Request"));
    ASSERT_TRUE(waitFor([&] {
        return snackbar() == "You can request your data once a day. Check your email for the last link.";
    })) << snackbar();

    // Another session signed out on the sessions page.
    router().push("/settings/privacy/sessions").ignore();
    MButton* revoke = nullptr;
    std::string ios;
    ASSERT_TRUE(waitFor([&] {
        const Json sessions = onTheServer("GET", "/sso/me/sessions");
        if (ios.empty() && sessions.is_object())
            for (const Json& s : sessions["data"])
                if (s.value("deviceClass", "") == "ios") ios = s.value("id", "");
        revoke = ios.empty() ? nullptr : dynamic_cast<MButton*>(mapped("session-revoke-" + ios));
        return revoke != nullptr;
    }));
    nodes = overTheBus();
    EXPECT_TRUE(named(nodes, "Sign out iPhone or iPad")) << listOf(nodes);
    revoke->clicked();
    ASSERT_NO_FATAL_FAILURE(confirmWith("Sign out"));
    ASSERT_TRUE(waitFor([&] { return snackbar() == "Signed out."; })) << snackbar();
    ASSERT_TRUE(waitFor([&] { return mapped("session-revoke-" + ios) == nullptr; }));
    const Json left = onTheServer("GET", "/sso/me/sessions");
    ASSERT_TRUE(left.is_object());
    for (const Json& s : left["data"]) EXPECT_NE(s.value("id", ""), ios);

    // Signing out everywhere ends on the login page; the other device is out too.
    router().go("/settings/privacy");
    ASSERT_TRUE(waitFor([&] { return rowOf(mapped("privacy-sign-out-everywhere")) != nullptr; }));
    rowOf(mapped("privacy-sign-out-everywhere"))->activate();
    ASSERT_NO_FATAL_FAILURE(confirmWith("Sign out everywhere"));
    ASSERT_TRUE(waitFor([&] { return onScreen("login-page") != nullptr; }));
    EXPECT_EQ(onTheServer("GET", "/sso/me/sessions"), Json(401));
}

TEST_F(PrivacyJourneyTest, GraceLiuUnblocksSamOkafor) {
    ASSERT_NO_FATAL_FAILURE(start("grace.liu@quorvane.test"));
    const std::string sam = devserver::demoMemberId("sam-okafor");
    router().push("/settings/privacy/blocked").ignore();
    ASSERT_TRUE(waitFor([&] { return dynamic_cast<MButton*>(mapped("blocked-member-unblock-" + sam)) != nullptr; }));
    EXPECT_TRUE(shows("Sam Okafor"));
    EXPECT_TRUE(shows("@sam_okafor"));
    const auto nodes = overTheBus();
    EXPECT_TRUE(named(nodes, "Unblock Sam Okafor")) << listOf(nodes);
    dynamic_cast<MButton*>(mapped("blocked-member-unblock-" + sam))->clicked();
    ASSERT_TRUE(waitFor([&] { return snackbar() == "Sam Okafor is unblocked."; })) << snackbar();
    ASSERT_TRUE(waitFor([&] { return mapped("blocked-members-empty") != nullptr; }));
    const Json blocks = onTheServer("GET", "/users/me/blocks");
    ASSERT_TRUE(blocks.is_object());
    EXPECT_TRUE(blocks["data"].empty()) << blocks.dump();
}

}  // namespace
