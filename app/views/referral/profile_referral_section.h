#pragma once
// Under the relationship actions on another member's profile: whether that
// colleague is in the viewer's referral network ("In your referral
// network" with the colleague's practice referral form), or the chip that
// adds them. Nothing, and no room taken, while the network is not loaded
// or is not offered.
#include <gtkmm/box.h>

#include <string>

#include "app/models/referral_network/referral_network.h"
#include "platform/async/lifetime.h"

namespace Gtk {
class Button;
}

namespace platform {
class ProviderContainer;
}

namespace quorvane {

class ProfileReferralSection : public Gtk::Box {
public:
    ProfileReferralSection(platform::ProviderContainer& container, std::string colleagueId, std::string displayName);
    ~ProfileReferralSection() override;
    // "none", "in-network" or "add".
    const std::string& shownPart() const { return shown_; }
    Gtk::Button* addButton() const { return add_; }

private:
    void show(const ReferralNetwork* network);

    platform::ProviderContainer& container_;
    std::string colleagueId_;
    std::string name_;
    std::string shown_;
    Gtk::Button* add_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
