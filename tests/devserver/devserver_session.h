#pragma once
// What the app's tests against the local backend program share: start it on
// a free port, sign a demo member in, ask it over plain HTTP, and run the
// test loop with the network until something holds.
#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "app/api/api_config.h"
#include "platform/async/test_event_loop.h"
#include "tests/devserver/devserver_program.h"

namespace devserver_session {

using Json = nlohmann::ordered_json;

// Starts the program with `args` (add "--port", "0") and reads the port it
// listens on from its first line.
inline void start(devserver_program::Child& child, const std::vector<std::string>& args, int& port) {
    ASSERT_NO_FATAL_FAILURE(devserver_program::spawn(child, args, devserver_program::cleanEnvironment("/nonexistent")));
    std::smatch m;
    const std::string listening = child.readLine();
    ASSERT_TRUE(std::regex_search(listening, m, std::regex(R"(127\.0\.0\.1:(\d+))"))) << listening;
    port = std::stoi(m[1]);
}

// The app's settings for the backend on `port`.
inline quorvane::ApiConfig apiConfig(int port) {
    quorvane::ApiConfig config;
    config.apiBaseUrl = "http://127.0.0.1:" + std::to_string(port);
    config.oauthClientId = "11111111-2222-3333-4444-555555555555";
    return config;
}

// A seeded member's bearer; empty when the sign-in was refused.
inline std::string signIn(int port, const std::string& email = "demo@quorvane.test") {
    httplib::Client client("127.0.0.1", port);
    auto r = client.Post("/sso/public/auth/v2", Json{{"email", email}, {"password", "quorvane-demo"}}.dump(),
                         "application/json");
    if (!r || r->status != 200) return "";
    return Json::parse(r->body).value("access_token", "");
}

// GET or POST as the bearer's member: the answer's JSON on 200, the status
// alone on any other, null without an answer.
inline Json call(int port, const std::string& bearer, const std::string& method, const std::string& path,
                 const Json& body = nullptr) {
    httplib::Client client("127.0.0.1", port);
    httplib::Headers auth{{"Authorization", "Bearer " + bearer}};
    auto r = method == "GET"   ? client.Get(path, auth)
             : method == "PUT" ? client.Put(path, auth, body.dump(), "application/json")
                               : client.Post(path, auth, body.dump(), "application/json");
    if (!r) return Json();
    if (r->status != 200) return Json(r->status);
    return r->body.empty() ? Json::object() : Json::parse(r->body);
}

// Runs the loop with the network until `until` holds; pending timers move on
// the virtual clock by `step` each round. `also` runs after each round (a
// test pumps its windows there).
inline bool awaitOn(platform::TestEventLoop& loop, const std::function<bool()>& until,
                    std::chrono::milliseconds step = std::chrono::milliseconds(50),
                    const std::function<void()>& also = {}) {
    for (int i = 0; i < 4000; ++i) {
        loop.runUntilIdle();
        if (also) also();
        if (until()) return true;
        if (loop.pendingTimers() > 0) loop.advance(step);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

}  // namespace devserver_session
