#pragma once
// The inline error box of the authentication screens: an error icon and
// the message, in the theme's error-container colours. No actions.
#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <optional>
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

// Where a form's error box goes: empty until a message is set, the box
// named `name` while one is.
class AuthErrorSlot : public Gtk::Box {
public:
    explicit AuthErrorSlot(std::string name);
    void setMessage(const std::optional<std::string>& message);
    AuthErrorBanner* banner() { return banner_; }

private:
    std::string name_;
    AuthErrorBanner* banner_ = nullptr;
};

}  // namespace quorvane
