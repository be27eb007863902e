#include "app/widgets/quorvane/kept_background_box.h"

#include <gtk/gtk.h>

namespace quorvane {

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
    // A look changed since the last frame may not have been told yet (the
    // style is looked at afresh when read): its colour is part of the key.
    GdkRGBA* colour = nullptr;
    gtk_style_context_get(style, state, GTK_STYLE_PROPERTY_BACKGROUND_COLOR, &colour, nullptr);
    const GdkRGBA background = colour ? *colour : GdkRGBA{};
    if (colour) gdk_rgba_free(colour);
    const bool same = kept_.fits(c, areaWidth, areaHeight) && gdk_rgba_equal(&look_.background, &background) &&
                      look_.width == w && look_.height == h && look_.left == left && look_.top == top &&
                      look_.state == state;
    if (!same) {
        cairo_t* painting = kept_.remake(c, areaWidth, areaHeight);
        if (!painting) return Gtk::Box::on_draw(cr);
        gtk_render_background(style, painting, margin.left - left, margin.top - top, w, h);
        cairo_destroy(painting);
        look_ = Look{w, h, left, top, state, background};
        ++made_;
    }
    kept_.paint(c, left, top);
    gtk_render_frame(style, c, margin.left, margin.top, w, h);
    for (Gtk::Widget* child : get_children()) propagate_draw(*child, cr);
    return false;
}

}  // namespace quorvane
