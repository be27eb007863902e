#pragma once
// The card on the member's own profile that invites them to be listed in
// the rosters their school, residency, specialty and city form. Shows
// nothing once they are listed, once they dismissed it (remembered per
// member) or when their profile names nothing a roster could list.
#include <gtkmm/box.h>

#include "app/models/user/user_model.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"

namespace Gtk {
class Button;
}

namespace platform {
class ProviderContainer;
}

namespace quorvane {

class NetworkDiscoveryPromptCard : public Gtk::Box {
public:
    NetworkDiscoveryPromptCard(platform::ProviderContainer& container, UserModel user);
    ~NetworkDiscoveryPromptCard() override;

    bool busy() const { return busy_; }
    bool hidden() const { return hidden_; }
    // Whether the card itself is on show (false when it shows nothing).
    bool showing() const { return card_ != nullptr; }
    Gtk::Button* dismissButton() const { return dismiss_; }
    Gtk::Button* optInButton() const { return optIn_; }

    void dismiss();
    platform::Future<void> becomeDiscoverable();

private:
    bool dismissedBefore() const;
    void render();

    platform::ProviderContainer& container_;
    UserModel user_;
    bool busy_ = false;
    bool hidden_ = false;
    Gtk::Box* card_ = nullptr;
    Gtk::Button* dismiss_ = nullptr;
    Gtk::Button* optIn_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
