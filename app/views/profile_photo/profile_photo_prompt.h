#pragma once
// The home screen's request for a profile photo, and the soft gate the
// create buttons ask before posting once the deadline has passed.
#include <gtkmm/button.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>

#include <string>

#include "app/providers/user/profile_photo_requirement.h"
#include "platform/async/future.h"
#include "platform/time/date_time.h"

namespace quorvane {

struct MainPageSlots;

// The date in UTC as its English month name and day: "March 1".
std::string formatProfilePhotoDeadline(const platform::DateTime& deadline);

// The headline and body the banner shows for a status.
struct ProfilePhotoPromptText {
    std::string headline;
    std::string body;
};
ProfilePhotoPromptText profilePhotoPromptText(ProfilePhotoStatus status, const ProfilePhotoRequirement& requirement);

// True unless the soft gate holds; then a dialog offers the profile photo
// settings and the answer is false either way.
platform::Future<bool> ensureProfilePhotoForPosting(Gtk::Widget& context);

class ProfilePhotoPromptBanner : public Gtk::EventBox {
public:
    ProfilePhotoPromptBanner();
    // Shown at all (the status and the dismissed flag allow it).
    bool showing() const { return showing_; }
    std::string text() const;
    // Made with the rest of the row the first time the banner shows.
    Gtk::Button& addButton();
    Gtk::Button& laterButton();

private:
    void update();
    void buildRow();
    bool showing_ = false;
    Gtk::Label* label_ = nullptr;
    Gtk::Button* add_ = nullptr;
    Gtk::Button* later_ = nullptr;
};

// Opens the profile settings, where the photo is added.
void openProfilePhotoSettings(Gtk::Widget& context);

// The home tab shows the prompt at its top and watches for the Google photo
// offer.
void addHomeProfilePhotoSlots(MainPageSlots& slots);

}  // namespace quorvane
