#pragma once
// A named channel of JSON method calls. Calls answer with the value, a
// PlatformError, or a MissingPluginError when nothing native handles them.
#include <functional>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "platform/async/future.h"

namespace embedding {

class BinaryMessenger;
using Json = nlohmann::ordered_json;

class PlatformChannel {
public:
    // With no messenger the process-wide one is used at each call.
    explicit PlatformChannel(std::string name, BinaryMessenger* messenger = nullptr);

    platform::Future<Json> invokeMethod(const std::string& method, const Json& args) const;
    platform::Future<Json> invokeMethod(const std::string& method) const;

    // Calls from the native side (events). The handler's future answers the
    // call; a thrown PlatformError answers with that error. Empty removes it.
    using MethodHandler = std::function<platform::Future<Json>(const std::string& method, const Json& args)>;
    void setMethodCallHandler(MethodHandler handler) const;

    const std::string& name() const { return name_; }

private:
    BinaryMessenger& messenger() const;
    std::string name_;
    BinaryMessenger* messenger_;
};

}  // namespace embedding
