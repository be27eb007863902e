#pragma once
// "/referrals/vouch" and a newcomer's shared "/join/vouch?t=": the people
// waiting on the member's vouch, and the sheet that records one. A request
// link is opened first and its sheet shown over the list.
#include <gtkmm/box.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/repositories/referral_invite/referral_invite_repository.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"
#include "platform/state/provider_container.h"

namespace Gtk {
class Button;
class CheckButton;
class Entry;
class Label;
}  // namespace Gtk

namespace platform {
class ProviderContainer;
}  // namespace platform

namespace quorvane {

// The card's second line: the role, the vouches of the two a join without
// a link needs, and whether the member brought them.
std::string vouchRequestLine(const VouchRequestItem& item);

// The sheet's body: the reason, the acknowledgement and "Vouch".
class VouchSheet : public Gtk::Box {
public:
    VouchSheet(platform::ProviderContainer& container, VouchRequestItem item, std::function<void()> close);
    ~VouchSheet() override;

    Gtk::Entry& reasonField() { return *reason_; }
    Gtk::CheckButton& acknowledgement() { return *ack_; }
    Gtk::Button& confirmButton() { return *confirm_; }
    bool busy() const { return busy_; }
    const std::optional<std::string>& error() const { return error_; }
    void confirm();

private:
    void render();

    platform::ProviderContainer& container_;
    VouchRequestItem item_;
    std::function<void()> close_;
    platform::WidgetLifetime lifetime_;
    bool busy_ = false;
    std::optional<std::string> error_;
    Gtk::Entry* reason_ = nullptr;
    Gtk::CheckButton* ack_ = nullptr;
    Gtk::Label* errorLabel_ = nullptr;
    Gtk::Button* confirm_ = nullptr;
};

// Shows the vouch sheet over `context`; completes when it closes.
platform::Future<void> showVouchSheet(Gtk::Widget& context, platform::ProviderContainer& container,
                                      VouchRequestItem item);

class VouchRequestsPage : public Gtk::Box {
public:
    VouchRequestsPage(platform::ProviderContainer& container, std::optional<std::string> requestToken);
    ~VouchRequestsPage() override;

    const std::optional<std::string>& linkError() const { return linkError_; }
    // "loading", "error", "empty" or "list".
    const std::string& shownState() const { return state_; }
    void openLink(const std::string& requestToken);
    void openItem(const VouchRequestItem& item);

private:
    void render();

    platform::ProviderContainer& container_;
    platform::WidgetLifetime lifetime_;
    platform::ProviderSubscription watch_;
    std::optional<std::string> linkError_;
    std::string state_;
    Gtk::Label* linkErrorLabel_ = nullptr;
    Gtk::Box* body_ = nullptr;
};

}  // namespace quorvane
