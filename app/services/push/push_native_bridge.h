#pragma once
// The app's side of the push channel: push tokens and tapped notifications
// from the native side, the render credential it keeps. The desktop build
// has no native side, so every call answers none or does nothing.
#include <functional>
#include <optional>
#include <string>

#include "app/services/push/push_tap.h"
#include "platform/async/future.h"

namespace quorvane {

class PushNativeBridge {
public:
    using TapHandler = std::function<void(const PushTap&)>;
    using TokenHandler = std::function<void(const std::string&)>;
    virtual ~PushNativeBridge() = default;
    virtual platform::Future<std::optional<std::string>> getPushToken() = 0;
    virtual platform::Future<std::optional<PushTap>> getInitialTap() = 0;
    virtual platform::Future<void> clearRenderCredential() = 0;
    virtual void setTapHandler(TapHandler handler) = 0;
    virtual void setPushTokenHandler(TokenHandler handler) = 0;
};

class MethodChannelPushNativeBridge final : public PushNativeBridge {
public:
    explicit MethodChannelPushNativeBridge(std::string channel);
    ~MethodChannelPushNativeBridge() override;
    platform::Future<std::optional<std::string>> getPushToken() override;
    platform::Future<std::optional<PushTap>> getInitialTap() override;
    platform::Future<void> clearRenderCredential() override;
    void setTapHandler(TapHandler handler) override;
    void setPushTokenHandler(TokenHandler handler) override;

private:
    void installIncoming();
    std::string channel_;
    TapHandler tap_;
    TokenHandler token_;
    bool incomingInstalled_ = false;
};

}  // namespace quorvane
