#pragma once
// Method calls over a native channel: a handler gets the method name and its
// JSON arguments and answers through MethodResult, now or later.
#include <functional>
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "embedding/native/messenger.h"

namespace embedding {

using Json = nlohmann::ordered_json;

class MethodResult {
public:
    explicit MethodResult(Messenger::Responder responder);
    MethodResult(MethodResult&&) noexcept = default;
    MethodResult& operator=(MethodResult&&) noexcept = default;

    void success(const Json& result);
    void success();  // null
    void error(const std::string& code, const std::string& message, const Json& details);
    void error(const std::string& code, const std::string& message);
    // The handler knows no such method: the caller sees a missing plug-in.
    void notImplemented();
    bool answered() const { return responder_.answered(); }

private:
    Messenger::Responder responder_;
};

class MethodChannel {
public:
    using Handler = std::function<void(const std::string& method, const Json& args, MethodResult result)>;
    // Result of invokeMethod: ok with the value, or not ok with the code.
    struct Answer {
        bool handled = false;
        bool ok = false;
        std::string code;
        std::string message;
        std::shared_ptr<Json> value;
    };

    MethodChannel(std::shared_ptr<Messenger> messenger, std::string name);

    // Replaces the channel's handler; empty removes it.
    void setMethodCallHandler(Handler handler);
    // Calls a method on the application side (events, notifications).
    void invokeMethod(const std::string& method, const Json& args, std::function<void(Answer)> done = nullptr);

    const std::string& name() const { return name_; }

private:
    std::weak_ptr<Messenger> messenger_;
    std::string name_;
};

}  // namespace embedding
