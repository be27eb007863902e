#pragma once
// "/admin/referrals": the open review items of the referral flow with the
// decisions each kind takes; and the dialog a member reports a profile
// with. The service decides who may see and resolve the queue.
#include <gtkmm/box.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/repositories/referral_invite/referral_invite_repository.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/state/provider_container.h"

namespace platform {
class ProviderContainer;
}  // namespace platform

namespace quorvane {

// The title of an item's kind; another kind as it is.
std::string staffKindLabel(const std::string& kind);
// The decisions of a kind with their button texts, in button order.
std::vector<std::pair<StaffAction, std::string>> staffActionsFor(const std::string& kind);
// "confirm", "reject" or "done".
std::string staffActionName(StaffAction action);

class StaffQueuePage : public Gtk::Box {
public:
    explicit StaffQueuePage(platform::ProviderContainer& container);
    ~StaffQueuePage() override;

    // "loading", "error", "empty" or "list".
    const std::string& shownState() const { return state_; }
    // Whether a decision on the item is under way.
    bool deciding(const std::string& itemId) const { return deciding_.count(itemId) > 0; }
    void act(const StaffQueueItem& item, StaffAction action);

private:
    void render();

    platform::ProviderContainer& container_;
    platform::WidgetLifetime lifetime_;
    platform::ProviderSubscription watch_;
    std::string state_;
    std::set<std::string> deciding_;
    Gtk::Box* body_ = nullptr;
};

// Asks what looks wrong and sends the report of `targetUserId`; completes
// when done.
platform::Future<void> showReportProfileDialog(Gtk::Widget& context, platform::ProviderContainer& container,
                                               std::string targetUserId);

}  // namespace quorvane
