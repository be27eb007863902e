#pragma once
// One waiting-list application in full, for an administrator: who applied,
// the status and dates, Approve and Reject while it is pending, the personal
// and professional answers, the rejection reason and the activity log.
#include <gtkmm/box.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/models/waitlist/waitlist_models.h"
#include "platform/async/lifetime.h"
#include "platform/state/async_value.h"

namespace Gtk {
class Button;
class ScrolledWindow;
}  // namespace Gtk

namespace platform {
class ProviderContainer;
}

namespace quorvane {

// "5/3/2024 at 9:07": the value's own fields, day first.
std::string waitlistDateTime(const platform::DateTime& value);

// One labelled value of an information card.
struct WaitlistInfoItem {
    std::string icon;
    std::string label;
    std::string value;
    bool copyable = false;
    bool operator==(const WaitlistInfoItem&) const = default;
};
std::vector<WaitlistInfoItem> waitlistPersonalItems(const WaitlistApplication& application);
std::vector<WaitlistInfoItem> waitlistProfessionalItems(const WaitlistApplication& application);

class WaitlistApplicationDetailsPage : public Gtk::Box {
public:
    WaitlistApplicationDetailsPage(platform::ProviderContainer& container, std::string applicationId);
    ~WaitlistApplicationDetailsPage() override;
    // "loading", "error", "not-found" or "application".
    const std::string& shownState() const { return state_; }
    Gtk::Button* refreshButton() const { return refresh_; }
    void refreshApplication();

private:
    void show(const platform::AsyncValue<std::optional<WaitlistApplication>>& value);
    void showApplication(const WaitlistApplication& application);
    void decide(bool approve, const WaitlistApplication& application);

    platform::ProviderContainer& container_;
    std::string applicationId_;
    Gtk::Box body_{Gtk::ORIENTATION_VERTICAL, 0};
    Gtk::Button* refresh_ = nullptr;
    std::string state_;
    std::optional<WaitlistApplication> shown_;
    platform::WidgetLifetime lifetime_;
};

// The page behind the administrator gate ("isQuorvaneAdmin").
Gtk::Widget* waitlistApplicationDetailsRoute(platform::ProviderContainer& container, std::string applicationId);

}  // namespace quorvane
