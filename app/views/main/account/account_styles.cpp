#include "app/views/main/account/account_styles.h"

#include "app/views/auth/widgets/auth_styles.h"

namespace quorvane {

void ensureAccountStyles() {
    installScreenStyleOnce("account",
        // The card: a raised surface whose shadow deepens under the pointer
        // (ease-out cubic over 200 ms).
        ".account-card { background-color: @surface_container_highest; border-radius: 12px; "
        "box-shadow: 0 4px 8px alpha(@shadow, 0.059); "
        "transition: box-shadow 200ms cubic-bezier(0.215, 0.61, 0.355, 1); }\n"
        ".account-card.hovered { box-shadow: 0 5px 10px alpha(@shadow, 0.078); }\n"
        ".account-card:focus { outline: 2px solid alpha(@primary, 0.6); outline-offset: 2px; }\n"
        ".account-avatar { background-color: alpha(@primary, 0.1); box-shadow: 0 4px 8px alpha(black, 0.1); }\n"
        ".account-avatar.small { border-radius: 10px; }\n"
        ".account-avatar.large { border-radius: 12px; }\n"
        ".account-avatar label { color: white; font-weight: 600; }\n"
        ".account-avatar .m-icon { color: @primary; }\n"
        ".account-name { color: @on_surface; }\n"
        ".account-position { color: @on_surface_variant; }\n"
        // The menu under the card.
        ".account-menu { background-color: @surface_container_high; border-radius: 12px; padding: 4px 0; "
        "box-shadow: 0 4px 12px alpha(@shadow, 0.2); }\n"
        ".account-menu button { background-image: none; background-color: transparent; border: none; "
        "box-shadow: none; border-radius: 0; padding: 0 16px; min-height: 48px; min-width: 200px; }\n"
        ".account-menu button:hover { background-color: alpha(@on_surface, 0.08); }\n"
        // Drawn only when the keyboard moves the focus.
        ".account-menu button { outline: 2px solid alpha(@primary, 0.6); outline-offset: -2px; }\n"
        ".account-menu button label, .account-menu button .m-icon { color: @on_surface; }\n"
        ".account-menu button.danger label, .account-menu button.danger .m-icon { color: @app_danger; }\n"
        ".account-menu separator { margin: 4px 0 3px 0; background-color: @outline_variant; min-height: 1px; }\n");
}

}  // namespace quorvane
