#pragma once
#include <memory>
#include <stdexcept>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace embedding {

// Nothing on the native side answers the channel (or the method).
class MissingPluginError : public std::runtime_error {
public:
    MissingPluginError(std::string channel, std::string method)
        : std::runtime_error("No implementation found for method " + method + " on channel " + channel),
          channel_(std::move(channel)),
          method_(std::move(method)) {}
    const std::string& channel() const { return channel_; }
    const std::string& method() const { return method_; }

private:
    std::string channel_;
    std::string method_;
};

// The native side answered with an error.
class PlatformError : public std::runtime_error {
public:
    PlatformError(std::string code, std::string message, std::shared_ptr<const nlohmann::ordered_json> details = {})
        : std::runtime_error(code + ": " + message),
          code_(std::move(code)),
          message_(std::move(message)),
          details_(std::move(details)) {}
    const std::string& code() const { return code_; }
    const std::string& message() const { return message_; }
    // Null when the answer carried none.
    const nlohmann::ordered_json* details() const { return details_.get(); }

private:
    std::string code_;
    std::string message_;
    std::shared_ptr<const nlohmann::ordered_json> details_;
};

}  // namespace embedding
