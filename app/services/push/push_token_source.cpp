#include "app/services/push/push_token_source.h"

#include "app/services/push/push_native_bridge.h"
#include "app/services/push/push_service_client.h"
#include "platform/async/best_effort.h"
#include "platform/base/ascii.h"

#ifndef QUORVANE_PUSH_TOKEN_SOURCE
#define QUORVANE_PUSH_TOKEN_SOURCE "onesignal"
#endif

namespace quorvane {

using platform::Future;

PushTokenSourceKind parsePushTokenSourceKind(const std::string& text) {
    return platform::asciiLower(platform::asciiTrim(text)) == "native" ? PushTokenSourceKind::native
                                                                        : PushTokenSourceKind::oneSignal;
}

PushTokenSourceKind kPushTokenSourceKind() {
    static const PushTokenSourceKind kind = parsePushTokenSourceKind(QUORVANE_PUSH_TOKEN_SOURCE);
    return kind;
}

OneSignalPushTokenSource::OneSignalPushTokenSource(std::shared_ptr<PushServiceClient> client)
    : client_(std::move(client)) {}

void OneSignalPushTokenSource::addListener(Listener listener) {
    platform::bestEffort("push subscription observer", [&] { client_->observeSubscription(std::move(listener)); });
}

Future<std::optional<std::string>> OneSignalPushTokenSource::currentToken() {
    std::optional<std::string> token;
    platform::bestEffort("push subscription token", [&] { token = client_->subscriptionToken(); });
    if (token && token->empty()) token.reset();
    return platform::makeReadyFuture(std::move(token));
}

NativePushTokenSource::NativePushTokenSource(std::shared_ptr<PushNativeBridge> bridge) : bridge_(std::move(bridge)) {}

void NativePushTokenSource::addListener(Listener listener) {
    listeners_->push_back(std::move(listener));
    if (registered_) return;
    registered_ = true;
    std::weak_ptr<std::vector<Listener>> weak = listeners_;
    bridge_->setPushTokenHandler([weak](const std::string& token) {
        auto all = weak.lock();
        if (!all) return;
        // Over a copy: a listener added now is first told at the next token.
        const std::vector<Listener> copy = *all;
        for (const Listener& l : copy) platform::bestEffort("push token listener", [&] { l(token); });
    });
}

Future<std::optional<std::string>> NativePushTokenSource::currentToken() {
    auto bridge = bridge_;
    try {
        auto pending = bridge->getPushToken();
        std::optional<std::string> token = co_await std::move(pending);
        if (token && !token->empty()) co_return token;
    } catch (...) {
        platform::noteIgnoredFailure("native push token", std::current_exception());
    }
    co_return std::nullopt;
}

std::unique_ptr<PushTokenSource> pushTokenSourceFor(PushTokenSourceKind kind, std::shared_ptr<PushNativeBridge> bridge,
                                                    std::shared_ptr<PushServiceClient> client) {
    if (kind == PushTokenSourceKind::native) return std::make_unique<NativePushTokenSource>(std::move(bridge));
    return std::make_unique<OneSignalPushTokenSource>(std::move(client));
}

}  // namespace quorvane
