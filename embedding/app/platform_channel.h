#pragma once
// A named channel of JSON method calls. Calls answer with the value, a
// PlatformError, or a MissingPluginError when nothing native handles them.
#include <functional>
#include <optional>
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
    // As invokeMethod, but nothing native handling the call answers nullopt
    // instead of a MissingPluginError: for calls where that is the usual
    // answer (the desktop shell has no native side for them), which then
    // unwind no exception through the caller, nor page in its unwind tables.
    platform::Future<std::optional<Json>> invokeMethodIfHandled(const std::string& method, const Json& args) const;
    platform::Future<std::optional<Json>> invokeMethodIfHandled(const std::string& method) const;

    // Calls from the native side (events). The handler's future answers the
    // call; a thrown PlatformError answers with that error. Empty removes it.
    using MethodHandler = std::function<platform::Future<Json>(const std::string& method, const Json& args)>;
    void setMethodCallHandler(MethodHandler handler) const;

    const std::string& name() const { return name_; }

private:
    BinaryMessenger& messenger() const;
    // Sends the call; `missing` runs when nothing handles it.
    template <class T, class Missing>
    platform::Future<T> call(const std::string& method, const Json& args, Missing missing) const;
    std::string name_;
    BinaryMessenger* messenger_;
};

}  // namespace embedding
