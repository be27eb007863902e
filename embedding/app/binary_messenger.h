#pragma once
// The application's end of the platform channels: raw JSON texts in, answers
// out, on the UI loop. The process has one, set up by the entry point; tests
// install a FakePlatformChannels instead.
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace embedding {

class BinaryMessenger {
public:
    // nullopt: nobody handles the channel.
    using Reply = std::function<void(std::optional<std::string>)>;
    // A message the native side sent; `respond` answers it once (nullopt:
    // not handled). Dropping it unanswered answers "not handled".
    using Handler = std::function<void(const std::string& message, Reply respond)>;

    virtual ~BinaryMessenger();
    // The reply always runs on a later turn of the loop.
    virtual void send(const std::string& channel, const std::string& message, Reply reply) = 0;
    // An empty handler removes the channel's handler.
    virtual void setMessageHandler(const std::string& channel, Handler handler) = 0;

    // The process-wide messenger; throws std::logic_error when none is set.
    static BinaryMessenger& instance();
    static BinaryMessenger* instanceOrNull();
    // Returns the previous one.
    static BinaryMessenger* setInstance(BinaryMessenger* messenger);
};

}  // namespace embedding
