#include "platform/ui/value_slider.h"

#include <gtk/gtk.h>
#include <gtkmm/adjustment.h>

#include <algorithm>
#include <cmath>

namespace platform {

ValueSlider::ValueSlider(Params params)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 12), params_(std::move(params)), scale_(Gtk::ORIENTATION_HORIZONTAL) {
    get_style_context()->add_class("value-slider");
    const double span = params_.max - params_.min;
    const double step = params_.divisions > 0 ? span / params_.divisions : span / 100;
    scale_.set_adjustment(Gtk::Adjustment::create(settle(params_.value), params_.min, params_.max, step, step, 0));
    scale_.set_draw_value(false);
    scale_.set_hexpand(true);
    scale_.set_size_request(160, -1);
    scale_.signal_change_value().connect(
        [this](Gtk::ScrollType, double v) {
            // The pointer may land between steps; take the nearest one.
            scale_.set_value(settle(v));
            return true;
        },
        false);
    scale_.signal_value_changed().connect([this] { changed(); });
    valueLabel_.get_style_context()->add_class("value");
    valueLabel_.set_width_chars(3);
    valueLabel_.set_xalign(1);
    AtkObject* obj = gtk_widget_get_accessible(GTK_WIDGET(scale_.gobj()));
    if (!params_.accessibleName.empty()) atk_object_set_name(obj, params_.accessibleName.c_str());
    // The label repeats what the slider already says.
    atk_object_set_role(gtk_widget_get_accessible(GTK_WIDGET(valueLabel_.gobj())), ATK_ROLE_REDUNDANT_OBJECT);
    pack_start(scale_, Gtk::PACK_EXPAND_WIDGET);
    pack_start(valueLabel_, Gtk::PACK_SHRINK);
    quiet_ = true;
    changed();
    quiet_ = false;
    show_all_children();
}

double ValueSlider::settle(double v) const {
    v = std::clamp(v, params_.min, params_.max);
    if (params_.divisions <= 0) return v;
    const double step = (params_.max - params_.min) / params_.divisions;
    return params_.min + std::round((v - params_.min) / step) * step;
}

std::string ValueSlider::text(double v) const {
    if (params_.formatValue) return params_.formatValue(v);
    return std::to_string(static_cast<long long>(std::llround(v)));
}

void ValueSlider::setValue(double value) {
    quiet_ = true;
    scale_.set_value(settle(value));
    quiet_ = false;
}

void ValueSlider::changed() {
    const double v = value();
    const std::string shown = text(v);
    valueLabel_.set_text(shown);
    atk_object_set_description(gtk_widget_get_accessible(GTK_WIDGET(scale_.gobj())), shown.c_str());
    if (!quiet_ && params_.onChanged) params_.onChanged(v);
}

}  // namespace platform
