#pragma once
// Keeps this device's push token known to the backend and turns tapped push
// notifications into in-app navigation. Phone platforms only, and only with
// registration switched on at build time (off in this build): on the desktop
// every entry returns at once, no request is made and no channel is called.
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "app/services/push/push_tap.h"
#include "platform/async/event_loop.h"
#include "platform/async/future.h"
#include "platform/time/date_time.h"

namespace quorvane {

class PushApi;
class PushNativeBridge;
class PushTokenSource;

struct PushAppInfo {
    std::string appVersion;
};

class DirectPushRegistrar : public std::enable_shared_from_this<DirectPushRegistrar> {
public:
    struct Options {
        std::function<bool()> mobile;       // the phone-platform test
        bool registrationBuilt = false;     // the build-time switch
        std::shared_ptr<PushNativeBridge> bridge;
        std::function<std::unique_ptr<PushTokenSource>()> makeTokenSource;
        std::function<std::shared_ptr<PushApi>()> makeApi;
        std::function<std::optional<std::string>()> bearer;
        // The stored bearer and member id are both present (signed in).
        std::function<bool()> storedSessionPresent;
        std::function<void(const nlohmann::ordered_json&)> tapHandler;
        std::function<platform::DateTime()> now;
        platform::Duration debounce = std::chrono::milliseconds(500);
        platform::Duration retryDelay = std::chrono::seconds(3);
    };
    static std::shared_ptr<DirectPushRegistrar> create(Options options);
    // The process-wide registrar of this build.
    static DirectPushRegistrar& instance();

    void start();
    platform::Future<void> onLogin();
    platform::Future<void> unregister(std::optional<std::string> bearer);
    platform::Future<std::optional<nlohmann::ordered_json>> takePendingTapData(std::string bearer);
    platform::Future<void> handleTap(PushTap tap);
    platform::Future<void> clearCredentialIfSignedOut();
    bool hasPendingTap() const { return pendingTapNid_.has_value(); }
    bool _active() const;

    // Registration runs so far (a run registers nothing in this build).
    int runsStarted() const { return runs_; }
    int forcedRuns() const { return forcedRuns_; }

private:
    explicit DirectPushRegistrar(Options options);
    PushTokenSource& tokenSource();
    PushApi& api();
    void onToken(const std::optional<std::string>& token);
    void _debounced(bool force);
    platform::Future<void> _schedule(bool force);
    platform::Future<void> _run(bool force);
    platform::Future<void> _clearNativeCredential();
    platform::Future<void> _drainInitialTap();
    void deliver(const nlohmann::ordered_json& payload);

    Options options_;
    std::unique_ptr<PushTokenSource> tokenSource_;
    std::shared_ptr<PushApi> api_;
    bool started_ = false;
    platform::TimerHandle debounceTimer_;
    bool pendingForce_ = false;
    std::optional<platform::Future<void>> inFlight_;
    bool rerunRequested_ = false;
    bool rerunForce_ = false;
    std::optional<platform::DateTime> lastFailureAt_;
    std::optional<std::string> registeredToken_;
    std::optional<std::string> lastToken_;
    int generation_ = 0;
    std::optional<std::string> pendingTapNid_;
    std::optional<platform::DateTime> pendingTapAt_;
    int runs_ = 0;
    int forcedRuns_ = 0;
};

}  // namespace quorvane
