#pragma once
// What the repository tests' loopback servers share: answers queued per route,
// writing one into a reply, and a report transport that sends nothing.
#include <httplib.h>

#include <nlohmann/json.hpp>

#include <chrono>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "platform/sentry/transport.h"

namespace repository_test {

using Json = nlohmann::ordered_json;

class NoTransport : public platform::sentry::Transport {
public:
    void send(platform::sentry::Envelope) override {}
    void sendNow(const platform::sentry::Envelope&, std::chrono::milliseconds) override {}
    bool flush(std::chrono::milliseconds) override { return true; }
    void close() override {}
};

// Answers queued per route name; a route without queued answers gives its
// default.
class Script {
public:
    void push(const std::string& route, int status, Json body = Json::object()) {
        std::lock_guard lock(mutex_);
        queued_[route].push_back({status, std::move(body)});
    }
    // The API client retries failed reads: a failure every time.
    void pushEvery(const std::string& route, int status, Json body = Json::object()) {
        for (int i = 0; i < 10; ++i) push(route, status, body);
    }
    void clear(const std::string& route) {
        std::lock_guard lock(mutex_);
        queued_.erase(route);
    }
    std::pair<int, Json> next(const std::string& route, std::pair<int, Json> fallback) {
        std::lock_guard lock(mutex_);
        auto& q = queued_[route];
        if (q.empty()) return fallback;
        auto out = q.front();
        q.pop_front();
        return out;
    }

private:
    std::mutex mutex_;
    std::map<std::string, std::deque<std::pair<int, Json>>> queued_;
};

inline void answer(httplib::Response& res, const std::pair<int, Json>& a) {
    res.status = a.first;
    res.set_content(a.second.dump(), "application/json");
}

}  // namespace repository_test
