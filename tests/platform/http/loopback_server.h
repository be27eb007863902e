#pragma once
// A real HTTP server on 127.0.0.1 for transport tests. Program its routes
// with server(), then start(). Every request is recorded. Handlers that must
// stall wait on the gate, which teardown opens.
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace testing_http {

struct SeenRequest {
    std::string method;
    std::string path;
    httplib::Headers headers;
    httplib::Params params;
    std::string body;
    std::string header(const std::string& name) const {
        auto it = headers.find(name);
        return it == headers.end() ? "" : it->second;
    }
    bool hasHeader(const std::string& name) const { return headers.find(name) != headers.end(); }
};

class LoopbackServer {
public:
    LoopbackServer() : LoopbackServer(std::make_unique<httplib::Server>()) {}
    explicit LoopbackServer(std::unique_ptr<httplib::Server> server) : server_(std::move(server)) {
        // One request per connection: a stopped server never waits on idle
        // keep-alive connections.
        server_->set_keep_alive_max_count(1);
        server_->set_tcp_nodelay(true);
        server_->set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
            std::lock_guard<std::mutex> lock(mutex_);
            open_[&req] = seen_.size();
            seen_.push_back(SeenRequest{req.method, req.path, req.headers, req.params, req.body});
            seenCv_.notify_all();
            return httplib::Server::HandlerResponse::Unhandled;
        });
        // The body is read after routing starts: fill it in afterwards.
        server_->set_post_routing_handler([this](const httplib::Request& req, httplib::Response&) {
            std::lock_guard<std::mutex> lock(mutex_);
            auto it = open_.find(&req);
            if (it == open_.end()) return;
            seen_[it->second].body = req.body;
            seen_[it->second].params = req.params;
            open_.erase(it);
        });
    }
    ~LoopbackServer() { stop(); }

    httplib::Server& server() { return *server_; }

    void start() {
        port_ = server_->bind_to_any_port("127.0.0.1");
        if (port_ <= 0) throw std::runtime_error("cannot bind a loopback port");
        thread_ = std::thread([this] { server_->listen_after_bind(); });
        // stop() before the listener runs would be lost: wait until it does.
        auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!server_->is_running() && std::chrono::steady_clock::now() < deadline) std::this_thread::yield();
    }

    void stop() {
        openGate();
        if (thread_.joinable()) {
            server_->stop();
            thread_.join();
        }
    }

    int port() const { return port_; }
    std::string url(const std::string& path = "", const std::string& scheme = "http") const {
        return scheme + "://127.0.0.1:" + std::to_string(port_) + path;
    }

    std::vector<SeenRequest> requests() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return seen_;
    }
    std::size_t count(const std::string& path) const {
        std::lock_guard<std::mutex> lock(mutex_);
        return countLocked(path);
    }
    // A request the test's loop has handed to the transport reaches the
    // server on the transport's thread, after the loop has gone idle: waits
    // (bounded) until `n` requests for `path` have been seen, then answers
    // how many have.
    std::size_t seenOnceReaching(const std::string& path, std::size_t n,
                                 std::chrono::milliseconds limit = std::chrono::seconds(10)) const {
        std::unique_lock<std::mutex> lock(mutex_);
        seenCv_.wait_for(lock, limit, [&] { return countLocked(path) >= n; });
        return countLocked(path);
    }
    SeenRequest last() const {
        std::lock_guard<std::mutex> lock(mutex_);
        if (seen_.empty()) throw std::runtime_error("no request seen");
        return seen_.back();
    }

    // For a stalling handler: blocks until the gate opens (bounded, so a
    // broken test cannot hang the run).
    void waitGate() {
        std::unique_lock<std::mutex> lock(gateMutex_);
        gateCv_.wait_for(lock, std::chrono::seconds(20), [this] { return gateOpen_; });
    }
    void openGate() {
        {
            std::lock_guard<std::mutex> lock(gateMutex_);
            gateOpen_ = true;
        }
        gateCv_.notify_all();
    }

private:
    std::size_t countLocked(const std::string& path) const {
        std::size_t n = 0;
        for (const auto& r : seen_)
            if (r.path == path) ++n;
        return n;
    }

    std::unique_ptr<httplib::Server> server_;
    std::thread thread_;
    int port_ = 0;
    mutable std::mutex mutex_;
    mutable std::condition_variable seenCv_;
    std::vector<SeenRequest> seen_;
    std::map<const httplib::Request*, std::size_t> open_;
    std::mutex gateMutex_;
    std::condition_variable gateCv_;
    bool gateOpen_ = false;
};

}  // namespace testing_http
