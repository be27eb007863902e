#pragma once
// The two lists under the privacy and security page: where the account is
// signed in ("/settings/privacy/sessions"), with signing out one device or
// every other device, and the blocked members ("/settings/privacy/blocked")
// with Unblock.
#include <gtkmm/box.h>

#include <chrono>
#include <optional>
#include <set>
#include <string>

#include "app/repositories/privacy/privacy_controls_repository.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/time/date_time.h"

namespace platform {
class ProviderContainer;
class RouteContext;
struct RouterState;
}  // namespace platform

namespace quorvane {

// "iPhone or iPad", "Android", "Web browser", "Desktop app", else "Other device".
std::string sessionDeviceLabel(const std::string& deviceClass);
std::string sessionDeviceIcon(const std::string& deviceClass);
// "unknown", "in the last hour", "today", "yesterday", else the date.
std::string sessionTimeText(const std::optional<std::chrono::system_clock::time_point>& at, const platform::DateTime& now);

class ActiveSessionsPage : public Gtk::Box {
public:
    explicit ActiveSessionsPage(platform::ProviderContainer& container);
    ~ActiveSessionsPage() override;
    platform::Future<void> revoke(ActiveSession session);
    platform::Future<void> signOutOthers();
    bool busy() const { return busy_; }
    const std::set<std::string>& running() const { return running_; }

private:
    void render();
    platform::Future<bool> confirm(std::string title, std::string text, std::string confirmLabel);
    platform::ProviderContainer& container_;
    platform::WidgetLifetime lifetime_;
    Gtk::Box* body_ = nullptr;
    bool busy_ = false;
    std::set<std::string> running_;
};

class BlockedMembersPage : public Gtk::Box {
public:
    explicit BlockedMembersPage(platform::ProviderContainer& container);
    ~BlockedMembersPage() override;
    platform::Future<void> unblock(BlockedMember member);
    const std::set<std::string>& running() const { return running_; }

private:
    void render();
    platform::ProviderContainer& container_;
    platform::WidgetLifetime lifetime_;
    Gtk::Box* body_ = nullptr;
    std::set<std::string> running_;
};

Gtk::Widget* buildActiveSessionsPage(platform::RouteContext& ctx, const platform::RouterState& s);
Gtk::Widget* buildBlockedMembersPage(platform::RouteContext& ctx, const platform::RouterState& s);

}  // namespace quorvane
