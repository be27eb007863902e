#pragma once
// An ingest endpoint on loopback that keeps every envelope it is sent.
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace sentry_test {

struct ReceivedItem {
    nlohmann::ordered_json header;
    nlohmann::ordered_json payload;
    std::string rawPayload;
};

struct ReceivedEnvelope {
    std::string path;
    std::string auth;
    std::string contentType;
    std::string body;
    nlohmann::ordered_json header;
    std::vector<ReceivedItem> items;
};

class FakeIngest {
public:
    FakeIngest() {
        server_.Post(R"(/api/(\d+)/envelope/)", [this](const httplib::Request& req, httplib::Response& res) {
            {
                std::unique_lock<std::mutex> lock(mutex_);
                gateCv_.wait(lock, [this] { return !held_; });
                received_.push_back(parse(req));
            }
            cv_.notify_all();
            res.status = status_;
            res.set_content("{}", "application/json");
        });
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // stop() only ends a loop that has started.
        while (!server_.is_running()) std::this_thread::yield();
    }
    ~FakeIngest() {
        release();
        server_.stop();
        thread_.join();
    }

    int port() const { return port_; }
    std::string dsn(const std::string& project = "42") const {
        return "http://publickey@127.0.0.1:" + std::to_string(port_) + "/" + project;
    }
    // Holds every request until release(): shows that captures do not wait.
    void hold() {
        std::lock_guard<std::mutex> lock(mutex_);
        held_ = true;
    }
    void release() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            held_ = false;
        }
        gateCv_.notify_all();
    }
    void setStatus(int s) { status_ = s; }

    std::vector<ReceivedEnvelope> received() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return received_;
    }
    std::size_t count() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return received_.size();
    }
    // The payloads of every item of one type, in arrival order.
    std::vector<nlohmann::ordered_json> payloads(const std::string& type) const {
        std::vector<nlohmann::ordered_json> out;
        for (const auto& env : received())
            for (const auto& item : env.items)
                if (item.header.value("type", "") == type) out.push_back(item.payload);
        return out;
    }

private:
    static ReceivedEnvelope parse(const httplib::Request& req) {
        ReceivedEnvelope env;
        env.path = req.path;
        env.auth = req.get_header_value("X-Sentry-Auth");
        env.contentType = req.get_header_value("Content-Type");
        env.body = req.body;
        std::istringstream in(req.body);
        std::string line;
        if (std::getline(in, line)) env.header = nlohmann::ordered_json::parse(line, nullptr, false);
        while (std::getline(in, line)) {
            if (line.empty()) continue;
            ReceivedItem item;
            item.header = nlohmann::ordered_json::parse(line, nullptr, false);
            std::string payload;
            if (!std::getline(in, payload)) break;
            item.rawPayload = payload;
            item.payload = nlohmann::ordered_json::parse(payload, nullptr, false);
            env.items.push_back(std::move(item));
        }
        return env;
    }

    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    int status_ = 200;
    mutable std::mutex mutex_;
    std::condition_variable cv_;
    std::condition_variable gateCv_;
    bool held_ = false;
    std::vector<ReceivedEnvelope> received_;
};

}  // namespace sentry_test
