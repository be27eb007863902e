#pragma once
// The answer-effort pill above the assistant's composer: the chosen effort
// and a menu of the three (quick, auto, deep) with their descriptions.
#include <gtkmm/box.h>
#include <gtkmm/label.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/popover.h>

#include "app/models/ai/veska_effort.h"

namespace platform {
class ProviderContainer;
}

namespace quorvane {

class VeskaEffortPill : public Gtk::Box {
public:
    explicit VeskaEffortPill(platform::ProviderContainer& container);

    Gtk::MenuButton& button() { return button_; }
    Gtk::Popover& menu() { return popover_; }
    Gtk::Label& label() { return label_; }
    // Picks an entry as the menu does.
    void choose(VeskaEffort effort);

private:
    void show(VeskaEffort effort);

    platform::ProviderContainer& container_;
    Gtk::MenuButton button_;
    Gtk::Label label_;
    Gtk::Popover popover_;
    Gtk::Box entries_;
    VeskaEffort current_ = VeskaEffort::auto_;
};

}  // namespace quorvane
