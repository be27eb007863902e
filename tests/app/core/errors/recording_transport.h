#pragma once
// A transport that keeps envelopes in memory, for tests that need a started
// client but no network.
#include <mutex>
#include <vector>

#include "platform/sentry/transport.h"

namespace errors_test {

class RecordingTransport : public platform::sentry::Transport {
public:
    void send(platform::sentry::Envelope e) override {
        std::lock_guard<std::mutex> lock(mutex);
        envelopes.push_back(std::move(e));
    }
    void sendNow(const platform::sentry::Envelope& e, std::chrono::milliseconds) override { send(e); }
    bool flush(std::chrono::milliseconds) override { return true; }
    void close() override {}

    std::mutex mutex;
    std::vector<platform::sentry::Envelope> envelopes;
};

}  // namespace errors_test
