#include "app/services/push/onesignal_service.h"

#include <vector>

#include "app/services/push/push_service_client.h"
#include "app/utils/mobile_platform.h"
#include "platform/async/best_effort.h"
#include "platform/async/combinators.h"

namespace quorvane {

using namespace std::chrono_literals;
using platform::Future;
using Json = nlohmann::ordered_json;

namespace {

Json statusMap(bool hasPermission, bool isOptedIn) {
    Json m = Json::object();
    m["hasPermission"] = hasPermission;
    m["isOptedIn"] = isOptedIn;
    m["isEnabled"] = hasPermission && isOptedIn;
    return m;
}

}  // namespace

OneSignalService::OneSignalService(Options options) : options_(std::move(options)) {
    if (!options_.wait) options_.wait = [](platform::Duration d) { return platform::delay(d); };
}

OneSignalService& OneSignalService::instance() {
    static OneSignalService service(Options{pushServiceClient(), isMobilePlatform, {}});
    return service;
}

bool OneSignalService::active() const { return options_.client && options_.mobile && options_.mobile(); }

Future<void> OneSignalService::login(std::string externalId, std::optional<std::string> email) {
    if (externalId.empty() || !active()) co_return;
    auto client = options_.client;
    auto wait = options_.wait;
    try {
        auto loggedIn = client->login(externalId);
        co_await std::move(loggedIn);
        auto settle = wait(1500ms);
        co_await std::move(settle);
    } catch (...) {
        platform::noteIgnoredFailure("push service login", std::current_exception());
        co_return;
    }
    try {
        if (client->permission()) {
            auto optIn = client->optIn();
            co_await std::move(optIn);
            auto settle = wait(500ms);
            co_await std::move(settle);
        }
    } catch (...) {
        platform::noteIgnoredFailure("push service opt-in", std::current_exception());
    }
    if (email && !email->empty()) {
        auto added = platform::settled("push service e-mail", [client, e = *email] { return client->addEmail(e); });
        co_await std::move(added);
    }
    auto tagged = platform::settled("push service tag", [client] { return client->addTag("platform", "native"); });
    co_await std::move(tagged);
}

Future<void> OneSignalService::logout() {
    if (!active()) return platform::makeReadyFuture();
    auto client = options_.client;
    return platform::settled("push service logout", [client] { return client->logout(); });
}

std::function<void()> OneSignalService::addUserObservers(UserObservers observers) {
    if (!active()) return [] {};
    auto client = options_.client;
    std::vector<PushObserverRemoval> removals;
    auto keep = [&](const char* what, const auto& add) {
        platform::bestEffort(what, [&] {
            if (PushObserverRemoval removal = add()) removals.push_back(std::move(removal));
        });
    };
    if (observers.userStateChanged)
        keep("push user-state observer", [&] { return client->observeUserState(observers.userStateChanged); });
    if (observers.pushSubscriptionChanged)
        keep("push subscription observer",
             [&] { return client->observePushSubscription(observers.pushSubscriptionChanged); });
    if (observers.permissionChanged)
        keep("push permission observer", [&] { return client->observePermission(observers.permissionChanged); });
    return [removals = std::move(removals)] {
        for (const auto& remove : removals) platform::bestEffort("push observer removal", [&] { remove(); });
    };
}

Future<bool> OneSignalService::_isOneSignalInitialized() {
    auto client = options_.client;
    try {
        auto id = client->onesignalId();
        co_await std::move(id);
        co_return true;
    } catch (...) {
        platform::noteIgnoredFailure("push service id", std::current_exception());
    }
    co_return false;
}

Future<Json> OneSignalService::getNotificationStatus() {
    if (!active()) co_return statusMap(false, false);
    auto client = options_.client;
    try {
        auto initialised = _isOneSignalInitialized();
        if (!co_await std::move(initialised)) co_return statusMap(false, false);
        const bool permission = client->permission();
        co_return statusMap(permission, client->optedIn().value_or(false));
    } catch (...) {
        platform::noteIgnoredFailure("push service status", std::current_exception());
    }
    co_return statusMap(false, false);
}

}  // namespace quorvane
