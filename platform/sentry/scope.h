#pragma once
// What the client adds to every event: level, tags, fingerprint, user,
// breadcrumbs, contexts and extra data. The hub keeps one; a capture may take
// a copy and change it for that capture only.
#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/sentry/event.h"

namespace platform::sentry {

class Scope {
public:
    std::optional<Level> level;
    std::optional<std::string> transaction;
    std::optional<User> user;
    StringMap tags;
    ValueMap extra;
    std::vector<std::string> fingerprint;
    Contexts contexts;

    void setTag(std::string key, std::string value) { setEntry(tags, std::move(key), std::move(value)); }
    void removeTag(const std::string& key);
    void setExtra(std::string key, Value value) { extra.set(std::move(key), std::move(value)); }
    void setUser(std::optional<User> u) { user = std::move(u); }

    // Keeps at most `max` crumbs, dropping the oldest.
    void addBreadcrumb(Breadcrumb crumb, std::size_t max);
    void clearBreadcrumbs() { breadcrumbs_.clear(); }
    const std::deque<Breadcrumb>& breadcrumbs() const { return breadcrumbs_; }

    void clear();

    // Fills what the event leaves open: its own values win, the scope's
    // breadcrumbs come first, then the event's.
    void applyTo(SentryEvent& event) const;

private:
    std::deque<Breadcrumb> breadcrumbs_;
};

using ScopeCallback = std::function<void(Scope&)>;

}  // namespace platform::sentry
