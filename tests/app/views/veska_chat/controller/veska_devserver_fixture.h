#pragma once
// The application's root container built as the start-up builds it (the
// start-up's overrides, the session's, every arrived area's) over the local
// backend run in this process, with the demo member signed in. The backend
// answers on its own threads; the client's pauses pass on the loop's
// virtual clock.
#include <gtest/gtest.h>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <vector>
#include <string>

#include "app/api/api_config.h"
#include "app/api/poll_etag_interceptor.h"
#include "app/api/vexo_instance.h"
#include "app/config/quorvane_app/production_wiring.h"
#include "app/services/auth/session/auth_controller.h"
#include "app/services/auth/session/session_rest_hooks.h"
#include "app/services/auth/session/session_state.h"
#include "app/services/auth/store/secure_credential_preferences.h"
#include "app/startup/startup.h"
#include "app/utils/storage.h"
#include "devserver/areas/assistant/assistant_api.h"
#include "devserver/server/dev_server.h"
#include "platform/async/test_event_loop.h"
#include "platform/state/providers.h"
#include "tests/app/services/auth/store/memory_store.h"

namespace quorvane::veska_test {

inline constexpr const char* kDemoEmail = "demo@quorvane.test";
inline constexpr const char* kDemoPassword = "test-demo-password";

class VeskaDevserverApp {
public:
    explicit VeskaDevserverApp(platform::TestEventLoop& loop, std::function<void()> pumpUi = {})
        : loop_(loop), pumpUi_(std::move(pumpUi)) {}
    ~VeskaDevserverApp() {
        container.reset();
        loop_.runUntilIdle();
        Storage::reset();
        store.reset();
        plain.reset();
        server.reset();
        std::error_code ec;
        if (!dir.empty()) std::filesystem::remove_all(dir, ec);
    }

    void start() {
        // The backend's clock is the system's; the client's wall clock reads
        // the same, so "10 minutes ago" means what it says. In the first
        // quarter hour of a day both read a quarter hour earlier, so that
        // the seeded "10 minutes ago" is still on today's date.
        const std::time_t real = std::time(nullptr);
        std::tm local{};
        localtime_r(&real, &local);
        const std::int64_t shift = local.tm_hour == 0 && local.tm_min < 15 ? -15 * 60 : 0;
        loop_.setWallTime(std::chrono::time_point_cast<platform::Duration>(std::chrono::system_clock::now() +
                                                                           std::chrono::seconds(shift)));
        devserver::DevServerOptions options;
        options.clock = [shift] { return static_cast<std::int64_t>(std::time(nullptr)) + shift; };
        options.port = 0;
        options.grpcPort = 0;
        options.demoEmail = kDemoEmail;
        options.demoPassword = kDemoPassword;
        options.signingKey = "a signing key for the conversation's tests";
        options.passwordHashIterations = 1000;
        options.testFaults = true;
        options.extraAreas.push_back(devserver::areaMaker<devserver::AssistantControlsArea>());
        options.settings["assistant-pause"] = "0";
        for (const auto& [k, v] : settings) options.settings[k] = v;
        auto log = requests;
        options.requestLog = [log](const std::string& line) {
            std::lock_guard lock(log->mutex);
            log->lines.push_back(line);
        };
        server = std::make_unique<devserver::DevServer>(std::move(options));
        server->start();

        char pattern[] = "/tmp/qv-veska-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        PollEtagInterceptor::instance()->clear();
        plain = store_testing::openPlain(loop_, dir + "/preferences.json");
        auto secure = SecureCredentialPreferences::open(plain, keyring, false);
        loop_.runUntilIdle();
        store = secure.get();
        Storage::ensureInitialized(store).ignore();
        loop_.runUntilIdle();

        ApiConfig config = apiConfig();
        config.apiBaseUrl = server->baseUrl();
        platform::ProviderContainer::Options root = rootContainerOptions(store, RestoredWindow{});
        for (auto& o : sessionRootOverrides()) root.overrides.push_back(std::move(o));
        root.overrides.push_back(linkOpenerOverride());
        for (auto& o : arrivedAreaOverrides()) root.overrides.push_back(std::move(o));
        root.overrides.push_back(apiConfigProvider.overrideWithValue(config));
        for (auto& o : overrides) root.overrides.push_back(std::move(o));
        overrides.clear();
        container = std::make_unique<platform::ProviderContainer>(std::move(root));

        auto controller = platform::notifier(*container, authControllerProvider);
        auto done = controller->login(kDemoEmail, kDemoPassword);
        ASSERT_TRUE(runUntil([&] { return done.isReady(); }));
        ASSERT_EQ(platform::read(*container, getAuthStatusProvider), AuthStatus::authenticated);
    }

    bool runUntil(const std::function<bool()>& done, int rounds = 1500) {
        for (int i = 0; i < rounds && !done(); ++i) {
            if (pumpUi_) pumpUi_();
            if (loop_.runUntil(done, std::chrono::milliseconds(20))) break;
            if (loop_.pendingTimers() > 0) loop_.advanceOpen(std::chrono::milliseconds(20));
        }
        if (pumpUi_) pumpUi_();
        return done();
    }

    // The test faults of the assistant area.
    void faults(const nlohmann::ordered_json& body) {
        httplib::Client http("127.0.0.1", server->port());
        auto set = http.Post("/test/assistant", body.dump(), "application/json");
        ASSERT_TRUE(set);
        ASSERT_EQ(set->status, 200);
    }

    // The requests the backend answered, "METHOD /path status", one a line.
    struct RequestLog {
        std::mutex mutex;
        std::vector<std::string> lines;
    };
    std::size_t requestCount(const std::string& prefix) {
        std::lock_guard lock(requests->mutex);
        std::size_t n = 0;
        for (const auto& l : requests->lines)
            if (l.rfind(prefix, 0) == 0) ++n;
        return n;
    }

    // Settings of the backend, set before start() ("assistant-pause").
    std::map<std::string, std::string> settings;
    // The test's own providers (a clipboard), set before start(); they come
    // after the application's own.
    std::vector<platform::ProviderOverride> overrides;
    std::shared_ptr<RequestLog> requests = std::make_shared<RequestLog>();
    std::unique_ptr<devserver::DevServer> server;
    std::unique_ptr<platform::ProviderContainer> container;
    std::shared_ptr<store_testing::MemoryKeyring> keyring = std::make_shared<store_testing::MemoryKeyring>();
    std::shared_ptr<platform::FilePreferences> plain;
    std::shared_ptr<SecureCredentialPreferences> store;
    std::string dir;

private:
    platform::TestEventLoop& loop_;
    std::function<void()> pumpUi_;
};

}  // namespace quorvane::veska_test
