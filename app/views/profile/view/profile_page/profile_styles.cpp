#include "app/views/profile/view/profile_page/profile_styles.h"

#include <gtkmm/cssprovider.h>
#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>

#include <sstream>

#include "app/widgets/quorvane/accessibility.h"
#include "platform/ui/ui_styles.h"

namespace quorvane {

namespace {

const char* kProfileSectionCss =
    ".pf-title-medium { font-size: 16px; font-weight: 600; }\n"
    ".pf-title-small { font-size: 14px; font-weight: 600; }\n"
    ".pf-body-large { font-size: 16px; }\n"
    ".pf-body-medium { font-size: 14px; }\n"
    ".pf-body-small { font-size: 12px; }\n"
    ".pf-label-small { font-size: 11px; }\n"
    ".pf-muted { color: @on_surface_variant; }\n"
    ".pf-primary { color: @primary; }\n"
    ".pf-error { color: @error; }\n"
    ".pf-semibold { font-weight: 600; }\n"
    ".pf-bold { font-weight: 700; }\n"
    ".pf-link { color: @primary; font-weight: 600; background: none; border: none; box-shadow: none; padding: 0; }\n"
    ".pf-chip { border-radius: 999px; padding: 4px 12px; background-color: alpha(@primary, 0.08); "
    "border: 1px solid alpha(@primary, 0.25); color: @primary; font-weight: 500; }\n"
    ".pf-pill-secondary { border-radius: 16px; padding: 4px 10px; background-color: alpha(@secondary, 0.10); "
    "border: 1px solid alpha(@secondary, 0.25); }\n"
    ".pf-grey-chip { border-radius: 16px; padding: 4px 10px; background-color: @surface_container_high; }\n"
    ".pf-contact-row { border-top: 1px solid @outline_variant; min-height: 48px; }\n"
    ".pf-icon-muted { color: @on_surface_variant; }\n"
    ".pf-summary { border-radius: 16px; padding: 16px; border: 1px solid alpha(@primary, 0.15); "
    "background-image: linear-gradient(135deg, alpha(@primary_container, 0.4), alpha(@primary_container, 0.1)); }\n"
    ".pf-stat-circle { border-radius: 999px; padding: 8px; }\n"
    ".pf-stat-primary { color: @primary; } .pf-stat-circle.pf-stat-primary { background-color: alpha(@primary, 0.15); }\n"
    ".pf-stat-secondary { color: @secondary; } .pf-stat-circle.pf-stat-secondary { background-color: alpha(@secondary, 0.15); }\n"
    ".pf-stat-tertiary { color: @tertiary; } .pf-stat-circle.pf-stat-tertiary { background-color: alpha(@tertiary, 0.15); }\n"
    ".pf-banner { border-radius: 12px; padding: 16px; background-color: @app_warning_container; "
    "border: 1px solid alpha(@app_warning, 0.3); color: @app_warning_text; }\n"
    ".pf-banner label { color: @app_warning_text; }\n"
    ".pf-banner-button { background-image: none; background-color: @app_warning_text; border: none; "
    "border-radius: 20px; padding: 6px 16px; }\n"
    ".pf-banner-button label { color: @surface; font-weight: 600; }\n"
    ".pf-empty { border-radius: 16px; padding: 16px; background-color: alpha(@surface, 0.7); "
    "border: 1px solid alpha(@outline_variant, 0.6); }\n"
    ".pf-tile { border-radius: 12px; padding: 12px; background-color: @surface; "
    "border: 1px solid alpha(@outline_variant, 0.6); }\n"
    ".pf-tile-icon { border-radius: 10px; padding: 8px; background-color: alpha(@primary, 0.10); color: @primary; }\n"
    ".pf-row-icon { border-radius: 12px; min-width: 40px; min-height: 40px; background-color: alpha(@primary, 0.10); "
    "color: @primary; }\n"
    ".pf-credential-row { border-top: 1px solid @outline_variant; padding: 10px 0; min-height: 64px; "
    "background: none; border-left: none; border-right: none; border-bottom: none; border-radius: 0; box-shadow: none; }\n"
    ".pf-current-chip { border-radius: 12px; padding: 1px 8px; background-color: @primary_container; "
    "color: @on_primary_container; font-size: 11px; }\n"
    ".pf-duration-chip { border-radius: 8px; padding: 1px 6px; background-color: @surface_container_high; "
    "font-size: 11px; }\n"
    ".pf-position-card { border-radius: 10px; border: 1px solid alpha(@primary, 0.2); "
    "background-image: linear-gradient(90deg, alpha(@primary, 0.06), alpha(@primary, 0.01)); }\n"
    ".pf-position-row { border-radius: 8px; border: 1px solid alpha(@tertiary, 0.2); "
    "background-color: alpha(@tertiary, 0.04); }\n"
    ".pf-accent { background-color: @primary; } .pf-accent-tertiary { background-color: @tertiary; }\n"
    ".pf-accent-soft { background-color: alpha(@primary, 0.4); }\n"
    ".pf-role-badge { border-radius: 6px; padding: 1px 6px; font-size: 10px; font-weight: 600; "
    "background-color: alpha(@primary, 0.10); color: @primary; }\n"
    ".pf-role-badge-tertiary { background-color: alpha(@tertiary, 0.10); color: @tertiary; }\n"
    ".pf-membership-card { border-radius: 12px; padding: 12px; background-color: alpha(@secondary, 0.06); "
    "border: 1px solid alpha(@secondary, 0.2); }\n"
    ".pf-divider-label { font-size: 11px; font-weight: 600; letter-spacing: 1.2px; color: @on_surface_variant; }\n"
    ".pf-divider-line { background-color: @outline_variant; min-height: 1px; }\n"
    ".pf-block { border-radius: 10px; background-color: @surface_container; }\n"
    ".npi-badge-success { background-image: none; background-color: @app_success_container; color: @app_success_text; "
    "border-color: alpha(@app_success, 0.5); }\n"
    "button.location-option, button.location-option-selected { background-image: none; box-shadow: none; "
    "text-shadow: none; border-radius: 12px; padding: 12px 16px; background-color: @surface; "
    "border: 1px solid @outline_variant; color: @on_surface; }\n"
    "button.location-option:hover { background-color: @surface_container; }\n"
    "button.location-option-selected { border: 2px solid @primary; background-color: alpha(@primary, 0.06); }\n"
    "button.location-option-selected .m-icon { color: @primary; }\n"
    ".location-option-badge { border-radius: 6px; padding: 1px 6px; font-size: 11px; font-weight: 600; "
    "background-color: @primary_container; color: @on_primary_container; }\n"
    ".location-option-skeleton { border-radius: 12px; background-color: @surface_container_high; }\n"
    ".location-option-error { border-radius: 12px; padding: 12px 16px; background-color: @error_container; "
    "color: @on_error_container; }\n"
    ".npi-badge-warning { background-image: none; background-color: @app_warning_container; color: @app_warning_text; "
    "border-color: alpha(@app_warning, 0.5); }\n";

}  // namespace

void ensureProfileSectionStyles() {
    static bool done = false;
    if (done) return;
    done = platform::addStylesAboveTheme(kProfileSectionCss);
}

void profileAddClass(Gtk::Widget& widget, const std::string& cssClass) {
    std::istringstream in(cssClass);
    std::string one;
    while (in >> one) widget.get_style_context()->add_class(one);
}

Gtk::Label* profileLabel(const std::string& text, const std::string& classes) {
    ensureProfileSectionStyles();
    auto* label = Gtk::make_managed<Gtk::Label>(text);
    label->set_xalign(0);
    label->set_line_wrap(true);
    label->set_line_wrap_mode(Pango::WRAP_WORD_CHAR);
    std::istringstream in(classes);
    std::string one;
    while (in >> one) label->get_style_context()->add_class("pf-" + one);
    return label;
}

Gtk::Label* profileHeading(const std::string& text, const std::string& classes) {
    Gtk::Label* label = profileLabel(text, classes);
    a11y::setRole(*label, ATK_ROLE_HEADING);
    return label;
}

}  // namespace quorvane
