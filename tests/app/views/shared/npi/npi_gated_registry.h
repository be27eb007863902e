#pragma once
// A loopback registry for the NPI views: the public lookup answers the
// record of a known number, "not found" for others, and holds the answer of
// a number the test has gated until it opens the gate, so answers can be
// made to arrive in any order.
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>

namespace npi_views_test {

class GatedRegistry {
public:
    GatedRegistry() {
        server_.Get(R"(/public/npi/(\d+))", [this](const httplib::Request& req, httplib::Response& res) {
            const std::string npi = req.matches[1];
            std::unique_lock<std::mutex> lock(mutex_);
            ++asked_[npi];
            changed_.notify_all();
            // Bounded, so a test that forgets a gate still ends.
            changed_.wait_for(lock, std::chrono::seconds(10), [&] { return gated_.count(npi) == 0 || stopping_; });
            auto known = names_.find(npi);
            if (known == names_.end()) {
                res.set_content(R"({"success":true,"data":{"found":false}})", "application/json");
            } else {
                res.set_content(std::string(R"({"success":true,"data":{"found":true,"firstName":")") +
                                    known->second.first + R"(","lastName":")" + known->second.second + R"("}})",
                                "application/json");
            }
            ++answered_;
        });
        // One request per connection, so stopping waits for no idle one.
        server_.set_keep_alive_max_count(1);
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        while (!server_.is_running()) std::this_thread::yield();
    }
    ~GatedRegistry() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
            changed_.notify_all();
        }
        server_.stop();
        thread_.join();
    }
    std::string baseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }
    void know(const std::string& npi, std::string first, std::string last) {
        std::lock_guard<std::mutex> lock(mutex_);
        names_[npi] = {std::move(first), std::move(last)};
    }
    void gate(const std::string& npi) {
        std::lock_guard<std::mutex> lock(mutex_);
        gated_.insert(npi);
    }
    void open(const std::string& npi) {
        std::lock_guard<std::mutex> lock(mutex_);
        gated_.erase(npi);
        changed_.notify_all();
    }
    int asked(const std::string& npi) {
        std::lock_guard<std::mutex> lock(mutex_);
        return asked_[npi];
    }
    int asked() {
        std::lock_guard<std::mutex> lock(mutex_);
        int n = 0;
        for (const auto& entry : asked_) n += entry.second;
        return n;
    }
    int answered() {
        std::lock_guard<std::mutex> lock(mutex_);
        return answered_;
    }

private:
    httplib::Server server_;
    std::thread thread_;
    int port_ = 0;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::map<std::string, std::pair<std::string, std::string>> names_;
    std::set<std::string> gated_;
    std::map<std::string, int> asked_;
    int answered_ = 0;
    bool stopping_ = false;
};

}  // namespace npi_views_test
