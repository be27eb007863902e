#pragma once
// Discover's way into the job board: an outlined "Browse jobs" button below
// the counters while the board is on, else nothing.
#include <gtkmm/box.h>

namespace Gtk {
class Button;
}

namespace platform {
class ProviderContainer;
}

namespace quorvane {

class JobsDiscoverButton : public Gtk::Box {
public:
    static constexpr const char* kKey = "discover-jobs-button";
    explicit JobsDiscoverButton(platform::ProviderContainer& container);
    // Null while the board is off.
    Gtk::Button* button() const { return button_; }

private:
    Gtk::Button* button_ = nullptr;
};

}  // namespace quorvane
