#pragma once
// Binds the signed-in member to the outside push service: logs the member in
// and out there, records the e-mail address and a platform tag, and reports
// the device's notification status. Phone platforms only: on the desktop
// every entry returns at once and no call reaches the push service.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "platform/async/future.h"
#include "platform/async/stream.h"

namespace quorvane {

class PushServiceClient;

class OneSignalService {
public:
    // What the signed-in member's session hears of the push service.
    struct UserObservers {
        std::function<void()> userStateChanged;
        std::function<void(bool previousOptedIn, bool optedIn)> pushSubscriptionChanged;
        std::function<void(bool granted)> permissionChanged;
    };
    struct Options {
        std::shared_ptr<PushServiceClient> client;
        std::function<bool()> mobile;  // the phone-platform test
        std::function<platform::Future<void>(platform::Duration)> wait;
    };
    explicit OneSignalService(Options options);

    static OneSignalService& instance();

    // Never fails; nothing for an empty id.
    platform::Future<void> login(std::string externalId, std::optional<std::string> email = std::nullopt);
    platform::Future<void> logout();
    // {"hasPermission", "isOptedIn", "isEnabled"}; all no when the client is
    // not initialised. Never fails.
    platform::Future<nlohmann::ordered_json> getNotificationStatus();
    platform::Stream<nlohmann::ordered_json> statusChangeStream() const { return status_.stream(); }
    // Gives the push service the observers that are set; the answer takes
    // back the ones it took. A registration the service refuses is left out.
    // Never fails; on the desktop nothing reaches the service.
    std::function<void()> addUserObservers(UserObservers observers);

private:
    platform::Future<bool> _isOneSignalInitialized();
    bool active() const;

    Options options_;
    platform::StreamController<nlohmann::ordered_json> status_;
};

}  // namespace quorvane
