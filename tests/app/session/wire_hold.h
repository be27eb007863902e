#pragma once
// One route's answers held on a loopback server's thread until the test lets
// them go.
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace quorvane::two_member {

using namespace std::chrono_literals;

class WireHold {
public:
    void hold() {
        std::lock_guard lock(mutex_);
        holding_ = true;
    }
    void release() {
        std::lock_guard lock(mutex_);
        holding_ = false;
        cv_.notify_all();
    }
    // On the server's thread: counts the request and waits (at most 10 s).
    void pass() {
        std::unique_lock lock(mutex_);
        ++arrived_;
        cv_.notify_all();
        cv_.wait_for(lock, 10s, [&] { return !holding_; });
    }
    int arrived() {
        std::lock_guard lock(mutex_);
        return arrived_;
    }

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool holding_ = false;
    int arrived_ = 0;
};

}  // namespace quorvane::two_member
