#pragma once
// What the sign-in screen tests share: GTK on the test display with the
// theme, a virtual-time loop, the local backend in this process on a free
// loopback port (its requests counted), and a container wired as the
// start-up wires it: the credential store over a preferences file in a
// private folder, with a keyring held in memory.
#include <atk/atk.h>
#include <gtk/gtk.h>
#include <gtkmm/entry.h>
#include <gtkmm/window.h>

#include <atomic>
#include <filesystem>
#include <map>
#include <mutex>
#include <thread>

#include "../view_test_support.h"
#include "app/api/vexo_instance.h"
#include "app/config/root/root_providers.h"
#include "app/config/router/app_router.h"
#include "app/config/router/router_hooks.h"
#include "app/config/theme/theme_style.h"
#include "app/services/auth/session/session_end.h"
#include "app/services/auth/session/session_hooks.h"
#include "app/services/auth/session/session_rest_hooks.h"
#include "app/services/auth/store/secure_credential_preferences.h"
#include "app/services/auth/store/session_preferences.h"
#include "app/services/auth/store/tessel_secure_key_value_store.h"
#include "app/startup/startup.h"
#include "app/utils/storage.h"
#include "app/utils/window.h"
#include "app/views/auth/login/login_hooks.h"
#include "app/views/auth/login/login_page.h"
#include "app/views/main/main_page.h"
#include "devserver/server/dev_server.h"
#include "platform/prefs/file_preferences.h"
#include "platform/router/router.h"
#include "../../services/auth/store/memory_store.h"

namespace quorvane::authviewtest {

inline constexpr const char* kDemoEmail = "demo@quorvane.test";
inline constexpr const char* kDemoPassword = "test-demo-password";

using store_testing::MemoryKeyring;

inline std::string accessibleName(Gtk::Widget& w) {
    AtkObject* a = gtk_widget_get_accessible(GTK_WIDGET(w.gobj()));
    const char* n = a ? atk_object_get_name(a) : nullptr;
    return n ? n : "";
}
inline AtkRole accessibleRole(Gtk::Widget& w) {
    return atk_object_get_role(gtk_widget_get_accessible(GTK_WIDGET(w.gobj())));
}

class AuthViewTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        viewtest::startGtk();
        ThemeStyle::instance().apply(Brightness::light, false);
    }

    void SetUp() override {
        char pattern[] = "/tmp/qv-auth-view-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        setDisplacedSessionLatch(false);
        PendingOAuthAuthorize::clear();
        routerHooks = std::make_shared<RouterHooks>(RouterHooks::defaults());
        routerHooks->pages["login"] = buildLoginPage;
        routerHooks->pages["main"] = buildMainPage;
        if (!inProcessBackend) return;
        devserver::DevServerOptions options;
        options.port = 0;
        options.demoEmail = kDemoEmail;
        options.demoPassword = kDemoPassword;
        options.signingKey = "a signing key for the view tests, 32+ bytes";
        options.passwordHashIterations = 1000;
        for (const auto& [k, v] : backendSettings) options.settings[k] = v;
        if (backendGrpc) options.grpcPort = 0;
        options.requestLog = [this](const std::string& line) {
            std::lock_guard lock(logMutex);
            requestLines.push_back(line);
        };
        options.mailbox = [this](const std::string& line) {
            std::lock_guard lock(logMutex);
            mails.push_back(line);
        };
        if (tuneBackend) tuneBackend(options);
        server = std::make_unique<devserver::DevServer>(std::move(options));
        server->start();
        backendUrl = server->baseUrl();
    }

    void TearDown() override {
        window.reset();
        viewtest::settle(loop, 2);
        container.reset();
        loop.runUntilIdle();
        Storage::reset();
        store.reset();
        plain.reset();
        loop.runUntilIdle();
        server.reset();
        PendingOAuthAuthorize::clear();
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }

    void openStore() {
        plain = store_testing::openPlain(loop, dir + "/preferences.json");
        auto secure = SecureCredentialPreferences::open(plain, keyring, false);
        loop.runUntilIdle();
        store = secure.get();
        Storage::ensureInitialized(store).ignore();
        loop.runUntilIdle();
    }

    // The root container as the start-up builds it, over the backend.
    platform::ProviderContainer& makeContainer(std::vector<platform::ProviderOverride> extra = {}) {
        if (!store) openStore();
        ApiConfig config = apiConfig();
        config.apiBaseUrl = backendUrl;
        RestoredWindow restored{std::make_shared<WindowPreferences>(), false};
        platform::ProviderContainer::Options options = rootContainerOptions(store, restored);
        options.overrides.push_back(apiConfigProvider.overrideWithValue(config));
        for (auto& o : sessionRootOverrides()) options.overrides.push_back(std::move(o));
        // As the start-up sets it: a pushed page's location is the location.
        options.overrides.push_back(platform::imperativePushBecomesLocationProvider.overrideWithValue(true));
        options.overrides.push_back(loginHooksProvider.overrideWithValue(loginHooks));
        for (const auto& o : wiredOverrides) options.overrides.push_back(o);
        for (auto& o : extra) options.overrides.push_back(std::move(o));
        // After the wiring's: a test that wires the areas reads theirs.
        options.overrides.push_back(
            routerHooksProvider.overrideWithValue(std::shared_ptr<const RouterHooks>(routerHooks)));
        container = std::make_unique<platform::ProviderContainer>(std::move(options));
        return *container;
    }

    // Shows `content` in a window of the given size.
    void show(Gtk::Widget& content, int width = 1000, int height = 900) {
        window = std::make_unique<Gtk::Window>();
        window->set_default_size(width, height);
        window->add(content);
        window->show_all();
        viewtest::settle(loop);
    }

    // Requests the local backend answered whose line starts with `prefix`
    // ("POST /public/waitlist"). The server writes its line just after the
    // answer, so this waits (briefly, on its thread) for at least `atLeast`.
    std::size_t requestsTo(const std::string& prefix, std::size_t atLeast = 0) {
        auto count = [&] {
            std::lock_guard lock(logMutex);
            std::size_t n = 0;
            for (const auto& l : requestLines)
                if (l.rfind(prefix, 0) == 0) ++n;
            return n;
        };
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (count() < atLeast && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
        return count();
    }

    template <class W>
    W* find(const std::string& name) {
        auto found = viewtest::findAll(window.get(), name);
        return found.empty() ? nullptr : dynamic_cast<W*>(found.front());
    }

    // Runs the loop, moving virtual time on in 50 ms steps, until `done()`
    // holds (at most 30 virtual seconds): for flows that wait on timers.
    template <class P>
    bool runAdvancing(P done) {
        for (int i = 0; i < 600 && !done(); ++i) {
            if (beforeAdvance) beforeAdvance();
            loop.advance(std::chrono::milliseconds(50));
            loop.runUntilIdle();
            // Bounded, as viewtest::settle is: an animation slower to draw
            // than the frame clock's interval always has a frame due.
            const gint64 until = g_get_monotonic_time() + 250 * 1000;
            while (gtk_events_pending() && g_get_monotonic_time() < until) gtk_main_iteration_do(false);
        }
        // Answers from a backend in another thread take real time, which
        // thirty virtual seconds may pass before on a loaded machine.
        if (!done()) viewtest::runUntil(loop, done);
        viewtest::settle(loop, 2);
        return done();
    }

    // Types `text` into `entry` as one change.
    void type(Gtk::Entry& entry, const std::string& text) {
        entry.grab_focus();
        entry.set_text(text);
        viewtest::settle(loop, 2);
    }

    // Off: the test names its backend in backendUrl itself.
    bool inProcessBackend = true;
    // Settings of the backend in this process ("grpc-areas"), set before SetUp.
    std::map<std::string, std::string> backendSettings;
    // Changes the in-process backend's options before it starts.
    std::function<void(devserver::DevServerOptions&)> tuneBackend;
    // The backend in this process also answers gRPC (on a free port).
    bool backendGrpc = false;
    // Runs before runAdvancing moves virtual time on.
    std::function<void()> beforeAdvance;
    std::string backendUrl;
    platform::TestEventLoop loop;
    std::string dir;
    std::unique_ptr<devserver::DevServer> server;
    std::mutex logMutex;
    std::vector<std::string> requestLines;
    // What the local backend mailed, one line each.
    std::vector<std::string> mails;
    std::shared_ptr<MemoryKeyring> keyring = std::make_shared<MemoryKeyring>();
    std::shared_ptr<platform::FilePreferences> plain;
    std::shared_ptr<SecureCredentialPreferences> store;
    // What the production wiring puts into the root, for tests that wire
    // the areas as the start-up does.
    std::vector<platform::ProviderOverride> wiredOverrides;
    // What the routers read; the login page is in it. Tests add pages and
    // replace hooks here, before or after making the container.
    std::shared_ptr<RouterHooks> routerHooks;
    // The sign-in screens' hooks of the container; no outside browser opens.
    LoginHooks loginHooks = [] {
        LoginHooks hooks = LoginHooks::defaults();
        hooks.openExternal = [](const std::string&) {};
        return hooks;
    }();
    std::unique_ptr<platform::ProviderContainer> container;
    std::unique_ptr<Gtk::Window> window;
};

}  // namespace quorvane::authviewtest
