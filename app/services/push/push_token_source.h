#pragma once
// Where push tokens come from: the outside push service's subscription, or
// the native bridge. Chosen at build time ("onesignal" in this build).
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/async/future.h"

namespace quorvane {

class PushNativeBridge;
class PushServiceClient;

enum class PushTokenSourceKind { oneSignal, native };

// Trimmed and lower-cased, "native" is `native`; anything else `oneSignal`.
PushTokenSourceKind parsePushTokenSourceKind(const std::string& text);
// This build's kind, read once from its configuration.
PushTokenSourceKind kPushTokenSourceKind();

class PushTokenSource {
public:
    using Listener = std::function<void(const std::optional<std::string>&)>;
    virtual ~PushTokenSource() = default;
    virtual void addListener(Listener listener) = 0;
    virtual platform::Future<std::optional<std::string>> currentToken() = 0;
};

class OneSignalPushTokenSource final : public PushTokenSource {
public:
    explicit OneSignalPushTokenSource(std::shared_ptr<PushServiceClient> client);
    void addListener(Listener listener) override;
    platform::Future<std::optional<std::string>> currentToken() override;

private:
    std::shared_ptr<PushServiceClient> client_;
};

class NativePushTokenSource final : public PushTokenSource {
public:
    explicit NativePushTokenSource(std::shared_ptr<PushNativeBridge> bridge);
    void addListener(Listener listener) override;
    platform::Future<std::optional<std::string>> currentToken() override;

private:
    std::shared_ptr<PushNativeBridge> bridge_;
    std::shared_ptr<std::vector<Listener>> listeners_ = std::make_shared<std::vector<Listener>>();
    bool registered_ = false;
};

std::unique_ptr<PushTokenSource> pushTokenSourceFor(PushTokenSourceKind kind, std::shared_ptr<PushNativeBridge> bridge,
                                                    std::shared_ptr<PushServiceClient> client);

}  // namespace quorvane
