#pragma once
// The local backend for the NPI tests: its request log counted, the demo
// member signed in, and a preferences store that holds the bearer or not.
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "app/api/vexo_instance.h"
#include "app/services/auth/store/credential_keys.h"
#include "platform/async/test_event_loop.h"
#include "platform/prefs/preferences.h"
#include "tests/app/api/fake_session.h"
#include "tests/devserver/dev_server_fixture.h"
#include "tests/platform/prefs/memory_preferences.h"

namespace npi_test {

// The three seeded registry records and a well-formed number that is not one.
inline constexpr const char* kDanaNpi = "1234567893";
inline constexpr const char* kMarcusNpi = "1987654328";
inline constexpr const char* kUnknownNpi = "1555666779";

using NpiPreferences = quorvane::testing::MemoryPreferences;

class NpiBackendTest : public quorvane::devserver::testing::DevServerTest {
protected:
    void SetUp() override {
        auto options = quorvane::devserver::testing::testOptions(clock_);
        options.requestLog = [this](const std::string& line) {
            std::lock_guard<std::mutex> lock(logMutex);
            log.push_back(line);
        };
        startServer(std::move(options));
        config.apiBaseUrl = "http://127.0.0.1:" + std::to_string(server_->port());
        config.oauthClientId = "11111111-2222-3333-4444-555555555555";
        session.bearer = api().signIn().access;
        api_client = quorvane::VexoInstance::create(session.hooks(), std::nullopt, config);
    }
    void TearDown() override {
        api_client.reset();
        loop.runUntilIdle();
        DevServerTest::TearDown();
    }
    // Requests whose log line holds `fragment` ("/public/npi/").
    int requestsTo(const std::string& fragment) {
        std::lock_guard<std::mutex> lock(logMutex);
        int n = 0;
        for (const auto& line : log) n += line.find(fragment) != std::string::npos ? 1 : 0;
        return n;
    }
    template <class T>
    T settle(platform::Future<T> f) {
        loop.runUntilIdle();
        EXPECT_TRUE(f.isReady());
        return f.get();
    }
    void storeBearer() { prefs.values[quorvane::kAuthenticatedUserToken] = *session.bearer; }

    platform::TestEventLoop loop;
    testing_api::FakeSession session;
    quorvane::ApiConfig config;
    std::shared_ptr<quorvane::VexoInstance> api_client;
    NpiPreferences prefs;
    std::mutex logMutex;
    std::vector<std::string> log;
};

}  // namespace npi_test
