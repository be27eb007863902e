#pragma once
// Records navigation as "navigation" breadcrumbs and, when enabled, times
// each pushed screen with a "ui.load" transaction that ends at the next
// navigation or after the idle timeout. The route-name extractor decides what
// of a route is recorded.
#include <functional>
#include <optional>
#include <string>

#include "platform/async/event_loop.h"
#include "platform/sentry/transaction.h"
#include "platform/sentry/value.h"

namespace platform::sentry {

struct RouteSettings {
    std::optional<std::string> name;     // the location or route name
    std::optional<std::string> pattern;  // the matched route's template, when the router knows it
    ValueMap arguments;
};

using RouteNameExtractor = std::function<std::optional<RouteSettings>(const std::optional<RouteSettings>&)>;

class SentryNavigatorObserver {
public:
    explicit SentryNavigatorObserver(RouteNameExtractor extractor = {}, bool enableAutoTransactions = true);
    ~SentryNavigatorObserver();
    SentryNavigatorObserver(const SentryNavigatorObserver&) = delete;
    SentryNavigatorObserver& operator=(const SentryNavigatorObserver&) = delete;

    void didPush(const std::optional<RouteSettings>& route, const std::optional<RouteSettings>& previous);
    void didPop(const std::optional<RouteSettings>& route, const std::optional<RouteSettings>& previous);
    void didReplace(const std::optional<RouteSettings>& newRoute, const std::optional<RouteSettings>& oldRoute);
    void didRemove(const std::optional<RouteSettings>& route, const std::optional<RouteSettings>& previous);

    const Transaction& currentTransaction() const { return transaction_; }

private:
    void record(const char* state, const std::optional<RouteSettings>& from, const std::optional<RouteSettings>& to);
    void startTransaction(const std::optional<RouteSettings>& route);
    void finishTransaction();

    RouteNameExtractor extractor_;
    bool autoTransactions_;
    Transaction transaction_;
    TimerHandle idleTimer_;
};

}  // namespace platform::sentry
