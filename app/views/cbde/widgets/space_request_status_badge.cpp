#include "app/views/cbde/widgets/space_request_status_badge.h"

#include <gtkmm/stylecontext.h>

#include "app/views/auth/widgets/auth_styles.h"

namespace quorvane {

std::string spaceRequestStatusTone(const std::string& status) {
    if (status == "pending") return "tertiary-container";
    if (status == "contacted") return "primary-container";
    if (status == "approved") return "secondary-container";
    return "surface-container-highest";
}

SpaceRequestStatusBadge::SpaceRequestStatusBadge(const std::string& status) : Gtk::Label(status) {
    installScreenStyleOnce("space-request-status-badge",
        ".space-request-status { border-radius: 999px; padding: 2px 8px; font-weight: bold; font-size: 11px; }\n"
        ".space-request-status.tertiary-container { background-color: @tertiary_container; color: @on_tertiary_container; }\n"
        ".space-request-status.primary-container { background-color: @primary_container; color: @on_primary_container; }\n"
        ".space-request-status.secondary-container { background-color: @secondary_container; color: @on_secondary_container; }\n"
        ".space-request-status.surface-container-highest { background-color: @surface_container_highest; color: @on_surface_variant; }\n");
    set_name("space-request-status");
    auto style = get_style_context();
    style->add_class("space-request-status");
    style->add_class(spaceRequestStatusTone(status));
}

}  // namespace quorvane
