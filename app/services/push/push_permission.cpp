#include "app/services/push/push_permission.h"

#include <nlohmann/json.hpp>

#include "embedding/app/platform_channel.h"
#include "embedding/channel_names.h"
#include "platform/async/best_effort.h"

namespace quorvane {

using platform::Future;

PushPermissionStatus pushPermissionStatusFromWire(const nlohmann::ordered_json& answer) {
    if (!answer.is_string()) return PushPermissionStatus::unsupported;
    const std::string text = answer.get<std::string>();
    if (text == "granted" || text == "provisional" || text == "ephemeral") return PushPermissionStatus::granted;
    if (text == "denied") return PushPermissionStatus::denied;
    if (text == "notDetermined") return PushPermissionStatus::notDetermined;
    return PushPermissionStatus::unsupported;
}

MethodChannelPushPermissionService::MethodChannelPushPermissionService(std::string channel)
    : channel_(std::move(channel)) {}

Future<PushPermissionStatus> MethodChannelPushPermissionService::ask(const char* method) {
    try {
        auto answer = embedding::PlatformChannel(channel_).invokeMethod(method);
        auto status = co_await std::move(answer);
        co_return pushPermissionStatusFromWire(status);
    } catch (...) {
        platform::noteIgnoredFailure("push permission", std::current_exception());
    }
    co_return PushPermissionStatus::unsupported;
}

Future<PushPermissionStatus> MethodChannelPushPermissionService::status() { return ask("getPermissionStatus"); }
Future<PushPermissionStatus> MethodChannelPushPermissionService::request() { return ask("requestPermission"); }

std::shared_ptr<PushPermissionService> nativePushPermissionService() {
    return std::make_shared<MethodChannelPushPermissionService>(embedding::channels::kPush);
}

}  // namespace quorvane
