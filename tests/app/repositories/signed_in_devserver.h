#pragma once
// The local backend in this process with the demo member signed in: the
// API client of its base URL carries the member's access token.
#include <nlohmann/json.hpp>

#include <chrono>
#include <memory>
#include <thread>

#include "app/api/poll_etag_interceptor.h"
#include "app/api/vexo_instance.h"
#include "devserver/server/dev_server.h"
#include "platform/async/test_event_loop.h"
#include "tests/app/api/fake_session.h"

namespace quorvane::testing_repositories {

inline devserver::DevServerOptions devserverOptions() {
    devserver::DevServerOptions options;
    options.port = 0;
    options.demoEmail = "demo@quorvane.test";
    options.demoPassword = "test-demo-password";
    options.signingKey = "a signing key for tests, 32+ bytes long";
    options.passwordHashIterations = 1000;
    return options;
}

// Runs `loop` until `f` settles; the server answers on its own threads.
template <class T>
bool settleOn(platform::TestEventLoop& loop, const platform::Future<T>& f) {
    for (int i = 0; i < 2000 && !f.isReady(); ++i) {
        loop.runUntilIdle();
        if (!f.isReady()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    loop.runUntilIdle();
    return f.isReady();
}

struct SignedInDevserver {
    std::unique_ptr<devserver::DevServer> server;
    testing_api::FakeSession session;
    std::shared_ptr<VexoInstance> api;

    void start(platform::TestEventLoop& loop, devserver::DevServerOptions options = devserverOptions()) {
        server = std::make_unique<devserver::DevServer>(std::move(options));
        server->start();
        ApiConfig config;
        config.apiBaseUrl = "http://127.0.0.1:" + std::to_string(server->port());
        config.oauthClientId = "11111111-2222-3333-4444-555555555555";
        PollEtagInterceptor::instance()->clear();
        auto sso = VexoInstance::create(session.hooks(), config.ssoBaseUrl(), config);
        api = VexoInstance::create(session.hooks(), std::nullopt, config);
        auto f = sso->client()->post("/public/auth/v2",
                                     platform::RequestData::json(nlohmann::ordered_json{
                                         {"email", "demo@quorvane.test"}, {"password", "test-demo-password"}}));
        if (settleOn(loop, f) && !f.hasError() && f.get().data.json())
            session.bearer = f.get().data.json()->value("access_token", "");
    }
};

}  // namespace quorvane::testing_repositories
