// An outside app connected and disconnected, and the notification settings,
// end to end: the application wired as main() wires it against the local
// backend program, read over the accessibility bus by another process.
// Signed out, the demo member opens the authorize link of the app that asks
// for consent; signs in; says Continue; the consent page names the app, what
// it may read and how long the request stays; Allow sends the browser back
// to the app's return address (the launcher records it); from Settings and
// Privacy & security the connected apps page lists it, and Disconnect
// removes it, on the program too.
// In the same program the demo member has no test push row, alex-morgan
// sends one and reads the device summary, and a digest switch the program
// refuses to save jumps back.
#include "tests/app/config/quorvane_app/program_journey.h"

#include <gtkmm/switch.h>

#include <regex>
#include <set>

#include "app/config/router/app_router.h"
#include "app/services/auth/oauth/oauth_connect.h"
#include "app/services/auth/session/session_end.h"
#include "app/views/settings/connected_apps/connected_apps_page.h"
#include "app/views/settings/notifications/notification_settings.h"
#include "app/views/settings/oauth_consent/oauth_consent_page.h"
#include "app/views/shared/widgets/c_dialog.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/quorvane/m_rows.h"
#include "platform/router/router.h"
#include "platform/ui/snackbar_host.h"
#include "tests/devserver/raw_connection.h"

using namespace quorvane;
using namespace quorvane::authviewtest;

namespace {

using Json = nlohmann::ordered_json;
using BusNode = a11y_probe::TreeNode;

constexpr const char* kAlexEmail = "alex.morgan@quorvane.test";
constexpr const char* kReturnAddress = "http://127.0.0.1:47012/callback";

class ConnectedAppsProgramJourneyTest : public ProgramJourneyTest {
protected:
    void SetUp() override {
        programSettings = {"--test-faults"};
        ProgramJourneyTest::SetUp();
        // The app's clock and the program's are the same wall clock, as on
        // one machine: the consent request's expiry is the program's.
        loop.setWallTime(std::chrono::time_point_cast<platform::Duration>(std::chrono::system_clock::now()));
    }
    // The start-up's wiring with only the browser swapped for a recorder:
    // the go-ahead dialog and the consent page stay the wiring's.
    void start() {
        wireAsTheStartUp();
        for (auto& o : wiredOverrides) {
            if (o.def != &oauthCompletionHooksProvider.def()) continue;
            platform::ProviderContainer::Options options;
            options.overrides = {o};
            platform::ProviderContainer wired(std::move(options));
            OAuthCompletionHooks hooks = platform::read(wired, oauthCompletionHooksProvider);
            hooks.launch = [this](const std::string& url) {
                launched.push_back(url);
                return platform::makeReadyFuture();
            };
            o = oauthCompletionHooksProvider.overrideWithValue(hooks);
        }
        openTheApp(1440, 900);
    }
    platform::Router& signedIn() { return *AppRouter::authenticatedRouterConfig(*container); }
    void activateRow(const std::string& name) {
        auto* row = shown<MGroupedRow>(name);
        ASSERT_NE(row, nullptr) << name;
        row->activate();
    }
    // A plain dialog button (not the page's own) with that label.
    Gtk::Button* dialogButton(const std::string& label) {
        Gtk::Button* found = nullptr;
        std::function<void(Gtk::Widget*)> walk = [&](Gtk::Widget* x) {
            if (auto* b = dynamic_cast<Gtk::Button*>(x);
                b && !dynamic_cast<MButton*>(x) && x->get_mapped() && b->get_label() == label)
                found = b;
            if (auto* c = dynamic_cast<Gtk::Container*>(x))
                for (Gtk::Widget* child : c->get_children()) walk(child);
        };
        walk(window.get());
        return found;
    }
    // The window over the bus, GTK answering while the loop's clock stands:
    // a notice on a timer stays while the probe reads it, and each of the
    // probe's questions is answered at once rather than a loop turn later.
    std::vector<BusNode> readWindow() {
        return bus_reads::windowOverTheBus(QUORVANE_ATSPI_TREE_PROBE, [](const std::function<bool()>& done) {
            guint wake = g_timeout_add(5, [](gpointer) -> gboolean { return G_SOURCE_CONTINUE; }, nullptr);
            const gint64 until = g_get_monotonic_time() + 30 * G_USEC_PER_SEC;
            while (!done() && g_get_monotonic_time() < until) g_main_context_iteration(nullptr, TRUE);
            g_source_remove(wake);
            return done();
        });
    }
    std::string snackbar() {
        platform::SnackbarHost* host = platform::SnackbarHost::root();
        return host ? host->currentMessage() : "";
    }
    // Whether a node's name holds `text`.
    static bool mentioned(const std::vector<BusNode>& nodes, const std::string& text) {
        return std::any_of(nodes.begin(), nodes.end(),
                           [&](const BusNode& n) { return n.name.find(text) != std::string::npos; });
    }
    // The node of that name over the bus, or an empty one.
    static BusNode nodeNamed(const std::vector<BusNode>& nodes, const std::string& name) {
        for (const BusNode& n : nodes)
            if (n.name == name) return n;
        return {};
    }
    // The buttons and switches on screen, each named by what it does; their names.
    std::set<std::string> controlsOn(const std::vector<BusNode>& nodes) {
        const auto icons = bus_reads::iconNamesUnder(window.get());
        std::set<std::string> names;
        for (const BusNode& n : nodes) {
            if (n.role != "push button" && n.role != "toggle button" && n.role != "check box") continue;
            names.insert(n.name);
            const std::string why = a11y_probe::unfitName(n.name, icons);
            EXPECT_TRUE(why.empty()) << "a " << n.role << " named \"" << n.name << "\" (" << why << ")";
        }
        return names;
    }
    Json asMember(const std::string& bearer, const std::string& method, const std::string& path) {
        return devserver_session::call(port, bearer, method, path);
    }
    std::vector<std::string> connectedOnTheProgram(const std::string& bearer) {
        std::vector<std::string> ids;
        const Json apps = asMember(bearer, "GET", "/users/me/connected-apps");
        for (const Json& a : apps.value("connected_apps", Json::array())) ids.push_back(a.value("client_id", ""));
        return ids;
    }
    void signOut() {
        auto signingOut = runLogoutFromTap(*container);
        ASSERT_TRUE(waitFor([&] { return signingOut.isReady() && loginPage() != nullptr; }));
    }
    // Settings, from the me hub as the member gets there.
    void openSettings() {
        signedIn().go("/?tab=me");
        ASSERT_TRUE(waitFor([&] { return mapped("me-settings") != nullptr; })) << signedIn().location();
        ASSERT_NO_FATAL_FAILURE(activateRow("me-settings"));
        ASSERT_TRUE(waitFor([&] { return signedIn().location() == "/settings"; })) << signedIn().location();
    }
    void shot(const std::string& name) {
        int rounds = 0;
        waitFor([&] { return ++rounds > 25; });
        viewtest::screenshotIfAsked(*window, name);
    }

    std::vector<std::string> launched;
};

TEST_F(ConnectedAppsProgramJourneyTest, AnAppIsConnectedAndDisconnectedAndTheNotificationsFollowTheMember) {
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_TRUE(waitFor([&] { return loginPage() != nullptr; }));

    // The app sends the member's browser to the program's authorize address;
    // signed out, the program sends it on to the sign-in page with the
    // request, and that link opens the app.
    const std::string authorize =
        "/sso/oauth/authorize?client_id=case-helper&redirect_uri=http%3A%2F%2F127.0.0.1%3A47012%2Fcallback"
        "&code_challenge=E9Melhoa2OwvFrEMTJguCHaoeK1t8URWbuGJSstw-cM&code_challenge_method=S256&response_type=code"
        "&state=journey-1";
    const std::string link = devserver::testing::rawLocation(port, authorize);
    ASSERT_EQ(link.rfind("/login?", 0), 0u) << link;
    AppRouter::loginRouterConfig(*container)->go(link);
    ASSERT_TRUE(waitFor([&] { return PendingOAuthAuthorize::pending() && loginPage() != nullptr; })) << link;
    EXPECT_EQ(PendingOAuthAuthorize::current()->clientId, "case-helper");
    auto nodes = readWindow();
    EXPECT_TRUE(named(nodes, "Sign in to finish connecting an app to your account.")) << listOf(nodes);

    // Signed in, the member is asked first, naming the app and where it returns.
    ASSERT_NO_FATAL_FAILURE(signInToTheProgram());
    ASSERT_TRUE(waitFor([&] { return mapped(CDialog::kName) != nullptr; }));
    nodes = readWindow();
    EXPECT_TRUE(named(nodes, "Connect an app?")) << listOf(nodes);
    EXPECT_TRUE(named(nodes, "\"case-helper\" is asking to connect to your Quorvane account. You will be sent back to "
                             "127.0.0.1.")) << listOf(nodes);
    EXPECT_TRUE(named(nodes, "Continue", "push button")) << listOf(nodes);
    auto* go = shown<Gtk::Button>(CDialog::kConfirmName);
    ASSERT_NE(go, nullptr);
    go->clicked();

    // The consent page: who asks, for what, where the member returns, and
    // how long the request stays.
    OAuthConsentPage* consent = nullptr;
    ASSERT_TRUE(waitFor([&] {
        consent = shown<OAuthConsentPage>("oauthConsent.page");
        return consent && consent->view() == "sheet" && mapped("oauthConsent.allow");
    })) << signedIn().location();
    EXPECT_EQ(signedIn().location(), "/connect-app");
    nodes = readWindow();
    for (const char* text : {"Case Helper", "Read your profile", "Read your cases", "127.0.0.1:47012"})
        EXPECT_TRUE(mentioned(nodes, text)) << text << "\n" << listOf(nodes);
    // Ten minutes from the program's answer, give or take how far the
    // test's clock has drifted from the wall's.
    auto* countdownLabel = shown<Gtk::Label>("oauthConsent.countdown");
    ASSERT_NE(countdownLabel, nullptr);
    const BusNode countdown = nodeNamed(nodes, countdownLabel->get_text());
    std::smatch left;
    ASSERT_TRUE(std::regex_match(countdown.name, left, std::regex(R"(This request expires in (\d+):\d\d)")))
        << "'" << countdown.name << "'\n" << listOf(nodes);
    EXPECT_GE(std::stoi(left[1]), 5);
    EXPECT_LE(std::stoi(left[1]), 10);
    const auto consentControls = controlsOn(nodes);
    for (const char* name : {"Allow Case Helper to use your account", "Don't allow Case Helper to use your account"})
        EXPECT_TRUE(consentControls.count(name)) << name << " in " << ::testing::PrintToString(consentControls);
    shot("connected_apps_program_journey_consent");

    // Allow: the browser goes back to the app with a code, once.
    shown<Gtk::Button>("oauthConsent.allow")->clicked();
    ASSERT_TRUE(waitFor([&] { return !launched.empty() && mapped("oauthConsent.page") == nullptr; }))
        << signedIn().location();
    ASSERT_EQ(launched.size(), 1u);
    EXPECT_EQ(launched[0].rfind(std::string(kReturnAddress) + "?code=", 0), 0u) << launched[0];
    EXPECT_NE(launched[0].find("state=journey-1"), std::string::npos) << launched[0];
    const std::string connected = "Connected. You can disconnect it any time in Settings.";
    ASSERT_TRUE(waitFor([&] { return snackbar() == connected; })) << snackbar();
    nodes = readWindow();
    EXPECT_TRUE(named(nodes, connected, "notification")) << listOf(nodes);
    ASSERT_TRUE(waitFor([&] { return snackbar() != connected; }));

    // Settings, then Privacy & security, lists it, and Disconnect removes it.
    ASSERT_NO_FATAL_FAILURE(openSettings());
    ASSERT_TRUE(waitFor([&] { return mapped("settings.privacySecurity") && mapped("settings.digest"); }));
    nodes = readWindow();
    EXPECT_TRUE(mentioned(nodes, "Weekly digest push")) << listOf(nodes);
    EXPECT_FALSE(mentioned(nodes, "Send test notification")) << "the demo member is not staff\n" << listOf(nodes);
    EXPECT_EQ(mapped("settings.pushTest"), nullptr);
    ASSERT_NO_FATAL_FAILURE(activateRow("settings.privacySecurity"));
    ASSERT_TRUE(waitFor([&] { return mapped("settings.connectedApps") != nullptr; })) << signedIn().location();
    // Below the fold: its focus brings it into view, as Tab would.
    mapped("settings.connectedApps")->grab_focus();
    int frames = 0;
    waitFor([&] { return ++frames > 10; });
    nodes = readWindow();
    EXPECT_TRUE(named(nodes, "Connected apps, Connect Claude, ChatGPT and other AI assistants", "push button"))
        << listOf(nodes);
    controlsOn(nodes);
    ASSERT_NO_FATAL_FAILURE(activateRow("settings.connectedApps"));
    ConnectedAppsPage* page = nullptr;
    ASSERT_TRUE(waitFor([&] {
        page = shown<ConnectedAppsPage>("connectedApps.page");
        return page && page->list() && page->list()->disconnectButton("case-helper");
    })) << signedIn().location();
    EXPECT_EQ(signedIn().location(), "/settings/connected-apps");
    nodes = readWindow();
    EXPECT_TRUE(named(nodes, "Case Helper")) << listOf(nodes);
    const auto appControls = controlsOn(nodes);
    EXPECT_TRUE(appControls.count("Disconnect Case Helper")) << ::testing::PrintToString(appControls);
    EXPECT_TRUE(appControls.count("Copy connector URL")) << ::testing::PrintToString(appControls);
    shot("connected_apps_program_journey_listed");

    const std::string demoBearer = devserver_session::signIn(port);
    ASSERT_FALSE(demoBearer.empty());
    const auto before = connectedOnTheProgram(demoBearer);
    ASSERT_NE(std::find(before.begin(), before.end(), "case-helper"), before.end()) << ::testing::PrintToString(before);

    page->list()->disconnectButton("case-helper")->clicked();
    ASSERT_TRUE(waitFor([&] { return dialogButton("Disconnect") != nullptr; }));
    nodes = readWindow();
    EXPECT_TRUE(named(nodes, "Disconnect Case Helper?")) << listOf(nodes);
    EXPECT_TRUE(named(nodes, "Disconnect", "push button")) << listOf(nodes);
    EXPECT_TRUE(named(nodes, "Cancel", "push button")) << listOf(nodes);
    dialogButton("Disconnect")->clicked();
    ASSERT_TRUE(waitFor([&] {
        page = shown<ConnectedAppsPage>("connectedApps.page");
        return page && page->list() && !page->list()->disconnectButton("case-helper") && page->list()->running().empty();
    }));
    const std::string disconnected = "Case Helper was disconnected.";
    ASSERT_TRUE(waitFor([&] { return snackbar() == disconnected; })) << snackbar();
    nodes = readWindow();
    EXPECT_TRUE(named(nodes, disconnected, "notification")) << listOf(nodes);
    EXPECT_FALSE(named(nodes, "Case Helper")) << listOf(nodes);
    EXPECT_FALSE(named(nodes, "Disconnect Case Helper")) << listOf(nodes);
    ASSERT_TRUE(waitFor([&] { return snackbar() != disconnected; }));
    const auto after = connectedOnTheProgram(demoBearer);
    EXPECT_EQ(std::find(after.begin(), after.end(), "case-helper"), after.end()) << ::testing::PrintToString(after);
    EXPECT_EQ(after.size() + 1, before.size()) << "the other apps stay";

    // alex-morgan in the same program: the test push and its device summary.
    ASSERT_NO_FATAL_FAILURE(signOut());
    // The link was the demo member's: nothing of it waits for the next one.
    EXPECT_FALSE(PendingOAuthAuthorize::pending());
    nodes = readWindow();
    EXPECT_FALSE(named(nodes, "Sign in to finish connecting an app to your account.")) << listOf(nodes);
    ASSERT_NO_FATAL_FAILURE(signInFromTheLoginPage(kAlexEmail, "quorvane-demo", [&](const auto& done) { return waitFor(done); }));
    ASSERT_NO_FATAL_FAILURE(openSettings());
    DigestSettingsTile* digest = nullptr;
    ASSERT_TRUE(waitFor([&] {
        digest = shown<DigestSettingsTile>("settings.digest");
        return mapped("settings.pushTest") != nullptr && digest && digest->pushSwitch();
    }));
    nodes = readWindow();
    EXPECT_FALSE(named(nodes, "Connect an app?")) << listOf(nodes);
    const auto notificationControls = controlsOn(nodes);
    for (const char* name : {"Send test notification, Sends a push to your registered devices", "Weekly digest email",
                             "Weekly digest push", "Notification inbox, Everything also lands under the bell"})
        EXPECT_TRUE(notificationControls.count(name)) << name << " in " << ::testing::PrintToString(notificationControls);
    shot("connected_apps_program_journey_notifications");
    ASSERT_NO_FATAL_FAILURE(activateRow("settings.pushTest"));
    ASSERT_TRUE(waitFor([&] {
        auto* tile = shown<PushTestSettingsTile>("settings.pushTest.slot");
        return tile && !tile->sending();
    }));
    const std::string summary = "Sent to 1 of 2 devices. Failed: android registration token expired";
    ASSERT_TRUE(waitFor([&] { return snackbar() == summary; })) << snackbar();
    nodes = readWindow();
    EXPECT_TRUE(named(nodes, summary, "notification")) << listOf(nodes);

    // The program refuses the next saves: the switch jumps back, with its line.
    const std::string alexBearer = devserver_session::signIn(port, kAlexEmail);
    ASSERT_FALSE(alexBearer.empty());
    ASSERT_EQ(asMember(alexBearer, "GET", "/api/me/digest-settings").value("pushEnabled", false), true);
    ASSERT_NO_FATAL_FAILURE(
        fault(Json{{"method", "PATCH"}, {"route", "/api/me/digest-settings"}, {"status", 500}, {"count", 5}}));
    ASSERT_TRUE(digest->pushSwitch()->get_active());
    digest->pushSwitch()->set_active(false);
    ASSERT_TRUE(waitFor([&] {
        digest = shown<DigestSettingsTile>("settings.digest");
        return digest && digest->failed() && !digest->saving() && digest->pushSwitch();
    }));
    EXPECT_TRUE(digest->pushSwitch()->get_active());
    nodes = readWindow();
    EXPECT_TRUE(named(nodes, "Could not save that. Try again.")) << listOf(nodes);
    const BusNode pushSwitch = nodeNamed(nodes, "Weekly digest push");
    EXPECT_EQ(pushSwitch.role, "toggle button");
    EXPECT_EQ(pushSwitch.checked, "1");
    EXPECT_EQ(asMember(alexBearer, "GET", "/api/me/digest-settings").value("pushEnabled", false), true);
}

}  // namespace
