#include "platform/sentry/scope.h"

#include <algorithm>

namespace platform::sentry {

void Scope::removeTag(const std::string& key) {
    tags.erase(std::remove_if(tags.begin(), tags.end(), [&](const auto& e) { return e.first == key; }), tags.end());
}

void Scope::addBreadcrumb(Breadcrumb crumb, std::size_t max) {
    if (max == 0) return;
    breadcrumbs_.push_back(std::move(crumb));
    while (breadcrumbs_.size() > max) breadcrumbs_.pop_front();
}

void Scope::clear() { *this = Scope(); }

void Scope::applyTo(SentryEvent& event) const {
    if (level) event.level = level;
    if (!event.transaction && transaction) event.transaction = transaction;
    if (!event.user && user) event.user = user;
    for (const auto& [k, v] : tags)
        if (!findEntry(event.tags, k)) event.tags.emplace_back(k, v);
    for (const auto& [k, v] : extra)
        if (!event.extra.contains(k)) event.extra.set(k, v);
    if (event.fingerprint.empty()) event.fingerprint = fingerprint;
    if (!breadcrumbs_.empty()) {
        std::vector<Breadcrumb> merged(breadcrumbs_.begin(), breadcrumbs_.end());
        merged.insert(merged.end(), event.breadcrumbs.begin(), event.breadcrumbs.end());
        event.breadcrumbs = std::move(merged);
    }
    Contexts& c = event.contexts;
    if (!c.device && contexts.device) c.device = contexts.device;
    if (!c.os && contexts.os) c.os = contexts.os;
    if (!c.app && contexts.app) c.app = contexts.app;
    if (c.runtimes.empty()) c.runtimes = contexts.runtimes;
    if (!c.trace && contexts.trace) c.trace = contexts.trace;
    if (!c.feedback && contexts.feedback) c.feedback = contexts.feedback;
    for (const auto& [k, v] : contexts.other)
        if (!c.other.contains(k)) c.other.set(k, v);
}

}  // namespace platform::sentry
