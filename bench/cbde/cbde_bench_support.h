#pragma once
// What the education benchmarks share: the local backend in the process,
// answering every request 5 ms late, its sign-in, --runs and the medians.
#include <httplib.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "devserver/server/dev_server.h"

namespace cbde_bench {

using Clock = std::chrono::steady_clock;

inline double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }
inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// --runs N, default 5.
inline int runsOf(int argc, char** argv) {
    int runs = 5;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
    return runs;
}

inline quorvane::devserver::DevServerOptions backendOptions() {
    quorvane::devserver::DevServerOptions o;
    o.port = 0;
    o.demoEmail = "demo@quorvane.test";
    o.demoPassword = "bench-demo-password";
    o.signingKey = "a signing key for the bench, 32+ bytes";
    o.passwordHashIterations = 1000;
    o.latency = std::chrono::milliseconds(5);
    return o;
}

// A seeded member's access token.
inline std::string signIn(int port, const std::string& email) {
    httplib::Client client("127.0.0.1", port);
    auto r = client.Post("/sso/public/auth/v2",
                         nlohmann::ordered_json{{"email", email}, {"password", "bench-demo-password"}}.dump(),
                         "application/json");
    if (!r || r->status != 200) throw std::runtime_error("the local backend refused the sign-in");
    return nlohmann::ordered_json::parse(r->body).value("access_token", "");
}

}  // namespace cbde_bench
