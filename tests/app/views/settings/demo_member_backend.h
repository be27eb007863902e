#pragma once
// The local backend in this process with the demo member signed in, for the
// settings pages' window tests: the overrides that make a container the
// member's, and the request lines the server saw.
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "app/api/api_config.h"
#include "app/api/poll_etag_interceptor.h"
#include "app/config/root/root_providers.h"
#include "app/providers/user/current_uid_provider.h"
#include "app/providers/user/user_lookups.h"
#include "devserver/server/demo_seed.h"
#include "devserver/server/dev_server.h"
#include "tests/app/api/fake_session.h"
#include "tests/app/repositories/signed_in_devserver.h"
#include "tests/platform/prefs/memory_preferences.h"

namespace quorvane::testing_settings {

class DemoMemberBackend {
public:
    ~DemoMemberBackend() { stop(); }
    // Started with `settings`; false when the member could not sign in. The
    // demo member unless another seeded member's name and e-mail are given.
    bool start(const std::map<std::string, std::string>& settings = {}, std::string memberName = "dana-reyes",
               std::string email = "demo@quorvane.test") {
        memberName_ = std::move(memberName);
        devserver::DevServerOptions options = testing_repositories::devserverOptions();
        for (const auto& [k, v] : settings) options.settings[k] = v;
        options.requestLog = [this](const std::string& line) {
            std::lock_guard lock(mutex_);
            log_.push_back(line);
        };
        server = std::make_unique<devserver::DevServer>(std::move(options));
        server->start();
        config_.apiBaseUrl = "http://127.0.0.1:" + std::to_string(server->port());
        config_.oauthClientId = "11111111-2222-3333-4444-555555555555";
        PollEtagInterceptor::instance()->clear();
        httplib::Client client("127.0.0.1", server->port());
        auto r = client.Post("/sso/public/auth/v2",
                             nlohmann::ordered_json{{"email", email}, {"password", "test-demo-password"}}
                                 .dump(),
                             "application/json");
        if (!r || r->status != 200) return false;
        session = std::make_unique<testing_api::FakeSession>();
        session->bearer = nlohmann::ordered_json::parse(r->body).value("access_token", "");
        return true;
    }
    void stop() {
        if (server) server->stop();
    }
    // The API base, the session, the member's ids and memory preferences.
    std::vector<platform::ProviderOverride> overrides() const {
        const std::string me = devserver::demoMemberId(memberName_);
        return {apiConfigProvider.overrideWithValue(config_),
                restSessionHooksProvider.overrideWithValue(session->hooks()),
                currentUIDAsyncProvider.overrideWithValue(me),
                currentUserIdProvider.overrideWithValue(std::optional<std::string>(me)),
                sharedPreferencesProvider.overrideWithValue(
                    std::shared_ptr<platform::Preferences>(std::make_shared<testing::MemoryPreferences>()))};
    }
    // How many request lines start with `prefix` ("DELETE /watermarks/").
    int requests(const std::string& prefix) {
        std::lock_guard lock(mutex_);
        int n = 0;
        for (const auto& line : log_) n += line.rfind(prefix, 0) == 0;
        return n;
    }

    std::unique_ptr<devserver::DevServer> server;
    std::unique_ptr<testing_api::FakeSession> session;

private:
    ApiConfig config_;
    std::string memberName_ = "dana-reyes";
    std::mutex mutex_;
    std::vector<std::string> log_;
};

}  // namespace quorvane::testing_settings
