#pragma once
// The signed-in member's referral lists, each person with the action that
// fits the member's relation to them: a spinner while the network loads,
// "Couldn't load your referral network." with "Try again" when it failed.
#include <gtkmm/box.h>

#include <functional>
#include <string>

namespace Gtk {
class ScrolledWindow;
}

namespace platform {
class ProviderContainer;
}

namespace quorvane {

struct ReferralNetwork;

class ReferralNetworkListView : public Gtk::Box {
public:
    // What the owner puts around the list's scrolled window (pull to
    // refresh); none packs it as it is.
    using ScrollWrap = std::function<Gtk::Widget&(Gtk::ScrolledWindow&)>;
    explicit ReferralNetworkListView(platform::ProviderContainer& container, ScrollWrap wrap = {});
    // "loading", "error" or "lists".
    const std::string& shownPart() const { return shown_; }

private:
    void showLoading();
    void showError();
    void showLists(const ReferralNetwork& network);
    void clear();

    platform::ProviderContainer& container_;
    ScrollWrap wrap_;
    std::string shown_;
};

}  // namespace quorvane
