#pragma once
// A member's position title as a pill; academic leadership titles get the
// filled pill with a school icon.
#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include <optional>
#include <string>

namespace quorvane {

class PositionPill : public Gtk::Box {
public:
    explicit PositionPill(std::optional<std::string> title);
    // Nothing is shown for a missing or blank title.
    bool shown() const { return shown_; }
    bool leadership() const { return leadership_; }
    Gtk::Label& text() { return text_; }

private:
    bool shown_ = false;
    bool leadership_ = false;
    Gtk::Label text_;
};

}  // namespace quorvane
