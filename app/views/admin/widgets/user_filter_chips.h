#pragma once
// The user directory's filters: one role at a time ("Admins", "Dentists",
// "Students", "Disabled"), active or inactive, and "Clear Filters" while
// either is set. Holds no state: the page tells it what is chosen.
#include <gtkmm/box.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/models/user/user_model.h"

namespace Gtk {
class Button;
}
namespace platform {
class SelectableButton;
}

namespace quorvane {

class UserFilterChips : public Gtk::Box {
public:
    struct Params {
        std::optional<UserRole> role;
        std::optional<bool> active;
        std::function<void(std::optional<UserRole>)> onRole;
        std::function<void(std::optional<bool>)> onStatus;
    };
    explicit UserFilterChips(Params params);
    void show(std::optional<UserRole> role, std::optional<bool> active);
    // By label: "Admins", …, "Inactive".
    platform::SelectableButton* chip(const std::string& label) const;
    Gtk::Button& clearChip() { return *clear_; }

private:
    struct Chip {
        std::string label;
        std::optional<UserRole> role;
        std::optional<bool> active;
        platform::SelectableButton* button;
    };
    std::vector<Chip> chips_;
    Gtk::Button* clear_ = nullptr;
};

}  // namespace quorvane
