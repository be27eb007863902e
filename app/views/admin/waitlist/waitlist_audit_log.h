#pragma once
// The "Activity Log" card of one application: what the backend recorded
// about it, in the order received, with who acted, when, the notes and,
// for approvals, rejections and deletions, the address the action came from.
#include <gtkmm/box.h>

#include <string>

#include "app/models/waitlist/waitlist_models.h"
#include "platform/async/lifetime.h"
#include "platform/state/async_value.h"
#include "platform/time/date_time.h"

namespace Gtk {
class Button;
}

namespace platform {
class ProviderContainer;
}

namespace quorvane {

// "Just now", "5m ago", "3h ago", "6d ago", else the date day first.
std::string waitlistAuditTime(const platform::DateTime& performedAt, const platform::DateTime& now);
// Approve, reject and delete, in any case.
bool waitlistSecuritySensitiveAction(const std::string& action);
// The symbol and tone ("create", "update", "approve", "reject", "delete", "neutral") of an action.
struct WaitlistActionLook {
    const char* icon;
    const char* tone;
    const char* styleClass;
};
WaitlistActionLook waitlistActionLook(const std::string& action);

class WaitlistAuditLog : public Gtk::Box {
public:
    WaitlistAuditLog(platform::ProviderContainer& container, std::string applicationId);
    ~WaitlistAuditLog() override;
    Gtk::Button* refreshButton() const { return refresh_; }
    // "loading", "error", "empty" or "list": what the body shows.
    const std::string& shownState() const { return state_; }

private:
    void show(const platform::AsyncValue<std::vector<WaitlistAuditEntry>>& value);
    platform::ProviderContainer& container_;
    std::string applicationId_;
    Gtk::Box body_{Gtk::ORIENTATION_VERTICAL, 8};
    Gtk::Button* refresh_ = nullptr;
    std::string state_;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
