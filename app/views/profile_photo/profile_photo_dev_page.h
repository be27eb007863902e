#pragma once
// A development page that shows both photo pickers before the profile
// settings page exists: the round picker with cropping and delete, and the
// member's own picker with the Google photo. What is picked shows in the
// picker; the cropped file is removed when replaced or when the page goes.
#include <gtkmm/scrolledwindow.h>

#include <memory>

namespace quorvane {

class ProfilePhotoDevPage : public Gtk::ScrolledWindow {
public:
    static constexpr const char* kRouteName = "dev-profile-photo";
    ProfilePhotoDevPage();
    ~ProfilePhotoDevPage() override;

    struct State;

private:
    std::shared_ptr<State> state_;
};

}  // namespace quorvane
