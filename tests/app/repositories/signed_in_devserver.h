#pragma once
// The local backend in this process with the demo member signed in: the
// API client of its base URL carries the member's access token.
#include <nlohmann/json.hpp>

#include <grpcpp/create_channel.h>
#include <grpcpp/security/credentials.h>

#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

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

// The same for a loopback server whose failed GETs the shared client
// retries after waits on the loop's virtual clock.
template <class T>
bool settleWithRetriesOn(platform::TestEventLoop& loop, const platform::Future<T>& f) {
    for (int i = 0; i < 600 && !f.isReady(); ++i) {
        loop.runUntil([&] { return f.isReady(); }, std::chrono::milliseconds(15));
        if (!f.isReady()) loop.advanceOpen(std::chrono::milliseconds(100));
    }
    return f.isReady();
}

// Options with a gRPC listener and each request line kept in `lines`.
inline devserver::DevServerOptions devserverOptionsWithGrpc(std::mutex& mutex, std::vector<std::string>& lines) {
    devserver::DevServerOptions options = devserverOptions();
    options.grpcPort = 0;
    options.requestLog = [&mutex, &lines](const std::string& line) {
        std::lock_guard lock(mutex);
        lines.push_back(line);
    };
    return options;
}

// A backend in this process, started, whose request lines go to `lines`.
inline std::unique_ptr<devserver::DevServer> startLoggingDevserver(devserver::DevServerOptions options, std::mutex& mutex,
                                                                   std::vector<std::string>& lines) {
    options.requestLog = [&mutex, &lines](const std::string& line) {
        std::lock_guard lock(mutex);
        lines.push_back(line);
    };
    auto server = std::make_unique<devserver::DevServer>(std::move(options));
    server->start();
    return server;
}

// The API configuration of a client of that backend, with the poll cache
// of an earlier client emptied.
inline ApiConfig devserverApiConfig(const devserver::DevServer& server) {
    ApiConfig config;
    config.apiBaseUrl = "http://127.0.0.1:" + std::to_string(server.port());
    config.oauthClientId = "11111111-2222-3333-4444-555555555555";
    PollEtagInterceptor::instance()->clear();
    return config;
}

// A TLS channel to the server's gRPC listener, trusting its own root.
inline std::shared_ptr<grpc::Channel> devserverGrpcChannel(const devserver::DevServer& server) {
    grpc::SslCredentialsOptions ssl;
    ssl.pem_root_certs = server.grpcRootCertificatePem();
    return grpc::CreateChannel("127.0.0.1:" + std::to_string(server.grpcPort()), grpc::SslCredentials(ssl));
}

struct SignedInDevserver {
    std::unique_ptr<devserver::DevServer> server;
    testing_api::FakeSession session;
    std::shared_ptr<VexoInstance> api;

    // Signed in as the demo member, or the seeded member of `email`.
    void start(platform::TestEventLoop& loop, devserver::DevServerOptions options = devserverOptions(),
               const std::string& email = "demo@quorvane.test") {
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
                                         {"email", email}, {"password", "test-demo-password"}}));
        if (settleOn(loop, f) && !f.hasError() && f.get().data.json())
            session.bearer = f.get().data.json()->value("access_token", "");
    }
};

}  // namespace quorvane::testing_repositories
