#include "platform/ui/picker_parts.h"
#include "platform/ui/ui_styles.h"

#include <gtk/gtk.h>
#include <gtkmm/box.h>
#include <gtkmm/button.h>

namespace platform::detail {

void ensurePickerStyles() {
    static bool done = false;
    if (done) return;
    done = addStylesAboveTheme(
        ".quorvane-picker-help { font-size: 90%; }\n"
        ".quorvane-picker-headline { font-size: 160%; }\n"
        ".quorvane-calendar-weekday { font-size: 85%; opacity: 0.7; }\n"
        ".quorvane-calendar-day { min-width: 36px; min-height: 36px; padding: 0; border-radius: 18px;"
        "  border-color: transparent; background-image: none; background-color: transparent;"
        "  box-shadow: none; }\n"
        ".quorvane-calendar-day:hover { background-color: alpha(@theme_fg_color, 0.08); }\n"
        ".quorvane-calendar-day:disabled label { opacity: 0.35; }\n"
        ".quorvane-calendar-day.in-range { background-color: alpha(@theme_selected_bg_color, 0.25);"
        "  border-radius: 0; }\n"
        ".quorvane-calendar-day.in-range label { color: @theme_fg_color; }\n"
        ".quorvane-calendar-day:checked:not(.in-range), .quorvane-calendar-day.range-end {"
        "  background-color: @theme_selected_bg_color; border-radius: 18px; }\n"
        ".quorvane-calendar-day:checked:not(.in-range) label, .quorvane-calendar-day.range-end label {"
        "  color: @theme_selected_fg_color; }\n"
        ".quorvane-time-field { min-width: 72px; }\n"
        ".quorvane-day-period:checked { background-image: none; background-color: @theme_selected_bg_color; }\n"
        ".quorvane-day-period:checked label { color: @theme_selected_fg_color; }\n");
}

PickerActions makePickerActions(const std::string& cancelLabel, const std::string& confirmLabel,
                                std::function<void()> onCancel, std::function<void()> onConfirm) {
    PickerActions out;
    out.row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    out.row->set_halign(Gtk::ALIGN_END);
    out.cancel = Gtk::make_managed<Gtk::Button>(cancelLabel);
    out.cancel->set_name("picker-cancel");
    out.confirm = Gtk::make_managed<Gtk::Button>(confirmLabel);
    out.confirm->set_name("picker-confirm");
    out.confirm->get_style_context()->add_class("suggested-action");
    out.cancel->signal_clicked().connect(std::move(onCancel));
    out.confirm->signal_clicked().connect(std::move(onConfirm));
    out.row->pack_start(*out.cancel, Gtk::PACK_SHRINK);
    out.row->pack_start(*out.confirm, Gtk::PACK_SHRINK);
    return out;
}

}  // namespace platform::detail
