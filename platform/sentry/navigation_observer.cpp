#include "platform/sentry/navigation_observer.h"

#include "platform/sentry/options.h"
#include "platform/sentry/sentry.h"

namespace platform::sentry {

SentryNavigatorObserver::SentryNavigatorObserver(RouteNameExtractor extractor, bool enableAutoTransactions)
    : extractor_(std::move(extractor)), autoTransactions_(enableAutoTransactions) {}

SentryNavigatorObserver::~SentryNavigatorObserver() {
    idleTimer_.cancel();
    finishTransaction();
}

void SentryNavigatorObserver::didPush(const std::optional<RouteSettings>& route,
                                      const std::optional<RouteSettings>& previous) {
    record("didPush", previous, route);
    startTransaction(route);
}

void SentryNavigatorObserver::didPop(const std::optional<RouteSettings>& route,
                                     const std::optional<RouteSettings>& previous) {
    record("didPop", route, previous);
    finishTransaction();
}

void SentryNavigatorObserver::didReplace(const std::optional<RouteSettings>& newRoute,
                                         const std::optional<RouteSettings>& oldRoute) {
    record("didReplace", oldRoute, newRoute);
    startTransaction(newRoute);
}

void SentryNavigatorObserver::didRemove(const std::optional<RouteSettings>& route,
                                        const std::optional<RouteSettings>& previous) {
    record("didRemove", route, previous);
}

void SentryNavigatorObserver::record(const char* state, const std::optional<RouteSettings>& from,
                                     const std::optional<RouteSettings>& to) {
    auto f = extractor_ ? extractor_(from) : from;
    auto t = extractor_ ? extractor_(to) : to;
    Breadcrumb crumb;
    crumb.category = "navigation";
    crumb.type = "navigation";
    crumb.level = Level::info;
    ValueMap data;
    data.set("state", state);
    if (f && f->name) data.set("from", *f->name);
    if (f && !f->arguments.empty()) data.set("from_arguments", f->arguments);
    if (t && t->name) data.set("to", *t->name);
    if (t && !t->arguments.empty()) data.set("to_arguments", t->arguments);
    crumb.data = std::move(data);
    Sentry::addBreadcrumb(std::move(crumb));
}

void SentryNavigatorObserver::startTransaction(const std::optional<RouteSettings>& route) {
    finishTransaction();
    if (!autoTransactions_ || !Sentry::isEnabled()) return;
    auto r = extractor_ ? extractor_(route) : route;
    if (!r || !r->name || r->name->empty()) return;
    transaction_ = Sentry::startTransaction(*r->name, "ui.load", "component", true);
    auto options = Sentry::currentOptions();
    Duration idle = options ? options->idleTransactionTimeout : Duration(std::chrono::seconds(3));
    if (EventLoop* loop = EventLoop::currentOrNull()) {
        Transaction t = transaction_;
        idleTimer_ = loop->postDelayed(idle, [t]() mutable { t.finish(); });
    }
}

void SentryNavigatorObserver::finishTransaction() {
    idleTimer_.cancel();
    if (transaction_.valid()) transaction_.finish();
    transaction_ = Transaction();
}

}  // namespace platform::sentry
