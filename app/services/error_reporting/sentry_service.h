#pragma once
// The one door through which the application reports failures and
// user-interface breadcrumbs. It starts the error-reporting client, runs the
// start-up routine inside it, installs the privacy hooks that rebuild every
// event, transaction and breadcrumb before anything leaves the device, and
// drops expected noise before it reaches the client.
//
// The capture operations are instance operations of the one process-wide
// instance; configuration, scrubbing and filtering are static.
#include <nlohmann/json_fwd.hpp>

#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/async/future.h"
#include "platform/sentry/event.h"
#include "platform/sentry/navigation_observer.h"
#include "platform/sentry/options.h"

namespace quorvane {

class AuthFailureSignal;

class SentryService {
public:
    using Event = platform::sentry::SentryEvent;
    using Transaction = platform::sentry::SentryTransaction;
    using Breadcrumb = platform::sentry::Breadcrumb;
    using Hint = platform::sentry::Hint;
    using StackTrace = platform::sentry::StackTrace;
    using Options = platform::sentry::SentryOptions;
    using RouteSettings = platform::sentry::RouteSettings;

    // The application's package information as the platform gives it.
    struct PackageInfo {
        std::string version;
        std::string buildNumber;
    };
    using PackageInfoReader = std::function<PackageInfo()>;

    // What init needs from the build: the DSN (a configuration value) and the
    // package information. Tests add their own transport and randomness.
    struct Settings {
        std::string dsn;
        PackageInfoReader packageInfo;
        // Reports name this host in links; every other host becomes "<host>".
        std::string apiBaseUrl;
        // Request paths are reported as one of these templates.
        std::vector<std::string> endpointTemplates;
        std::shared_ptr<platform::sentry::Transport> transport;
        platform::Random* random = nullptr;
        static Settings fromBuild();
    };

    static SentryService& instance();

    // -- start-up ------------------------------------------------------------
    // Configures and starts the client, which then runs `startup` once. Never
    // fails: a client that cannot start is ignored and `startup` still runs.
    static platform::Future<void> init(std::function<platform::Future<void>()> startup,
                                       Settings settings = Settings::fromBuild());
    static std::optional<std::string> buildRelease(const std::string& buildNumber, const std::string& version);
    static void configurePrivacyOptions(Options& options, const std::optional<std::string>& dist,
                                        const std::string& environment, const std::optional<std::string>& release);
    // The host of the cloud storage whose links are redacted.
    static void setStorageHost(const std::string& host);

    // -- captures (fire and forget) -------------------------------------------
    void captureException(std::exception_ptr error, std::optional<Hint> hint = std::nullopt,
                          std::optional<StackTrace> stackTrace = std::nullopt);
    void captureUIEvent(const std::string& message);
    void captureTransportFailure(std::exception_ptr error, const std::string& function, const std::string& name,
                                 std::optional<StackTrace> stackTrace = std::nullopt);
    void captureAuthFailure(const AuthFailureSignal& signal, std::optional<StackTrace> stackTrace = std::nullopt);
    void setUser(const std::string& id);
    void clearUser();
    static std::optional<RouteSettings> argumentFreeRouteSettings(const std::optional<RouteSettings>& settings);

    // -- text scrubbers ----------------------------------------------------------
    static std::string scrub(std::string_view text);
    static std::string scrubMessage(std::string_view text);
    // The rest of the privacy rules: sentry_scrubbing.h.

    // -- noise filters -----------------------------------------------------------------
    static bool isVexoNoise(const std::exception_ptr& error);
    static bool isAuthNoise(const std::exception_ptr& error);
    static bool isExpectedSignInFailure(const std::exception_ptr& error);
    static bool isPluginNoise(const Event& event);
    static bool isInfoEventNoise(const Event& event);
    static bool isTransportError(const std::exception_ptr& error);
    static bool isWrappedExpectedVexoStatus(const std::exception_ptr& error);

    // Allow-lists.
    static const std::vector<std::string>& keptCrumbCategories();
    static const std::vector<std::string>& keptCrumbDataKeys();
    static const std::vector<std::string>& storedCrumbDataKeys();
    static const std::vector<std::string>& spanDataKeys();
    static const std::vector<std::string>& tagKeys();
    // Tags of performance transactions with the only values each may take.
    static const std::vector<std::pair<std::string, std::vector<std::string>>>& transactionTagValues();
    // Measurements of performance transactions with the unit each is sent in.
    static const std::vector<std::pair<std::string, std::string>>& measurementUnits();

private:
    SentryService() = default;
};

// The hint a report of a class's failure carries: the class and the function
// ("login()") where it happened.
platform::sentry::Hint reportHint(const std::string& name, const std::string& function);

}  // namespace quorvane
