#pragma once
// The member block inside the account card: it follows the current member
// of the provider scope it is placed under. Loading: a small progress
// indicator. Failed, or no member: nothing. A member: the avatar (48 when
// collapsed, 68 otherwise) and, unless collapsed, the display name (at most
// two lines) over the shown position label when there is one.
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/spinner.h>

#include "platform/ui/animated_size.h"

namespace platform {
class ProviderContainer;
}

namespace quorvane {

class AccountAvatar;

class ProfileDrawerHeader : public Gtk::Box {
public:
    enum class Shows { nothing, progress, member };

    explicit ProfileDrawerHeader(bool collapsed);

    bool collapsed() const { return collapsed_; }
    // Switches the form in place: the avatar's size moves over 200 ms.
    void setCollapsed(bool collapsed);
    Shows shows() const { return shows_; }
    AccountAvatar& avatar() { return *avatar_; }
    const Gtk::Label& nameLabel() const { return name_; }
    const Gtk::Label& positionLabel() const { return position_; }

private:
    void follow(platform::ProviderContainer& container);

    bool collapsed_;
    bool following_ = false;
    Shows shows_ = Shows::nothing;
    Gtk::Spinner progress_;
    AccountAvatar* avatar_ = nullptr;
    platform::AnimatedSize avatarSize_;
    Gtk::Box text_{Gtk::ORIENTATION_VERTICAL, 2};
    Gtk::Label name_;
    Gtk::Label position_;
};

}  // namespace quorvane
