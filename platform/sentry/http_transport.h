#pragma once
// Posts envelopes to the project's envelope endpoint with libcurl on a thread
// of its own, so that a capture never waits for the network. Deliberately not
// the application's REST client, whose interceptors report failures
// themselves. TLS verification stays on; redirects are not followed.
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

#include "platform/sentry/dsn.h"
#include "platform/sentry/transport.h"

namespace platform {
class EventLoop;
}

namespace platform::sentry {

class HttpTransport final : public Transport {
public:
    HttpTransport(Dsn dsn, std::string clientName);
    ~HttpTransport() override;

    void send(Envelope envelope) override;
    void sendNow(const Envelope& envelope, std::chrono::milliseconds timeout) override;
    bool flush(std::chrono::milliseconds timeout) override;
    void close() override;

    // Envelopes waiting beyond this are dropped, oldest first.
    static constexpr std::size_t kMaxQueued = 30;

private:
    struct Item {
        Envelope envelope;
        EventLoop* loop = nullptr;  // counted as external work on it while queued
    };
    void run();
    bool post(const Envelope& envelope, long timeoutMs) const;

    Dsn dsn_;
    std::string url_;
    std::string auth_;
    std::string userAgent_;
    std::mutex mutex_;
    std::condition_variable cv_;
    std::condition_variable idleCv_;
    std::deque<Item> queue_;
    bool busy_ = false;
    bool closing_ = false;
    std::thread thread_;
};

}  // namespace platform::sentry
