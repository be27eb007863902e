// Files dropped onto the view: the application hears when a drag enters,
// moves, leaves, and which local files were dropped.
#include "plugins/file_drop/file_drop_plugin.h"

#include <gtk/gtk.h>

#include <nlohmann/json.hpp>

#include "embedding/channel_names.h"
#include "embedding/native/method_channel.h"
#include "embedding/native/plugin_registry.h"

namespace plugins {

std::vector<std::string> localPathsFromUris(const std::vector<std::string>& uris) {
    std::vector<std::string> paths;
    for (const auto& uri : uris) {
        gchar* path = g_filename_from_uri(uri.c_str(), nullptr, nullptr);
        if (path) paths.emplace_back(path);
        g_free(path);
    }
    return paths;
}

namespace {

using embedding::Json;

class FileDropPlugin {
public:
    FileDropPlugin(std::shared_ptr<embedding::Messenger> messenger, GtkWidget* view)
        : channel_(std::move(messenger), embedding::channels::kFileDrop), view_(view) {
        g_object_add_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
        static GtkTargetEntry targets[] = {{const_cast<gchar*>("text/uri-list"), 0, 0}};
        gtk_drag_dest_set(view_, GTK_DEST_DEFAULT_ALL, targets, 1, GDK_ACTION_COPY);
        ids_[0] = g_signal_connect(view_, "drag-motion", G_CALLBACK(&FileDropPlugin::onMotion), this);
        ids_[1] = g_signal_connect(view_, "drag-leave", G_CALLBACK(&FileDropPlugin::onLeave), this);
        ids_[2] = g_signal_connect(view_, "drag-data-received", G_CALLBACK(&FileDropPlugin::onReceived), this);
    }

    ~FileDropPlugin() {
        if (!view_) return;
        for (gulong id : ids_) g_signal_handler_disconnect(view_, id);
        gtk_drag_dest_unset(view_);
        g_object_remove_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
    }

private:
    static gboolean onMotion(GtkWidget*, GdkDragContext*, gint x, gint y, guint, gpointer p) {
        auto* self = static_cast<FileDropPlugin*>(p);
        self->channel_.invokeMethod(self->inside_ ? "moved" : "entered", Json{{"x", x}, {"y", y}});
        self->inside_ = true;
        return FALSE;
    }

    static void onLeave(GtkWidget*, GdkDragContext*, guint, gpointer p) {
        auto* self = static_cast<FileDropPlugin*>(p);
        // GTK also sends a leave just before the drop; the drop then follows.
        if (!self->inside_) return;
        self->inside_ = false;
        self->channel_.invokeMethod("exited", Json::object());
    }

    static void onReceived(GtkWidget*, GdkDragContext*, gint x, gint y, GtkSelectionData* data, guint, guint,
                           gpointer p) {
        auto* self = static_cast<FileDropPlugin*>(p);
        std::vector<std::string> uris;
        gchar** list = gtk_selection_data_get_uris(data);
        for (gchar** u = list; u && *u; ++u) uris.emplace_back(*u);
        g_strfreev(list);
        self->inside_ = false;
        self->channel_.invokeMethod("dropped", Json{{"x", x}, {"y", y}, {"paths", localPathsFromUris(uris)}});
    }

    embedding::MethodChannel channel_;
    GtkWidget* view_;
    gulong ids_[3] = {};
    bool inside_ = false;
};

}  // namespace

void registerFileDropPlugin(const std::shared_ptr<embedding::PluginRegistrar>& registrar) {
    if (!registrar->view()) return;
    registrar->messenger()->retain(std::make_shared<FileDropPlugin>(registrar->messenger(), registrar->view()));
}

}  // namespace plugins
