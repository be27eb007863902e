#pragma once
// One entry of the profile's Credentials block: an icon tile, a caption,
// a title, an optional subtitle and further entries under them; with a
// tap action the whole row is a button announced with its hint and ends
// in a chevron.
#include <gtkmm/box.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quorvane {

class ProfileCredentialRow : public Gtk::Box {
public:
    struct Params {
        std::string icon;
        std::string label;
        std::string title;
        std::optional<std::string> subtitle{};
        std::function<void()> onTap{};
        std::string hint{};
        std::vector<Gtk::Widget*> entries{};
    };
    explicit ProfileCredentialRow(Params params);
    bool tappable() const { return tappable_; }
    void activate();

private:
    bool tappable_ = false;
    std::function<void()> onTap_;
};

}  // namespace quorvane
