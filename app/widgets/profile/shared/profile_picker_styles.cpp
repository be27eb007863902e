#include "app/widgets/profile/shared/profile_picker_styles.h"

#include <gtkmm/box.h>
#include <gtkmm/label.h>

#include "app/widgets/quorvane/accessibility.h"
#include "platform/ui/ui_styles.h"

namespace quorvane {

namespace {

const char* const kProfilePickerCss =
    ".profile-picker-box { border: 1px solid alpha(@outline, 0.5); border-radius: 8px; padding: 10px 12px; "
    "background-color: @surface; }\n"
    ".profile-picker-faint { background-color: alpha(@on_surface, 0.05); border: 1px solid alpha(@primary, 0.2); "
    "border-radius: 12px; padding: 8px 12px; }\n"
    "button.profile-picker-header { border: 1px solid alpha(@outline, 0.5); border-radius: 8px; padding: 10px 12px; "
    "background-image: none; background-color: @surface; box-shadow: none; }\n"
    "button.profile-picker-header:focus { border-color: @primary; }\n"
    ".profile-picker-heading { font-weight: 600; }\n"
    ".profile-picker-required { color: @error; font-weight: 600; }\n"
    ".profile-picker-optional { font-size: 12px; color: @on_surface_variant; }\n"
    ".profile-picker-muted { color: @on_surface_variant; font-size: 12px; }\n"
    ".profile-picker-chosen { color: @primary; font-weight: 500; }\n"
    ".profile-picker-error { color: @error; }\n"
    ".profile-picker-arrow { color: @primary; }\n"
    ".profile-picker-arrow.disabled { color: alpha(@on_surface, 0.38); }\n"
    ".profile-picker-list { border: 1px solid alpha(@outline, 0.5); border-radius: 8px; }\n"
    ".profile-picker-list row { padding: 6px 10px; border-bottom: 1px solid alpha(@outline, 0.25); }\n"
    ".profile-picker-list row.marked label.profile-picker-row-title { color: @primary; font-weight: 600; }\n"
    ".profile-picker-badge { border-radius: 999px; min-width: 32px; min-height: 32px; font-weight: 700; "
    "background-color: alpha(@primary, 0.1); color: @primary; }\n"
    ".profile-picker-badge.marked { background-color: @primary; color: @on_primary; }\n"
    ".profile-picker-check { color: @primary; }\n"
    "button.interest-chip { border-radius: 20px; padding: 4px 12px; border: 1px solid alpha(@outline, 0.5); "
    "background-image: none; background-color: @surface; color: @on_surface; box-shadow: none; "
    "transition: all 200ms ease-in-out; }\n"
    "button.interest-chip.selected { background-color: @primary; border-color: @primary; color: @on_primary; }\n"
    "button.interest-chip.selected label { color: @on_primary; font-weight: 500; }\n"
    ".interest-group-heading { color: @primary; font-weight: 600; }\n"
    ".profile-picker-tile { border-radius: 12px; border: 1px solid alpha(@primary, 0.2); "
    "background-color: alpha(@primary, 0.04); padding: 8px 12px; min-height: 56px; }\n"
    ".email-warning-box { border-radius: 8px; padding: 12px; border: 1px solid alpha(@app_warning, 0.3); "
    "background-color: alpha(@app_warning, 0.08); color: @app_warning; }\n"
    ".email-warning-box button { background-image: none; box-shadow: none; border-radius: 8px; }\n"
    ".email-warning-box button.email-outlined { border: 1px solid alpha(@app_warning, 0.5); color: @app_warning; "
    "background-color: transparent; }\n"
    ".email-warning-box button.email-outlined label { color: @app_warning; }\n"
    ".email-warning-box button.email-filled { background-color: @app_warning; border-color: @app_warning; }\n"
    ".email-warning-box button.email-filled label { color: white; }\n"
    ".email-error-box { border-radius: 8px; padding: 12px; border: 1px solid alpha(@error, 0.3); "
    "background-color: alpha(@error, 0.08); color: @error; }\n";

}  // namespace

void ensureProfilePickerStyles() {
    static bool done = false;
    if (done) return;
    done = platform::addStylesAboveTheme(kProfilePickerCss);
}

Gtk::Box* profilePickerHeading(const std::string& text, bool required, bool optionalMark) {
    ensureProfilePickerStyles();
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 0);
    auto* heading = Gtk::make_managed<Gtk::Label>(text);
    heading->set_xalign(0);
    heading->get_style_context()->add_class("profile-picker-heading");
    row->pack_start(*heading, Gtk::PACK_SHRINK);
    if (required || optionalMark) {
        auto* mark = Gtk::make_managed<Gtk::Label>(required ? " *" : " (optional)");
        mark->get_style_context()->add_class(required ? "profile-picker-required" : "profile-picker-optional");
        a11y::exclude(*mark);
        row->pack_start(*mark, Gtk::PACK_SHRINK);
    }
    return row;
}

Gtk::Label* profilePickerLine(const std::string& text, const char* cssClass) {
    auto* l = Gtk::make_managed<Gtk::Label>(text);
    l->set_xalign(0);
    l->set_line_wrap(true);
    if (cssClass != nullptr) l->get_style_context()->add_class(cssClass);
    return l;
}

}  // namespace quorvane
