#pragma once
// The single sink of product analytics events: only allow-listed names, only
// allow-listed property keys with short, safe values, batched and sent with
// POST "/api/events" through the shared REST client. Nothing here fails
// towards the caller.
#include <nlohmann/json_fwd.hpp>

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "platform/async/event_loop.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"

namespace platform {
class Vexo;
}

namespace quorvane {

class RemoteFlags;

// What the remote switch says right now.
enum class ProductEventsSwitch { unknown, on, off };

// On only when "product_events" is text that, trimmed and lower-cased, is "on".
bool resolveProductEventsEnabled(const RemoteFlags& flags);

// True for a property value that may leave the device: text of 1 to 64 ASCII
// letters, digits or underscores, an integer or a boolean.
bool isSafeEventValue(const nlohmann::ordered_json& value);

class ProductEventsClient : public std::enable_shared_from_this<ProductEventsClient> {
public:
    using EnabledResolver = std::function<ProductEventsSwitch()>;

    static constexpr std::size_t kMaxQueued = 50;
    static constexpr platform::Duration kFlushDelay = std::chrono::seconds(2);

    // `client` is the API client; `enabled` is asked on every track and flush.
    ProductEventsClient(std::shared_ptr<platform::Vexo> client, EnabledResolver enabled);
    ~ProductEventsClient();
    ProductEventsClient(const ProductEventsClient&) = delete;
    ProductEventsClient& operator=(const ProductEventsClient&) = delete;

    // Queues the event or drops it; returns at once.
    void track(const std::string& name);
    void track(const std::string& name, const nlohmann::ordered_json& properties);

    // Sends what is queued now (or keeps it while the switch is unknown);
    // completes when done, never with an error.
    platform::Future<void> flush();

    // Cancels the flush timer; what is still queued is never sent.
    void dispose();

    std::size_t queuedCount() const;

private:
    struct Queue;
    void startTimer();

    std::shared_ptr<platform::Vexo> client_;
    EnabledResolver enabled_;
    std::unique_ptr<Queue> queue_;
    platform::EventLoop* loop_;
    platform::TimerHandle timer_;
    // Ends at dispose(): nothing more is tracked or sent.
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
