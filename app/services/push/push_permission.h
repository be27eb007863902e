#pragma once
// The push permission as the native side of the push channel answers it.
// The desktop has no native side: every question answers `unsupported`.
#include <memory>
#include <string>

#include <nlohmann/json_fwd.hpp>

#include "platform/async/future.h"

namespace quorvane {

enum class PushPermissionStatus { granted, denied, notDetermined, unsupported };

class PushPermissionService {
public:
    virtual ~PushPermissionService() = default;
    virtual platform::Future<PushPermissionStatus> status() = 0;
    virtual platform::Future<PushPermissionStatus> request() = 0;
};

// "granted", "provisional" and "ephemeral" are granted; "denied",
// "notDetermined"; anything else unsupported.
PushPermissionStatus pushPermissionStatusFromWire(const nlohmann::ordered_json& answer);

// Over the push channel; a failed call (no native side) gives `unsupported`.
class MethodChannelPushPermissionService final : public PushPermissionService {
public:
    explicit MethodChannelPushPermissionService(std::string channel);
    platform::Future<PushPermissionStatus> status() override;
    platform::Future<PushPermissionStatus> request() override;

private:
    platform::Future<PushPermissionStatus> ask(const char* method);
    std::string channel_;
};

// The service on this build's push channel.
std::shared_ptr<PushPermissionService> nativePushPermissionService();

}  // namespace quorvane
