#pragma once
// The error-reporting client: one per process. Inert until init: every
// capture and breadcrumb is dropped without error. Captures run the hooks on
// the calling thread (the UI loop) and hand the envelope to the transport,
// which posts it from a thread of its own; nothing waits for the network.
#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include "platform/async/future.h"
#include "platform/sentry/event.h"
#include "platform/sentry/options.h"
#include "platform/sentry/scope.h"
#include "platform/sentry/transaction.h"

namespace platform::sentry {

class Sentry {
public:
    using Configure = std::function<void(SentryOptions&)>;
    using AppRunner = std::function<Future<void>()>;

    // Runs the configuration step, starts the client and then the app runner.
    // Fails (and leaves the client inert, without running the app runner)
    // when the configuration step throws or the DSN cannot be read. An empty
    // DSN keeps the client inert but still runs the app runner. The future
    // completes when the app runner's future does; a failure of the app
    // runner is captured, not passed on.
    static Future<void> init(Configure configure, AppRunner appRunner = {});
    static bool isEnabled();

    // Each returns the id of the event handed to the transport, or "" when
    // it was dropped (inert client, a hook, sampling).
    static std::string captureException(std::exception_ptr error, std::optional<StackTrace> stackTrace = {},
                                        std::optional<Hint> hint = {}, const ScopeCallback& withScope = {});
    static std::string captureMessage(Message message, Level level = Level::info, std::optional<Hint> hint = {},
                                      const ScopeCallback& withScope = {});
    static std::string captureEvent(SentryEvent event, std::optional<Hint> hint = {},
                                    const ScopeCallback& withScope = {});
    static std::string captureFeedback(FeedbackContext feedback, std::optional<Hint> hint = {});
    static void addBreadcrumb(Breadcrumb crumb, std::optional<Hint> hint = {});
    static void configureScope(const ScopeCallback& f);

    // A transaction sampled by the traces sample rate; one that is not
    // sampled records nothing. Bound to the scope, it names the trace of
    // later events until it finishes.
    static Transaction startTransaction(std::string name, std::string op, std::string source = "custom",
                                        bool bindToScope = false);

    // Waits for queued envelopes; true when none is left.
    static bool flush(std::chrono::milliseconds timeout);
    // Flushes for the shutdown timeout, stops the transport and returns to
    // the inert state.
    static void close();

    // The options in force (nothing while inert); for diagnosis and tests.
    static std::optional<SentryOptions> currentOptions();
    static const SdkInfo& sdk();

    // Internal: used by transactions.
    static void sendTransaction(SentryTransaction transaction);
    static WallTime now();
    static std::string newId(std::size_t hexDigits);
};

}  // namespace platform::sentry
