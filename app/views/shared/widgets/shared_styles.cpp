#include "app/views/shared/widgets/shared_styles.h"

#include <gtkmm/cssprovider.h>
#include <gtkmm/stylecontext.h>
#include <gtkmm/widget.h>

#include "platform/ui/ui_styles.h"

namespace quorvane {

namespace {

constexpr const char* kCss =
    // The filled input with its floating label.
    ".c-input { background-color: @input_fill; border: 1px solid @input_border; border-radius: 8px; "
    "padding: 4px 12px; min-height: 48px; }\n"
    ".c-input.focused { border: 2px solid @primary; padding: 3px 11px; }\n"
    ".c-input.error { border: 1px solid @error; }\n"
    ".c-input.disabled { opacity: 0.6; }\n"
    ".c-input entry, .c-input textview, .c-input textview text, .c-input scrolledwindow { background: none; "
    "border: none; box-shadow: none; color: @on_surface; min-height: 36px; padding: 0; }\n"
    ".c-input-label { font-size: 12px; color: @on_surface_variant; }\n"
    ".c-input.focused .c-input-label { color: @primary; }\n"
    ".c-input.error .c-input-label { color: @error; }\n"
    ".c-input-field .helper, .c-input-field .counter { font-size: 12px; color: @on_surface_variant; }\n"
    ".c-input-field .error-line label { font-size: 12px; color: @error; }\n"
    ".c-input-field .error-line .m-icon { font-size: 16px; color: @error; }\n"
    // The classic button.
    "button.c-button { border-radius: 12px; background-image: none; box-shadow: none; padding: 0 16px; }\n"
    "button.c-button label { font-size: 16px; font-weight: 400; }\n"
    "button.c-button.filled { background-color: @primary; border: none; }\n"
    "button.c-button.filled label { color: @on_primary; }\n"
    "button.c-button.filled spinner { color: @on_primary; }\n"
    "button.c-button.outlined { background-color: transparent; border: 1.5px solid alpha(@primary, 0.75); }\n"
    "button.c-button.outlined label { color: @on_surface; }\n"
    "button.c-button.outlined spinner { color: @primary; }\n"
    "button.c-button:disabled { background-color: alpha(@on_surface, 0.12); }\n"
    "button.c-button:disabled label { color: alpha(@on_surface, 0.38); }\n"
    "button.c-button:focus { outline: 2px solid @primary; outline-offset: 2px; }\n"
    // The classic dialog.
    ".c-dialog { padding: 24px 24px 16px 24px; }\n"
    ".c-dialog button.c-dialog-cancel { color: @on_surface_variant; }\n"
    ".c-dialog button.c-dialog-danger { color: @error; }\n"
    // The drop-down and its "Completed" pill.
    "button.c-dropdown { background: none; border: none; box-shadow: none; padding: 4px 8px; }\n"
    "button.c-dropdown label { font-weight: 600; color: @on_surface; }\n"
    "button.c-dropdown .m-icon { color: @primary; }\n"
    "button.c-dropdown.completed { background-color: @primary; border-radius: 12px; "
    "box-shadow: 0 2px 8px alpha(@primary, 0.3); }\n"
    "button.c-dropdown.completed label, button.c-dropdown.completed .m-icon { color: @on_primary; }\n"
    ".c-dropdown-menu { background-color: @surface; }\n"
    ".c-dropdown-menu modelbutton label { font-weight: 400; }\n"
    // The settings line.
    ".c-form-field .title { font-size: 15px; font-weight: 500; color: @on_surface; }\n"
    ".c-form-field .subtitle { font-size: 12px; color: @on_surface_variant; }\n"
    // The tab bar.
    ".c-tab-bar { min-height: 36px; }\n"
    ".c-tab-bar button.c-tab { background: none; border: none; box-shadow: none; min-height: 36px; "
    "padding: 0 16px; border-radius: 12px 12px 0 0; border-bottom: 2px solid transparent; }\n"
    ".c-tab-bar button.c-tab label { color: @on_surface_variant; font-weight: 500; }\n"
    ".c-tab-bar button.c-tab.selected { border-bottom-color: @primary; }\n"
    ".c-tab-bar button.c-tab.selected label { color: @primary; font-weight: 600; }\n"
    ".c-tab-bar.indicator-label button.c-tab.selected { border-bottom-color: transparent; }\n"
    ".c-tab-bar.indicator-label button.c-tab.selected label { border-bottom: 2px solid @primary; }\n"
    ".c-tab-bar.mono button.c-tab label { font-family: \"Geist Mono\"; font-size: 11.5px; letter-spacing: 1.4px; }\n"
    // The small pill button.
    "button.s-button { border-radius: 30px; background: none; box-shadow: none; padding: 0 8px; }\n"
    "button.s-button.filled { background-color: @primary; border: none; }\n"
    "button.s-button.filled label { color: @on_primary; font-weight: 400; }\n"
    "button.s-button.outlined { border-style: solid; border-color: @on_surface; }\n"
    "button.s-button.outlined label { color: @on_surface; font-weight: 500; }\n"
    // Small shared views.
    ".postable-shimmer-card { background-color: @surface; border-radius: 16px; border: 1px solid alpha(@outline, 0.1); "
    "box-shadow: 0 2px 6px rgba(0,0,0,0.03); padding: 16px 0; }\n"
    ".user-shimmer-row { padding: 6px 12px; background-color: alpha(@surface_container_high, 0.5); border-radius: 12px; }\n"
    ".stat-card .value { font-weight: 700; font-size: 16px; }\n"
    ".stat-card .label { font-size: 12px; color: @on_surface_variant; }\n"
    "button.add-image-box { background: none; border: none; box-shadow: none; padding: 0; }\n"
    ".bottom-sheet-drag-indicator { background-color: @outline_variant; border-radius: 2px; }\n"
    ".quill-basic, .quill-basic text { background: none; color: @on_surface; font-size: 14px; }\n";

}  // namespace

void ensureSharedWidgetStyles() {
    static bool done = false;
    if (done) return;
    done = platform::addStylesAboveTheme(kCss);
}

void addWidgetCss(Gtk::Widget& widget, const std::string& css) {
    auto provider = Gtk::CssProvider::create();
    provider->load_from_data(css);
    widget.get_style_context()->add_provider(provider, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 2);
}

}  // namespace quorvane
