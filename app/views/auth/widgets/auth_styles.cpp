#include "app/views/auth/widgets/auth_styles.h"

#include <set>

#include "platform/ui/ui_styles.h"

namespace quorvane {

void installScreenStyleOnce(const std::string& name, const char* css) {
    static std::set<std::string> installed;
    if (installed.count(name)) return;
    if (platform::addStylesAboveTheme(css)) installed.insert(name);
}

void ensureAuthStyles() {
    installScreenStyleOnce("auth",
        ".auth-error-banner { background-color: @error_container; color: @on_error_container; "
        "border-radius: 12px; padding: 12px; }\n"
        ".auth-error-banner label, .auth-error-banner .m-icon { color: @on_error_container; }\n"
        ".auth-destination-banner { background-color: @secondary_container; color: @on_secondary_container; "
        "border-radius: 12px; padding: 12px; }\n"
        ".auth-destination-banner label, .auth-destination-banner .m-icon { color: @on_secondary_container; }\n"
        ".auth-note { background-color: @surface_container_high; color: @on_surface_variant; border-radius: 12px; "
        "padding: 12px; }\n"
        ".auth-note label { color: @on_surface_variant; }\n"
        ".auth-brand-name { font-size: 28px; font-weight: 700; color: @primary; }\n"
        ".auth-muted { color: @on_surface_variant; }\n"
        "button.auth-dropdown { background-color: @input_fill; background-image: none; color: @on_surface; "
        "border: 1px solid @input_border; border-radius: 8px; min-height: 48px; padding: 0 12px 0 16px; "
        "box-shadow: none; }\n"
        "button.auth-dropdown:focus { border-color: @primary; }\n"
        "button.auth-dropdown label { color: @on_surface; }\n"
        "button.auth-dropdown label.auth-dropdown-hint { color: @on_surface_variant; }\n");
}

}  // namespace quorvane
