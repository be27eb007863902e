#pragma once
// The inline error box of the authentication screens: an error icon and
// the message, in the theme's error-container colours. No actions.
#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <string>

namespace quorvane {

class AuthErrorBanner : public Gtk::Box {
public:
    explicit AuthErrorBanner(const std::string& message);
    void setMessage(const std::string& message);
    std::string message() const { return label_.get_text(); }

private:
    Gtk::Label label_;
};

}  // namespace quorvane
