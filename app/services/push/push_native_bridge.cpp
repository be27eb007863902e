#include "app/services/push/push_native_bridge.h"

#include <nlohmann/json.hpp>

#include "embedding/app/platform_channel.h"
#include "platform/async/best_effort.h"

namespace quorvane {

using platform::Future;

MethodChannelPushNativeBridge::MethodChannelPushNativeBridge(std::string channel) : channel_(std::move(channel)) {}

MethodChannelPushNativeBridge::~MethodChannelPushNativeBridge() {
    if (incomingInstalled_)
        platform::bestEffort("push channel", [&] { embedding::PlatformChannel(channel_).setMethodCallHandler({}); });
}

void MethodChannelPushNativeBridge::installIncoming() {
    if (incomingInstalled_) return;
    incomingInstalled_ = true;
    platform::bestEffort("push channel", [&] {
        embedding::PlatformChannel(channel_).setMethodCallHandler(
            [this](const std::string& method, const embedding::Json& args) -> Future<embedding::Json> {
                if (method == "onPushToken" && args.is_string() && !args.get<std::string>().empty() && token_) {
                    platform::bestEffort("push token handler", [&] { token_(args.get<std::string>()); });
                } else if (method == "onTap") {
                    if (auto tap = PushTap::fromChannel(args); tap && tap_)
                        platform::bestEffort("push tap handler", [&] { tap_(*tap); });
                }
                return platform::makeReadyFuture(embedding::Json());
            });
    });
}

void MethodChannelPushNativeBridge::setTapHandler(TapHandler handler) {
    tap_ = std::move(handler);
    installIncoming();
}

void MethodChannelPushNativeBridge::setPushTokenHandler(TokenHandler handler) {
    token_ = std::move(handler);
    installIncoming();
}

Future<std::optional<std::string>> MethodChannelPushNativeBridge::getPushToken() {
    installIncoming();
    try {
        auto pending = embedding::PlatformChannel(channel_).invokeMethod("getPushToken");
        embedding::Json answer = co_await std::move(pending);
        if (answer.is_string() && !answer.get<std::string>().empty()) co_return answer.get<std::string>();
    } catch (...) {
        platform::noteIgnoredFailure("push token", std::current_exception());
    }
    co_return std::nullopt;
}

Future<std::optional<PushTap>> MethodChannelPushNativeBridge::getInitialTap() {
    installIncoming();
    try {
        auto pending = embedding::PlatformChannel(channel_).invokeMethod("getInitialTap");
        embedding::Json answer = co_await std::move(pending);
        co_return PushTap::fromChannel(answer);
    } catch (...) {
        platform::noteIgnoredFailure("initial push tap", std::current_exception());
    }
    co_return std::nullopt;
}

Future<void> MethodChannelPushNativeBridge::clearRenderCredential() {
    const std::string channel = channel_;
    return platform::settled("push render credential",
                             [channel] { return embedding::PlatformChannel(channel).invokeMethod("clearRenderCredential"); });
}

}  // namespace quorvane
