#pragma once
// What the member-list probes share: the local backend's own member records
// as its list answers them, the GLib loop run until a condition holds, a
// user repository over a loopback server with its transport warmed up, and
// their figures in milliseconds with the median of runs.
#include <httplib.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <memory>
#include <optional>
#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/api/vexo_instance.h"
#include "app/repositories/user/user_repository.h"
#include "devserver/server/dev_server.h"
#include "platform/async/glib_event_loop.h"

namespace quorvane::bench {

using BenchClock = std::chrono::steady_clock;

inline double benchMs(BenchClock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

inline double benchMedian(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The seeded members of a local backend started for the purpose, read as
// its first list page (`query` after "/users?").
inline std::vector<nlohmann::ordered_json> seededMemberRecords(const std::string& query = "limit=500&offset=0") {
    using Json = nlohmann::ordered_json;
    devserver::DevServerOptions options;
    options.port = 0;
    options.demoEmail = "demo@quorvane.test";
    options.demoPassword = "bench-demo-password";
    options.signingKey = "a signing key for the bench, 32+ bytes";
    options.passwordHashIterations = 1000;
    devserver::DevServer server(options);
    server.start();
    httplib::Client client("127.0.0.1", server.port());
    // The internal accounts are listed for an administrator only.
    const bool internal = query.find("includeInternalAccounts=true") != std::string::npos;
    const std::string email = internal ? std::string("alex.morgan@quorvane.test") : options.demoEmail;
    auto signIn = client.Post("/sso/public/auth/v2", Json{{"email", email}, {"password", options.demoPassword}}.dump(),
                              "application/json");
    if (!signIn || signIn->status != 200) throw std::runtime_error("the local backend refused the sign-in");
    const std::string token = Json::parse(signIn->body).value("access_token", "");
    auto list = client.Get(("/users?" + query).c_str(), httplib::Headers{{"Authorization", "Bearer " + token}});
    if (!list || list->status != 200) throw std::runtime_error("the local backend refused the member list");
    Json body = Json::parse(list->body);
    const Json& records = body.is_object() && body.contains("data") ? body["data"] : body;
    return std::vector<Json>(records.begin(), records.end());
}

// Runs `start` on the loop and the loop until `done` says so.
template <class Start, class Done>
void runLoopUntil(platform::GLibEventLoop& loop, Start start, Done done) {
    loop.post([&] { start(); });
    platform::TimerHandle poll = loop.postPeriodic(std::chrono::milliseconds(1), [&] {
        if (done()) loop.quit();
    });
    loop.run();
    poll.cancel();
}

// The user repository over the API at `port`, as a signed-in app holds it:
// the transport has answered once, so its first-use set-up is not counted.
inline std::shared_ptr<UserRepository> warmedUserRepository(platform::GLibEventLoop& loop, int port) {
    ApiConfig config;
    config.apiBaseUrl = "http://127.0.0.1:" + std::to_string(port);
    config.oauthClientId = "11111111-2222-3333-4444-555555555555";
    auto hooks = std::make_shared<RestSessionHooks>();
    hooks->currentBearer = []() -> std::optional<std::string> { return std::string("bench-token"); };
    auto sso = VexoInstance::create(hooks, config.ssoBaseUrl(), config);
    auto api = VexoInstance::create(hooks, std::nullopt, config);
    bool warmed = false;
    platform::Future<platform::Response> warmUp;
    runLoopUntil(
        loop,
        [&] {
            warmUp = api->client()->get("/users", {{"offset", {"0"}}});
            warmUp.then([&](const platform::Response&) { warmed = true; }).ignore();
        },
        [&] { return warmed; });
    return std::make_shared<UserRepositoryImpl>(sso, api);
}

}  // namespace quorvane::bench
