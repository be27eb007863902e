#pragma once
// The full-page error state of a broken or used e-mailed link: a bar with
// its title, then centred an icon, the title, the message, the main action
// and, when both its label and its action are given, a second one.
#include <gtkmm/box.h>

#include <functional>
#include <optional>
#include <string>

namespace quorvane {

class AuthLinkErrorView : public Gtk::Box {
public:
    struct Params {
        std::string title;
        std::string message;
        std::string barTitle;
        std::string icon;
        // A CSS colour ("#b3261e", "@error"); empty: the theme's error colour.
        std::string iconColor;
        std::string primaryLabel;
        std::string primaryIcon;
        std::function<void()> primaryAction;
        std::optional<std::string> secondaryLabel;
        std::function<void()> secondaryAction;
    };
    explicit AuthLinkErrorView(Params params);

private:
    Params params_;
};

}  // namespace quorvane
