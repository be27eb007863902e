#pragma once
// The member's private referral network: "I refer to" with "Remove" and
// "Refers to me" with "Hide", each person with the colleague action of the
// people lists and, where the person has a usable form link, "Refer". A
// spinner while it loads; "Couldn't load your referral network." with
// "Try again" when it failed.
#include <gtkmm/box.h>

#include <functional>
#include <string>

#include "app/models/referral_network/referral_network.h"
#include "platform/async/lifetime.h"

namespace Gtk {
class ScrolledWindow;
}

namespace platform {
class ProviderContainer;
}

namespace quorvane {

class ReferralNetworkView : public Gtk::Box {
public:
    // What the owner puts around the list's scrolled window (pull to
    // refresh); none packs it as it is.
    using ScrollWrap = std::function<Gtk::Widget&(Gtk::ScrolledWindow&)>;
    explicit ReferralNetworkView(platform::ProviderContainer& container, ScrollWrap wrap = {});
    ~ReferralNetworkView() override;
    // "loading", "error" or "lists".
    const std::string& shownPart() const { return shown_; }

private:
    void showLoading();
    void showError();
    void showLists(const ReferralNetwork& network);
    Gtk::Widget* section(const std::string& title, const std::vector<ReferralPerson>& people, bool own,
                         const std::string& emptyText);
    Gtk::Widget* personRow(const ReferralPerson& person, bool own);
    void clear();

    platform::ProviderContainer& container_;
    ScrollWrap wrap_;
    std::string shown_;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
