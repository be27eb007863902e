#pragma once
// Delivery of envelopes to the ingest endpoint.
#include <chrono>
#include <string>

namespace platform::sentry {

struct Envelope {
    std::string eventId;
    std::string itemType;  // "event", "transaction", "feedback"
    std::string body;      // the serialised envelope
};

class Transport {
public:
    virtual ~Transport() = default;
    // Queues an envelope; returns at once.
    virtual void send(Envelope envelope) = 0;
    // Sends on the calling thread, waiting at most `timeout`; for a process
    // that is going down.
    virtual void sendNow(const Envelope& envelope, std::chrono::milliseconds timeout) = 0;
    // Waits until everything queued was handled, at most `timeout`; true when
    // nothing is left.
    virtual bool flush(std::chrono::milliseconds timeout) = 0;
    // Stops taking envelopes and ends the sending thread.
    virtual void close() = 0;
};

}  // namespace platform::sentry
