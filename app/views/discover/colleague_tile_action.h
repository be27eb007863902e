#pragma once
// The action on a member tile, from how the signed-in member stands with
// that member: Connect, Accept, Requested (which offers to withdraw) or
// Message; nothing for a blocked member. It follows the status as it
// changes anywhere in the app.
#include <gtkmm/box.h>

#include <optional>
#include <string>

#include "app/models/enums/connection_status.h"
#include "platform/async/future.h"
#include "platform/async/lifetime.h"

namespace Gtk {
class Button;
class Label;
}  // namespace Gtk

namespace platform {
class ProviderContainer;
}

namespace quorvane {

struct TileButtonLook {
    std::string label;
    std::string key;
    std::string semanticLabel;
    bool filled = false;
    bool subtle = false;
    bool operator==(const TileButtonLook&) const = default;
};

// The button a status shows for `displayName`; none when blocked.
std::optional<TileButtonLook> tileButtonLookFor(ConnectionStatus status, const std::string& displayName);

// "Withdraw request?" with Keep and Withdraw; true only for Withdraw.
platform::Future<bool> confirmWithdrawRequest(Gtk::Widget& context, const std::string& displayName);

class ColleagueTileAction : public Gtk::Box {
public:
    ColleagueTileAction(platform::ProviderContainer& container, std::string userId, std::string displayName);

    ConnectionStatus status() const { return status_; }
    // The one button, or none while blocked.
    Gtk::Button* button() { return button_; }
    void press();

private:
    void showStatus(ConnectionStatus status);
    platform::Future<void> withdraw();

    platform::ProviderContainer& container_;
    std::string userId_;
    std::string displayName_;
    ConnectionStatus status_ = ConnectionStatus::none;
    Gtk::Button* button_ = nullptr;
    Gtk::Label* label_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
