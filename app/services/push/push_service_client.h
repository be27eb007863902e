#pragma once
// The outside push-notification service's client (OneSignal), as much of it
// as the app uses. The desktop build has no native implementation: every
// call fails at once and nothing leaves the device.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/async/future.h"

namespace quorvane {

// Takes back an observer the push service was given.
using PushObserverRemoval = std::function<void()>;

class PushServiceClient {
public:
    virtual ~PushServiceClient() = default;
    virtual platform::Future<void> login(const std::string& externalId) = 0;
    virtual platform::Future<void> logout() = 0;
    virtual platform::Future<void> addEmail(const std::string& email) = 0;
    virtual platform::Future<void> addTag(const std::string& key, const std::string& value) = 0;
    virtual platform::Future<void> optIn() = 0;
    virtual bool permission() = 0;
    virtual std::optional<bool> optedIn() = 0;
    virtual std::optional<std::string> subscriptionId() = 0;
    virtual std::optional<std::string> subscriptionToken() = 0;
    // Fails before the client was initialised.
    virtual platform::Future<std::string> onesignalId() = 0;
    // Told the subscription's token on every change.
    virtual void observeSubscription(std::function<void(std::optional<std::string>)> listener) = 0;
    // Told of every change of the service's user.
    virtual PushObserverRemoval observeUserState(std::function<void()> listener) = 0;
    // Told the subscription's opted-in flag before and after each change.
    virtual PushObserverRemoval observePushSubscription(
        std::function<void(bool previousOptedIn, bool optedIn)> listener) = 0;
    // Told the notification permission on every change.
    virtual PushObserverRemoval observePermission(std::function<void(bool granted)> listener) = 0;
};

// Fails every call at once. Counts the calls that reached it, so a test can
// tell that none did.
class DesktopPushServiceClient final : public PushServiceClient {
public:
    platform::Future<void> login(const std::string& externalId) override;
    platform::Future<void> logout() override;
    platform::Future<void> addEmail(const std::string& email) override;
    platform::Future<void> addTag(const std::string& key, const std::string& value) override;
    platform::Future<void> optIn() override;
    bool permission() override;
    std::optional<bool> optedIn() override;
    std::optional<std::string> subscriptionId() override;
    std::optional<std::string> subscriptionToken() override;
    platform::Future<std::string> onesignalId() override;
    void observeSubscription(std::function<void(std::optional<std::string>)> listener) override;
    PushObserverRemoval observeUserState(std::function<void()> listener) override;
    PushObserverRemoval observePushSubscription(std::function<void(bool, bool)> listener) override;
    PushObserverRemoval observePermission(std::function<void(bool)> listener) override;

    std::uint64_t callsReceived() const { return calls_; }

private:
    [[noreturn]] void refuse();
    std::uint64_t calls_ = 0;
};

// The process-wide client: the desktop one in this build.
std::shared_ptr<PushServiceClient> pushServiceClient();

}  // namespace quorvane
