#pragma once
// Settings of the error-reporting client, made once by the configuration step
// of Sentry::init.
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/sentry/event.h"

namespace platform {
class Random;
}

namespace platform::sentry {

class Transport;

// A hook returns the item to send (or store), or nothing to drop it. A hook
// that throws drops the item.
using BeforeSendCallback = std::function<std::optional<SentryEvent>(SentryEvent event, Hint& hint)>;
using BeforeSendTransactionCallback =
    std::function<std::optional<SentryTransaction>(SentryTransaction transaction, Hint& hint)>;
using BeforeBreadcrumbCallback = std::function<std::optional<Breadcrumb>(Breadcrumb crumb, Hint& hint)>;

struct ReplayOptions {
    std::optional<double> sessionSampleRate;
    std::optional<double> onErrorSampleRate;
};

struct SentryOptions {
    // Project address and public key; empty leaves the client inert.
    std::string dsn;
    std::string environment = "production";
    std::optional<std::string> release;
    std::optional<std::string> dist;

    // Share of transactions sent; none sends no transaction at all.
    std::optional<double> tracesSampleRate;
    std::optional<double> profilesSampleRate;

    // Automatic collection switches. This client records no console output,
    // no native breadcrumbs, no package list, no replays and talks to no
    // debugging sidecar; the switches exist so a configuration can say so.
    bool enablePrintBreadcrumbs = true;
    bool enableAutoNativeBreadcrumbs = true;
    bool reportPackages = true;
    ReplayOptions replay;
    bool spotlight = false;

    // Failures the client catches on its own: errors that escape a loop
    // callback or an unobserved future, and std::terminate.
    bool captureUnhandledErrors = true;
    std::size_t maxBreadcrumbs = 100;
    // Idle time after which a navigation transaction ends by itself.
    Duration idleTransactionTimeout = std::chrono::seconds(3);
    // Longest wait for delivery when the process is going down.
    std::chrono::milliseconds shutdownTimeout{2000};

    BeforeSendCallback beforeSend;
    BeforeSendCallback beforeSendFeedback;
    BeforeSendTransactionCallback beforeSendTransaction;
    BeforeBreadcrumbCallback beforeBreadcrumb;

    // Where envelopes go; the HTTP transport to the DSN when empty.
    std::shared_ptr<Transport> transport;
    // Source of ids and sampling decisions; the system's when empty.
    Random* random = nullptr;
};

}  // namespace platform::sentry
