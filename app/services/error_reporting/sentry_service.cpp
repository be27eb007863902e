#include "app/services/error_reporting/sentry_service.h"

#include "app/services/error_reporting/route_template.h"
#include "app/services/error_reporting/sentry_patterns.h"
#include "app/services/error_reporting/sentry_scrubbing.h"
#include "platform/async/best_effort.h"
#include "platform/sentry/dsn.h"
#include "platform/sentry/sentry.h"
#include "platform/sentry/stack_trace.h"

#ifndef QUORVANE_SENTRY_DSN
#define QUORVANE_SENTRY_DSN ""
#endif
#ifndef QUORVANE_APP_VERSION
#define QUORVANE_APP_VERSION ""
#endif
#ifndef QUORVANE_BUILD_NUMBER
#define QUORVANE_BUILD_NUMBER ""
#endif

namespace quorvane {

using platform::Future;
using platform::sentry::Sentry;

SentryService::Settings SentryService::Settings::fromBuild() {
    Settings s;
    s.dsn = QUORVANE_SENTRY_DSN;
    s.packageInfo = [] { return PackageInfo{QUORVANE_APP_VERSION, QUORVANE_BUILD_NUMBER}; };
    return s;
}

SentryService& SentryService::instance() {
    static SentryService* service = new SentryService();  // shared by the whole process
    return *service;
}

void SentryService::setStorageHost(const std::string& host) { sentry_patterns::setStorageHost(host); }

std::optional<std::string> SentryService::buildRelease(const std::string& buildNumber, const std::string& version) {
    if (version.empty()) return std::nullopt;
    std::string release = "quorvane@" + version;
    if (!buildNumber.empty()) release += "+" + buildNumber;
    return release;
}

std::optional<std::string> scrubbing::resolveRelease(const SentryService::PackageInfoReader& read) {
    try {
        if (!read) return std::nullopt;
        SentryService::PackageInfo info = read();
        return SentryService::buildRelease(info.buildNumber, info.version);
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<std::string> scrubbing::resolveDist(const SentryService::PackageInfoReader& read) {
    try {
        if (!read) return std::nullopt;
        SentryService::PackageInfo info = read();
        if (info.buildNumber.empty()) return std::nullopt;
        return info.buildNumber;
    } catch (...) {
        return std::nullopt;
    }
}

void SentryService::configurePrivacyOptions(Options& options, const std::optional<std::string>& dist,
                                            const std::string& environment,
                                            const std::optional<std::string>& release) {
    const double rate = environment == "prod" ? 0.1 : 0.0;
    options.tracesSampleRate = rate;
    options.profilesSampleRate = rate;
    options.enablePrintBreadcrumbs = false;
    options.enableAutoNativeBreadcrumbs = false;
    options.reportPackages = false;
    options.replay.sessionSampleRate = 0.0;
    options.replay.onErrorSampleRate = 0.0;
    options.spotlight = false;
    options.environment = environment;
    if (dist) options.dist = dist;
    if (release) options.release = release;
    options.beforeSend = &scrubbing::scrubBeforeSend;
    options.beforeSendFeedback = &scrubbing::scrubBeforeSend;
    options.beforeSendTransaction = &scrubbing::scrubBeforeSendTransaction;
    options.beforeBreadcrumb = [](Breadcrumb crumb, Hint& hint) {
        return scrubbing::scrubBeforeBreadcrumb(std::move(crumb), hint);
    };
}

Future<void> SentryService::init(std::function<Future<void>()> startup, Settings settings) {
    auto ran = std::make_shared<bool>(false);
    auto runStartup = [startup, ran]() -> Future<void> {
        if (*ran) return platform::makeReadyFuture();
        *ran = true;
        if (!startup) return platform::makeReadyFuture();
        return startup();
    };
    if (auto dsn = platform::sentry::Dsn::parse(settings.dsn)) setErrorReportingHost(dsn->host);
    setApiHost(hostOfUrl(settings.apiBaseUrl));
    addRoutePatterns(settings.endpointTemplates);
    const std::optional<std::string> release = scrubbing::resolveRelease(settings.packageInfo);
    const std::optional<std::string> dist = scrubbing::resolveDist(settings.packageInfo);
    Future<void> started;
    try {
        started = Sentry::init(
            [&](Options& o) {
                o.dsn = settings.dsn;
                o.transport = settings.transport;
                o.random = settings.random;
                configurePrivacyOptions(o, dist, "prod", release);
            },
            runStartup);
    } catch (...) {
        started = Future<void>::failed(std::current_exception());
    }
    // A client that failed before it reached the start-up routine: run it
    // here, once. A failure of the client itself is ignored.
    return started.then([] {}).catchError([runStartup](std::exception_ptr) -> Future<void> {
        return runStartup().catchError([](std::exception_ptr e) { platform::reportUnhandledError(e, "start-up"); });
    });
}

void SentryService::captureException(std::exception_ptr error, std::optional<Hint> hint,
                                     std::optional<StackTrace> stackTrace) {
    // Reporting never disturbs the caller.
    platform::bestEffort("exception report", [&] {
        if (!error) return;
        if (isVexoNoise(error) || isAuthNoise(error) || isExpectedSignInFailure(error)) return;
        if (!stackTrace) stackTrace = platform::sentry::captureStackTrace(1);
        Sentry::captureException(error, std::move(stackTrace), std::move(hint),
                                 [](platform::sentry::Scope& s) { s.level = platform::sentry::Level::error; });
    });
}

void SentryService::captureUIEvent(const std::string& message) {
    platform::bestEffort("ui event", [&] {
        Breadcrumb crumb;
        crumb.message = message;
        crumb.category = "ui";
        crumb.type = "user";
        crumb.level = platform::sentry::Level::info;
        crumb.timestamp = Sentry::now();
        Sentry::addBreadcrumb(std::move(crumb));
    });
}

platform::sentry::Hint reportHint(const std::string& name, const std::string& function) {
    platform::sentry::Hint hint;
    hint.set("name", name);
    hint.set("function", function);
    return hint;
}

void SentryService::setUser(const std::string& id) {
    platform::bestEffort("sentry user", [&] {
        Sentry::configureScope([&](platform::sentry::Scope& s) {
            platform::sentry::User user;
            user.id = id;
            s.setUser(user);
        });
    });
}

void SentryService::clearUser() {
    platform::bestEffort("sentry user clear", [&] {
        Sentry::configureScope([](platform::sentry::Scope& s) { s.setUser(std::nullopt); });
    });
}

std::optional<SentryService::RouteSettings> SentryService::argumentFreeRouteSettings(
    const std::optional<RouteSettings>& settings) {
    if (!settings) return std::nullopt;
    RouteSettings out;
    // The router's matched pattern when it names one; otherwise the name as
    // the pattern it is an instance of, "<unmatched>" when there is none.
    // Arguments never travel.
    const std::optional<std::string>& source = settings->pattern ? settings->pattern : settings->name;
    out.name = scrubbing::safeRouteTemplate(source);
    out.pattern = out.name;
    return out;
}

}  // namespace quorvane
