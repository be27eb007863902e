#include "app/views/admin/widgets/user_filter_chips.h"

#include <gtkmm/button.h>
#include <gtkmm/flowbox.h>

#include "app/views/admin/spaces/space_filter_chips.h"
#include "platform/ui/selection_controls.h"

namespace quorvane {

UserFilterChips::UserFilterChips(Params params) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0) {
    set_name("admin-users-filters");
    auto* flow = Gtk::make_managed<Gtk::FlowBox>();
    flow->set_selection_mode(Gtk::SELECTION_NONE);
    flow->set_column_spacing(8);
    flow->set_row_spacing(8);
    flow->set_max_children_per_line(20);
    flow->set_homogeneous(false);
    auto onRole = params.onRole;
    auto onStatus = params.onStatus;
    struct RoleChip {
        const char* label;
        const char* icon;
        const char* key;
        UserRole role;
    };
    const RoleChip roles[] = {{"Admins", "admin_panel_settings", "admins", UserRole::admin},
                              {"Dentists", "medical_services", "dentists", UserRole::dentist},
                              {"Students", "school", "students", UserRole::student},
                              {"Disabled", "block", "disabled", UserRole::disabled}};
    for (const RoleChip& r : roles) {
        const UserRole role = r.role;
        auto* chip = adminFilterChip(r.label, r.icon, std::string("admin-users-filter-") + r.key, params.role == role,
                                     [onRole, role](bool wanted) {
                                         if (onRole) onRole(wanted ? std::optional<UserRole>(role) : std::nullopt);
                                     });
        chips_.push_back({r.label, role, std::nullopt, chip});
        flow->add(*chip);
    }
    for (const bool active : {true, false}) {
        auto* chip = adminFilterChip(active ? "Active" : "Inactive", active ? "check_circle" : "pause_circle",
                                     active ? "admin-users-filter-active" : "admin-users-filter-inactive",
                                     params.active == active, [onStatus, active](bool wanted) {
                                         if (onStatus) onStatus(wanted ? std::optional<bool>(active) : std::nullopt);
                                     });
        chips_.push_back({active ? "Active" : "Inactive", std::nullopt, active, chip});
        flow->add(*chip);
    }
    clear_ = adminClearFiltersChip("admin-users-clear-filter-chip", [onRole, onStatus] {
        if (onRole) onRole(std::nullopt);
        if (onStatus) onStatus(std::nullopt);
    });
    flow->add(*clear_);
    // Tab moves through the chips, not into the flow box's own focus.
    for (Gtk::Widget* child : flow->get_children()) child->set_can_focus(false);
    pack_start(*flow, Gtk::PACK_SHRINK);
    show_all();
    clear_->get_parent()->set_no_show_all(true);
    show(params.role, params.active);
}

void UserFilterChips::show(std::optional<UserRole> role, std::optional<bool> active) {
    for (Chip& c : chips_) c.button->setSelected(c.role ? role == c.role : active == c.active);
    clear_->get_parent()->set_visible(role.has_value() || active.has_value());
}

platform::SelectableButton* UserFilterChips::chip(const std::string& label) const {
    for (const Chip& c : chips_)
        if (c.label == label) return c.button;
    return nullptr;
}

}  // namespace quorvane
