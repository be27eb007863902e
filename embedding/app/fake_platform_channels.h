#pragma once
// For tests: answers any channel with a fake, records the calls, and sends
// calls to the application's own handlers as the native side would.
// Installs itself as the process-wide messenger while it lives.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "embedding/app/binary_messenger.h"
#include "platform/async/future.h"

namespace embedding {

using Json = nlohmann::ordered_json;

class FakePlatformChannels final : public BinaryMessenger {
public:
    struct Call {
        std::string method;
        std::shared_ptr<const Json> args;
    };
    // Throw PlatformError to answer with an error, MissingPluginError to
    // answer "not handled".
    using SyncHandler = std::function<Json(const std::string& method, const Json& args)>;
    using AsyncHandler = std::function<platform::Future<Json>(const std::string& method, const Json& args)>;

    FakePlatformChannels();
    ~FakePlatformChannels() override;

    void setMethodHandler(const std::string& channel, SyncHandler handler);
    void setAsyncMethodHandler(const std::string& channel, AsyncHandler handler);
    void removeHandler(const std::string& channel);

    const std::vector<Call>& calls(const std::string& channel) const;
    void clearCalls();

    // As if the native side called `method` on `channel`. Fails with
    // MissingPluginError when the application has no handler.
    platform::Future<Json> sendToApp(const std::string& channel, const std::string& method, const Json& args);
    bool hasAppHandler(const std::string& channel) const { return appHandlers_.count(channel) > 0; }

    void send(const std::string& channel, const std::string& message, Reply reply) override;
    void setMessageHandler(const std::string& channel, Handler handler) override;

private:
    std::map<std::string, AsyncHandler> handlers_;
    std::map<std::string, Handler> appHandlers_;
    std::map<std::string, std::vector<Call>> calls_;
    BinaryMessenger* previous_ = nullptr;
};

}  // namespace embedding
