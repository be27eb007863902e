#include "platform/ui/widget_watch.h"

#include <gtkmm/widget.h>

namespace platform {

WidgetWatch::WidgetWatch(Gtk::Widget& widget) : slot_(std::make_shared<Gtk::Widget*>(&widget)) {
    auto* weak = new std::weak_ptr<Gtk::Widget*>(slot_);
    g_object_weak_ref(
        G_OBJECT(widget.gobj()),
        [](gpointer data, GObject*) {
            auto* w = static_cast<std::weak_ptr<Gtk::Widget*>*>(data);
            if (auto s = w->lock()) *s = nullptr;
            delete w;
        },
        weak);
}

Gtk::Widget* WidgetWatch::get() const { return slot_ ? *slot_ : nullptr; }

bool WidgetWatch::mounted() const {
    Gtk::Widget* w = get();
    if (!w) return false;
    GtkWidget* top = gtk_widget_get_toplevel(w->gobj());
    return top && gtk_widget_is_toplevel(top) && GTK_IS_WINDOW(top);
}

}  // namespace platform
