#pragma once
// The member's square avatar on the account card: rounded corners on a
// faint primary background with a soft shadow. It shows the member's photo
// (thumb tier) when there is one, otherwise the member's initials on a
// colour chosen by a stable seed (a person glyph when there are no
// initials).
#include <gtkmm/box.h>
#include <gtkmm/cssprovider.h>
#include <gtkmm/label.h>

#include <optional>
#include <string>

#include "app/config/theme/color.h"
#include "app/models/user/user_model.h"

namespace quorvane {

class CachedImage;
class MIcon;

class AccountAvatar : public Gtk::Box {
public:
    explicit AccountAvatar(int side);

    // The palette colour of a seed; the same seed always gives the same colour.
    static Color seedColor(const std::string& seed);

    void setMember(const UserModel& member);
    int side() const { return side_; }
    // Takes another side (the initials and glyph follow).
    void setSide(int side);
    // The initials on show (empty while the glyph shows).
    std::string shownInitials() const;
    // The photo view, while the member has a photo.
    CachedImage* photoView() const { return photo_; }

private:
    int side_;
    std::optional<std::string> seed_;
    Gtk::Label initials_;
    MIcon* glyph_ = nullptr;
    Glib::RefPtr<Gtk::CssProvider> fill_;
    CachedImage* photo_ = nullptr;
    std::optional<std::string> photoId_;
    // The member whose photo shows, to make it again at another side.
    std::optional<UserModel> photoMember_;
    void showPhoto(const UserModel& member);
};

}  // namespace quorvane
