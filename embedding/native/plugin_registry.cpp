#include "embedding/native/plugin_registry.h"

#include <gtk/gtk.h>

#include "embedding/native/messenger.h"

namespace embedding {

PluginRegistrar::PluginRegistrar(std::string name, std::shared_ptr<Messenger> messenger, GtkWidget* view)
    : name_(std::move(name)), messenger_(std::move(messenger)), view_(view) {
    if (view_) g_object_add_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
}

PluginRegistrar::~PluginRegistrar() {
    if (view_) g_object_remove_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
}

GtkWindow* PluginRegistrar::window() const {
    if (!view_) return nullptr;
    GtkWidget* top = gtk_widget_get_toplevel(view_);
    return GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr;
}

}  // namespace embedding
