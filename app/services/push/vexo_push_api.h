#pragma once
// The push registrar's own small REST client: removing this device's token
// and reading a notification's render data.
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/async/future.h"

namespace platform {
class Vexo;
}  // namespace platform

namespace quorvane {

class PushApiException : public std::runtime_error {
public:
    explicit PushApiException(int status)
        : std::runtime_error("PushApiException(" + std::to_string(status) + ")"), status_(status) {}
    int status() const { return status_; }

private:
    int status_;
};

class PushApi {
public:
    virtual ~PushApi() = default;
    // Done on 2xx, 404 or 501; otherwise fails with PushApiException.
    virtual platform::Future<void> unregisterDevice(std::string token, std::string bearer) = 0;
    // The render data on 200; none otherwise.
    virtual platform::Future<std::optional<nlohmann::ordered_json>> fetchRender(std::string notificationId,
                                                                              std::string bearer) = 0;
};

// The API base with every trailing "/" removed.
std::string kPushApiBase(const std::string& apiBaseUrl);

class VexoPushApi final : public PushApi {
public:
    explicit VexoPushApi(const std::string& apiBaseUrl);
    platform::Future<void> unregisterDevice(std::string token, std::string bearer) override;
    platform::Future<std::optional<nlohmann::ordered_json>> fetchRender(std::string notificationId,
                                                                      std::string bearer) override;

private:
    std::shared_ptr<platform::Vexo> client_;
};

}  // namespace quorvane
