#include "app/widgets/quorvane/kept_background_box.h"

#include <gtk/gtk.h>

#include <algorithm>

namespace quorvane {

KeptBackgroundBox::Kept::~Kept() {
    if (surface) cairo_surface_destroy(surface);
    if (device) cairo_device_destroy(device);
}

KeptBackgroundBox::KeptBackgroundBox(Gtk::Orientation orientation, int spacing) : Gtk::Box(orientation, spacing) {}

void KeptBackgroundBox::on_style_updated() {
    // A new theme, or a class that changes the look: drawn again.
    kept_.reset();
    Gtk::Box::on_style_updated();
}

bool KeptBackgroundBox::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    GtkStyleContext* style = gtk_widget_get_style_context(GTK_WIDGET(gobj()));
    const GtkStateFlags state = gtk_style_context_get_state(style);
    GtkBorder margin{};
    gtk_style_context_get_margin(style, state, &margin);
    const int w = get_allocated_width() - margin.left - margin.right;
    const int h = get_allocated_height() - margin.top - margin.bottom;
    if (w <= 0 || h <= 0) return Gtk::Box::on_draw(cr);
    // The shadow reaches past the allocation: the clip says how far.
    const Gtk::Allocation allocation = get_allocation();
    const Gtk::Allocation clip = get_clip();
    const int left = clip.get_x() - allocation.get_x(), top = clip.get_y() - allocation.get_y();
    const int areaWidth = clip.get_width(), areaHeight = clip.get_height();
    cairo_t* c = cr->cobj();
    cairo_surface_t* target = cairo_get_group_target(c);
    double sx = 1, sy = 1;
    cairo_surface_get_device_scale(target, &sx, &sy);
    const double scale = std::max(1.0, sx);
    cairo_device_t* device = cairo_surface_get_device(target);
    const cairo_surface_type_t type = cairo_surface_get_type(target);
    // A look changed since the last frame may not have been told yet (the
    // style is looked at afresh when read): its colour is part of the key.
    GdkRGBA* colour = nullptr;
    gtk_style_context_get(style, state, GTK_STYLE_PROPERTY_BACKGROUND_COLOR, &colour, nullptr);
    const GdkRGBA background = colour ? *colour : GdkRGBA{};
    if (colour) gdk_rgba_free(colour);
    const bool same = kept_ && gdk_rgba_equal(&kept_->background, &background) && kept_->device == device && kept_->type == type && kept_->scale == scale &&
                      kept_->width == w && kept_->height == h && kept_->left == left && kept_->top == top &&
                      kept_->areaWidth == areaWidth && kept_->areaHeight == areaHeight && kept_->state == state;
    if (!same) {
        auto fresh = std::make_unique<Kept>();
        fresh->surface = cairo_surface_create_similar(target, CAIRO_CONTENT_COLOR_ALPHA, areaWidth, areaHeight);
        if (cairo_surface_status(fresh->surface) != CAIRO_STATUS_SUCCESS) return Gtk::Box::on_draw(cr);
        cairo_t* painting = cairo_create(fresh->surface);
        gtk_render_background(style, painting, margin.left - left, margin.top - top, w, h);
        cairo_destroy(painting);
        fresh->device = device ? cairo_device_reference(device) : nullptr;
        fresh->type = type;
        fresh->scale = scale;
        fresh->width = w;
        fresh->height = h;
        fresh->left = left;
        fresh->top = top;
        fresh->areaWidth = areaWidth;
        fresh->areaHeight = areaHeight;
        fresh->state = state;
        fresh->background = background;
        kept_ = std::move(fresh);
        ++made_;
    }
    cairo_save(c);
    cairo_set_source_surface(c, kept_->surface, left, top);
    cairo_rectangle(c, left, top, areaWidth, areaHeight);
    cairo_fill(c);
    cairo_restore(c);
    gtk_render_frame(style, c, margin.left, margin.top, w, h);
    for (Gtk::Widget* child : get_children()) propagate_draw(*child, cr);
    return false;
}

}  // namespace quorvane
