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
    static std::optional<std::string> _resolveRelease(const PackageInfoReader& read);
    static std::optional<std::string> _resolveDist(const PackageInfoReader& read);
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
    static std::optional<std::string> _boundedLine(const std::optional<std::string>& text);
    static std::string _stripQuery(std::string_view text);
    static std::optional<std::string> _safeSpanText(const std::optional<std::string>& text);
    static std::optional<std::string> _safeDiagnosticToken(const std::optional<std::string>& text);
    static std::optional<std::string> _safeFunctionName(const std::optional<std::string>& text);
    static std::optional<std::string> _safeSourceFile(const std::optional<std::string>& text);
    static std::optional<std::string> _safeBaseName(const std::optional<std::string>& path);
    static std::optional<std::string> _safeRouteText(const std::optional<std::string>& text);
    static std::optional<std::string> _safeRouteTemplate(const std::optional<std::string>& text);
    static std::optional<std::string> _safeTypeName(const std::optional<std::string>& text);
    // A request body's key, kept in diagnostics when it reads as a field name.
    static std::optional<std::string> _safeBodyKey(const std::string& key);

    // -- event rebuild -------------------------------------------------------------
    static Event _safeEvent(const Event& event);
    static platform::sentry::SentryException _safeException(const platform::sentry::SentryException& exception,
                                                            const std::exception_ptr& eventError);
    static std::optional<std::string> _safeExceptionValue(const std::exception_ptr& error);
    static std::optional<platform::sentry::Mechanism> _safeMechanism(
        const std::optional<platform::sentry::Mechanism>& mechanism);
    static std::optional<StackTrace> _safeStackTrace(const std::optional<StackTrace>& trace);
    static platform::sentry::StackFrame _safeStackFrame(const platform::sentry::StackFrame& frame);
    static std::optional<platform::sentry::DebugMeta> _safeDebugMeta(
        const std::optional<platform::sentry::DebugMeta>& meta);
    static std::optional<platform::sentry::Message> _safeMessage(
        const std::optional<platform::sentry::Message>& message);
    static std::vector<std::string> _safeFingerprint(const std::vector<std::string>& fingerprint);
    static std::optional<platform::sentry::StringMap> _safeTags(const platform::sentry::StringMap& tags);
    static std::optional<platform::sentry::User> _safeUser(const std::optional<platform::sentry::User>& user);
    static platform::sentry::Contexts _safeContexts(const platform::sentry::Contexts& contexts);
    static std::optional<platform::sentry::TraceContext> _scrubTraceContext(
        const std::optional<platform::sentry::TraceContext>& trace);
    static std::optional<platform::sentry::ValueMap> _safeSpanData(const platform::sentry::ValueMap& data);
    static std::optional<std::vector<Breadcrumb>> _safeCrumbs(const std::vector<Breadcrumb>& crumbs);
    static std::optional<platform::sentry::ValueMap> _allowlistedCrumbData(
        const std::optional<platform::sentry::ValueMap>& data);
    static Transaction _safeTransaction(const Transaction& transaction);

    // -- hooks -----------------------------------------------------------------------
    static std::optional<Breadcrumb> _scrubCrumbBeforeScope(Breadcrumb crumb);
    static std::optional<Breadcrumb> _scrubCrumb(Breadcrumb crumb);
    static void _clearHint(Hint& hint);
    static std::optional<Event> _scrubBeforeSend(Event event, Hint& hint);
    static std::optional<Transaction> _scrubBeforeSendTransaction(Transaction transaction, Hint& hint);
    static std::optional<Breadcrumb> _scrubBeforeBreadcrumb(std::optional<Breadcrumb> crumb, Hint& hint);

    // -- noise filters -----------------------------------------------------------------
    static bool isVexoNoise(const std::exception_ptr& error);
    static bool isAuthNoise(const std::exception_ptr& error);
    static bool isExpectedSignInFailure(const std::exception_ptr& error);
    static bool isPluginNoise(const Event& event);
    static bool isInfoEventNoise(const Event& event);
    static bool isTransportError(const std::exception_ptr& error);
    static bool isWrappedExpectedVexoStatus(const std::exception_ptr& error);
    static bool _isWrongPassword(std::optional<int> status, const std::optional<std::string>& code);

    // -- transport failures --------------------------------------------------------------
    static std::optional<std::string> _machineErrorCodeOf(const nlohmann::ordered_json* body);

    // Allow-lists.
    static const std::vector<std::string>& keptCrumbCategories();
    static const std::vector<std::string>& keptCrumbDataKeys();
    static const std::vector<std::string>& storedCrumbDataKeys();
    static const std::vector<std::string>& spanDataKeys();
    static const std::vector<std::string>& tagKeys();

private:
    SentryService() = default;
};

}  // namespace quorvane
