// The connected apps page, its connector card and its settings row in a
// real window against the local backend, as the demo member: the seeded
// app's row, Disconnect asking first and its two endings, the card and the
// row following the remote switch, the empty state, the keyboard and the
// accessible names. Also the flag, address and date rules as tables.
#include <gtest/gtest.h>
#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/window.h>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <mutex>
#include <thread>

#include "app/api/api_config.h"
#include "app/api/grpc_remote_flags.h"
#include "app/views/settings/connected_apps/connected_apps_page.h"
#include "app/widgets/quorvane/m_button.h"
#include "app/widgets/quorvane/m_icon.h"
#include "devserver/server/demo_seed.h"
#include "platform/state/providers.h"
#include "platform/time/date_format.h"
#include "platform/ui/overlay_host.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/snackbar_host.h"
#include "tests/app/views/keyboard_walk.h"
#include "tests/app/views/settings/demo_member_backend.h"
#include "tests/app/views/view_test_support.h"
#include "tests/app/widgets/gtk_test_support.h"

namespace quorvane {
namespace {

namespace vt = viewtest;
using Json = nlohmann::ordered_json;

TEST(ConnectedAppsRules, TheConnectorSwitchIsOnOnlyForTheTextOn) {
    struct Case {
        Json value;
        bool enabled;
    };
    const std::vector<Case> cases{{"on", true}, {" ON ", true}, {"On", true}, {"off", false}, {true, false},
                                  {"yes", false}, {"", false},  {nullptr, false}};
    for (const auto& c : cases) {
        Json map = Json::object();
        if (!c.value.is_null()) map["mcp_connect"] = c.value;
        EXPECT_EQ(mcpConnectFlagsFrom(RemoteFlags::fromJsonObject(map)).enabled, c.enabled) << c.value.dump();
    }
    EXPECT_FALSE(mcpConnectFlagsFrom(RemoteFlags()).enabled);
}

TEST(ConnectedAppsRules, TheConnectorAddressDropsOneTrailingSlash) {
    const std::vector<std::pair<std::string, std::string>> cases{
        {"https://api.quorvane.com", "https://api.quorvane.com/mcp"},
        {"https://api.quorvane.com/", "https://api.quorvane.com/mcp"},
        {"https://api.quorvane.com//", "https://api.quorvane.com//mcp"},
        {"http://127.0.0.1:8080/v2", "http://127.0.0.1:8080/v2/mcp"},
    };
    for (const auto& [base, url] : cases) EXPECT_EQ(mcpConnectorUrlFor(base), url) << base;
    EXPECT_EQ(mcpConnectorUrl(), mcpConnectorUrlFor(apiConfig().apiBaseUrl));
}

TEST(ConnectedAppsRules, TheRowLinesSayWhenAndWhat) {
    ConnectedApp app{"c1", "Case Helper", {}, platform::DateTime().toLocal(), std::nullopt};
    EXPECT_EQ(connectedAppConnectedLine(app), "Connected");
    EXPECT_FALSE(connectedAppAccessLine(app));
    app.connectedAt = platform::DateTime::utc(2025, 3, 5, 12).toLocal();
    app.scopes = {"profile:read", "cases:read"};
    EXPECT_EQ(connectedAppConnectedLine(app), "Connected " + platform::formatDateSkeleton(app.connectedAt, "yMMMd"));
    EXPECT_EQ(platform::formatDateSkeleton(app.connectedAt, "yMMMd", "en_US"), "Mar 5, 2025");
    EXPECT_EQ(connectedAppAccessLine(app), "Access: profile:read, cases:read");
}

class ConnectedAppsUiTest : public ::testing::Test {
protected:
    void SetUp() override { vt::startGtk(); }
    void TearDown() override {
        window.reset();
        vt::settle(loop);
        container.reset();
        loop.runUntilIdle();
        backend.stop();
    }
    void start(std::map<std::string, std::string> settings = {}) {
        ASSERT_TRUE(backend.start(settings));
        platform::ProviderContainer::Options o;
        o.overrides = backend.overrides();
        o.overrides.push_back(remoteFlagsSessionStateProvider.overrideWithValue(RemoteFlagsSessionState{true, 0}));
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
        tile = Gtk::make_managed<ConnectedAppsSettingsTile>(*container);
        holder->pack_start(*tile, Gtk::PACK_SHRINK);
        page = Gtk::make_managed<ConnectedAppsPage>(*container);
        holder->pack_start(*page, Gtk::PACK_EXPAND_WIDGET);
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
    Gtk::Widget* find(const std::string& name) {
        for (Gtk::Widget* w : vt::findAll(window.get(), name))
            if (w->get_mapped()) return w;
        return nullptr;
    }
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
    Gtk::Button* buttonLabelled(const std::string& text, bool dialogOnly = true) {
        Gtk::Button* found = nullptr;
        std::function<void(Gtk::Widget*)> walk = [&](Gtk::Widget* x) {
            // The dialog's own buttons, not the rows' design-system ones.
            if (auto* b = dynamic_cast<Gtk::Button*>(x);
                b && (!dialogOnly || !dynamic_cast<MButton*>(x)) && x->get_mapped() && has(labelsIn(b), text))
                found = b;
            if (auto* c = dynamic_cast<Gtk::Container*>(x))
                for (Gtk::Widget* child : c->get_children()) walk(child);
        };
        walk(window.get());
        return found;
    }
    int requests(const std::string& prefix) { return backend.requests(prefix); }
    std::string chairside() const { return devserver::demoId("oauth-client", "chairside-notes"); }

    platform::TestEventLoop loop;
    testing_settings::DemoMemberBackend backend;
    std::unique_ptr<platform::ProviderContainer> container;
    std::unique_ptr<Gtk::Window> window;
    platform::SnackbarHost* snackbars = nullptr;
    Gtk::Box* holder = nullptr;
    ConnectedAppsSettingsTile* tile = nullptr;
    ConnectedAppsPage* page = nullptr;
};

TEST_F(ConnectedAppsUiTest, TheSeededAppIsListedAndItsDisconnectAsksFirst) {
    start();
    ASSERT_TRUE(until([&] { return page->list() && page->list()->disconnectButton(chairside()); }));
    const auto row = labelsIn(find("connectedApps.row." + chairside()));
    EXPECT_TRUE(has(row, "Chairside Notes"));
    EXPECT_TRUE(has(row, "Access: profile:read, cases:read"));
    const auto connected = platform::DateTime::fromMicrosecondsSinceEpoch(1'717'000'000'000'000, true).toLocal();
    EXPECT_TRUE(has(row, "Connected " + platform::formatDateSkeleton(connected, "yMMMd")));

    page->list()->disconnectButton(chairside())->clicked();
    ASSERT_TRUE(until([&] { return has(labelsIn(window.get()), "Disconnect Chairside Notes?"); }));
    EXPECT_TRUE(has(labelsIn(window.get()),
                    "Chairside Notes will lose access to your Quorvane account right away. You can connect it again "
                    "from that app whenever you want."));
    ASSERT_NE(buttonLabelled("Cancel"), nullptr);
    buttonLabelled("Cancel")->clicked();
    until([&] { return !has(labelsIn(window.get()), "Disconnect Chairside Notes?"); });
    EXPECT_EQ(requests("DELETE /users/me/connected-apps/"), 0);

    // Refused by the server: the row stays and says so.
    backend.server->faults().failNext("DELETE", "/users/me/connected-apps/:clientId", 500, 1);
    page->list()->disconnectButton(chairside())->clicked();
    ASSERT_TRUE(until([&] { return buttonLabelled("Disconnect") && has(labelsIn(window.get()), "Disconnect Chairside Notes?"); }));
    ASSERT_NE(buttonLabelled("Disconnect"), nullptr);
    buttonLabelled("Disconnect")->clicked();
    ASSERT_TRUE(until([&] { return snackbars->currentMessage() == "Couldn't disconnect Chairside Notes. Please try again."; }))
        << snackbars->currentMessage();
    EXPECT_TRUE(page->list()->running().empty());
    EXPECT_NE(page->list()->disconnectButton(chairside()), nullptr);

    snackbars->clearSnackbars();
    page->list()->disconnectButton(chairside())->clicked();
    ASSERT_TRUE(until([&] { return has(labelsIn(window.get()), "Disconnect Chairside Notes?"); }));
    buttonLabelled("Disconnect")->clicked();
    ASSERT_TRUE(until([&] { return find("connectedApps.empty") != nullptr; }));
    EXPECT_EQ(snackbars->currentMessage(), "Chairside Notes was disconnected.");
    EXPECT_TRUE(has(labelsIn(find("connectedApps.empty")), "You haven't connected any apps."));
    EXPECT_EQ(requests("DELETE /users/me/connected-apps/"), 2);
}

TEST_F(ConnectedAppsUiTest, TheCardAndTheRowFollowTheSwitch) {
    start();
    ASSERT_TRUE(until([&] { return find("connectedApps.connectAi") && find("settings.connectedApps"); }));
    const auto card = labelsIn(find("connectedApps.connectAi"));
    EXPECT_TRUE(has(card, "Connect an AI assistant"));
    EXPECT_TRUE(has(card, "Ask Claude, ChatGPT or another assistant about your own licenses, credentials and CE. It can "
                          "only read, and you can disconnect it here at any time."));
    EXPECT_TRUE(has(card, "Connector URL"));
    EXPECT_TRUE(has(card, mcpConnectorUrl()));
    EXPECT_TRUE(has(card, "How to connect"));
    EXPECT_EQ(tile->subtitle(), "Connect Claude, ChatGPT and other AI assistants");
    EXPECT_EQ(requests("GET /users/me/connected-apps"), 1) << "the page's read only: the row does not need the list";

    // Keyboard: every control reached and named by what it does.
    std::vector<std::string> names;
    for (Gtk::Widget* f : vt::tabWalk(*window, loop, *find("settings.connectedApps"), 30))
        names.push_back(uitest::accessibleOf(*f).name);
    EXPECT_TRUE(has(names, "Copy connector URL"));
    EXPECT_TRUE(has(names, "How to connect"));
    EXPECT_TRUE(has(names, "Disconnect Chairside Notes"));
    EXPECT_TRUE(has(names, "Back"));
}

TEST_F(ConnectedAppsUiTest, SwitchedOffTheCardIsGoneAndTheRowNeedsApps) {
    start({{"mcp-connect", "off"}});
    ASSERT_TRUE(until([&] { return find("settings.connectedApps") != nullptr; }));
    EXPECT_EQ(find("connectedApps.connectAi"), nullptr);
    EXPECT_EQ(tile->subtitle(), "Apps that can use your Quorvane account");
    page->list()->disconnectButton(chairside())->clicked();
    ASSERT_TRUE(until([&] { return has(labelsIn(window.get()), "Disconnect Chairside Notes?"); }));
    buttonLabelled("Disconnect")->clicked();
    ASSERT_TRUE(until([&] { return find("connectedApps.empty") != nullptr; }));
    ASSERT_TRUE(until([&] { return !tile->shown(); }));
    EXPECT_EQ(find("settings.connectedApps"), nullptr);
}

TEST_F(ConnectedAppsUiTest, AServerWithoutConnectedAppsShowsTheEmptyStateAndAFailureRetries) {
    start();
    ASSERT_TRUE(until([&] { return page->list() != nullptr; }));
    // No such route on the server: nothing to show, not a failure.
    backend.server->faults().failNext("GET", "/users/me/connected-apps", 404, 1);
    container->invalidate(connectedAppsProvider.def());
    ASSERT_TRUE(until([&] { return find("connectedApps.empty") != nullptr; }));
    EXPECT_EQ(find("connectedApps.error"), nullptr);

    // A server failure, retried by the client on the loop's clock, then Retry.
    backend.server->faults().failNext("GET", "/users/me/connected-apps", 500, 3);
    container->invalidate(connectedAppsProvider.def());
    ASSERT_TRUE(until([&] {
        loop.advanceOpen(std::chrono::milliseconds(50));
        return find("connectedApps.error") != nullptr;
    }));
    EXPECT_TRUE(has(labelsIn(find("connectedApps.error")), "Couldn't load your connected apps."));
    ASSERT_NE(buttonLabelled("Retry", false), nullptr);
    buttonLabelled("Retry", false)->clicked();
    ASSERT_TRUE(until([&] { return page->list() && page->list()->disconnectButton(chairside()); }));
}

TEST_F(ConnectedAppsUiTest, ClosingThePageWhileADisconnectRunsShowsNothingAndTheRevokeStillLands) {
    start();
    ASSERT_TRUE(until([&] { return page->list() && page->list()->disconnectButton(chairside()); }));
    // The server holds its answer, so the page can go meanwhile.
    backend.server->faults().holdNext("DELETE", "/users/me/connected-apps/:clientId");
    page->list()->disconnectButton(chairside())->clicked();
    ASSERT_TRUE(until([&] { return buttonLabelled("Disconnect") != nullptr; }));
    buttonLabelled("Disconnect")->clicked();
    // Not a settle: that would wait for the held answer.
    auto held = [&] { return backend.server->faults().holding("DELETE", "/users/me/connected-apps/:clientId"); };
    for (int i = 0; i < 100 && !held(); ++i) {
        loop.runUntil(held, std::chrono::milliseconds(20));
        while (!held() && gtk_events_pending()) gtk_main_iteration_do(FALSE);
    }
    ASSERT_TRUE(backend.server->faults().holding("DELETE", "/users/me/connected-apps/:clientId"));
    // The row shows its progress in place of its button.
    EXPECT_EQ(page->list()->running(), std::set<std::string>{chairside()});
    EXPECT_EQ(page->list()->disconnectButton(chairside()), nullptr);
    gtk_widget_destroy(GTK_WIDGET(page->gobj()));
    page = nullptr;
    backend.server->faults().release("DELETE", "/users/me/connected-apps/:clientId");
    auto repository = platform::read(*container, connectedAppsRepositoryProvider);
    platform::Future<ConnectedAppsResult> listing;
    ASSERT_TRUE(until([&] {
        if (!listing.valid() || (listing.isReady() && !listing.get().apps.empty())) listing = repository->listConnectedApps();
        return listing.isReady() && listing.get().apps.empty();
    })) << "revoked on the server all the same";
    for (int i = 0; i < 20; ++i) vt::settle(loop, 1);
    EXPECT_EQ(snackbars->currentMessage(), "");
}

}  // namespace
}  // namespace quorvane
