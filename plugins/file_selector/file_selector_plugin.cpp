// File open, save and folder dialogs through GtkFileChooserNative (the
// desktop portal where one answers). Each dialog is modal to the window and
// answers when the member closes it; nothing waits meanwhile.
#include "plugins/file_selector/file_selector_plugin.h"

#include <gtk/gtk.h>

#include <nlohmann/json.hpp>

#include "embedding/channel_names.h"
#include "embedding/native/method_channel.h"
#include "embedding/native/plugin_registry.h"

namespace plugins {
namespace {

using embedding::Json;
using embedding::MethodResult;

std::string stringArg(const Json& args, const char* key) {
    if (!args.is_object()) return {};
    auto it = args.find(key);
    return it != args.end() && it->is_string() ? it->get<std::string>() : std::string();
}

void addFilters(GtkFileChooser* chooser, const Json& args) {
    if (!args.is_object() || !args.contains("typeGroups") || !args["typeGroups"].is_array()) return;
    for (const auto& group : args["typeGroups"]) {
        if (!group.is_object()) continue;
        GtkFileFilter* filter = gtk_file_filter_new();
        bool any = false;
        std::string label = group.value("label", "");
        if (auto ext = group.find("extensions"); ext != group.end() && ext->is_array()) {
            for (const auto& e : *ext) {
                if (!e.is_string() || e.get<std::string>().empty()) continue;
                std::string x = e.get<std::string>();
                if (x[0] == '.') x.erase(0, 1);
                // Patterns are case-sensitive: accept both spellings.
                gchar* lower = g_ascii_strdown(x.c_str(), -1);
                gchar* upper = g_ascii_strup(x.c_str(), -1);
                gtk_file_filter_add_pattern(filter, (std::string("*.") + lower).c_str());
                gtk_file_filter_add_pattern(filter, (std::string("*.") + upper).c_str());
                g_free(lower);
                g_free(upper);
                any = true;
            }
        }
        if (auto mime = group.find("mimeTypes"); mime != group.end() && mime->is_array()) {
            for (const auto& m : *mime) {
                if (!m.is_string() || m.get<std::string>().empty()) continue;
                gtk_file_filter_add_mime_type(filter, m.get<std::string>().c_str());
                any = true;
            }
        }
        if (!any) gtk_file_filter_add_pattern(filter, "*");
        gtk_file_filter_set_name(filter, label.empty() ? "Files" : label.c_str());
        gtk_file_chooser_add_filter(chooser, filter);
    }
}

class FileSelectorPlugin : public std::enable_shared_from_this<FileSelectorPlugin> {
public:
    explicit FileSelectorPlugin(const std::shared_ptr<embedding::PluginRegistrar>& registrar)
        : channel_(registrar->messenger(), embedding::channels::kFileSelector), view_(registrar->view()) {
        if (view_) g_object_add_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
    }
    ~FileSelectorPlugin() {
        if (view_) g_object_remove_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
    }

    void attach() {
        std::weak_ptr<FileSelectorPlugin> weak = shared_from_this();
        channel_.setMethodCallHandler([weak](const std::string& method, const Json& args, MethodResult result) {
            auto self = weak.lock();
            if (!self) return result.notImplemented();
            if (method == "openFiles")
                self->open(GTK_FILE_CHOOSER_ACTION_OPEN, args, std::move(result));
            else if (method == "getSavePath")
                self->open(GTK_FILE_CHOOSER_ACTION_SAVE, args, std::move(result));
            else if (method == "getDirectoryPath")
                self->open(GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, args, std::move(result));
            else
                result.notImplemented();
        });
    }

private:
    struct Pending {
        GtkFileChooserNative* dialog;
        MethodResult result;
        GtkFileChooserAction action;
        bool multiple;
    };

    GtkWindow* window() const {
        if (!view_) return nullptr;
        GtkWidget* top = gtk_widget_get_toplevel(view_);
        return GTK_IS_WINDOW(top) ? GTK_WINDOW(top) : nullptr;
    }

    void open(GtkFileChooserAction action, const Json& args, MethodResult result) {
        std::string title = stringArg(args, "title");
        std::string confirm = stringArg(args, "confirmButtonText");
        if (title.empty())
            title = action == GTK_FILE_CHOOSER_ACTION_SAVE            ? "Save File"
                    : action == GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER ? "Choose Folder"
                                                                      : "Open File";
        if (confirm.empty())
            confirm = action == GTK_FILE_CHOOSER_ACTION_SAVE            ? "_Save"
                      : action == GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER ? "_Choose"
                                                                        : "_Open";
        GtkFileChooserNative* dialog =
            gtk_file_chooser_native_new(title.c_str(), window(), action, confirm.c_str(), "_Cancel");
        GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
        gtk_native_dialog_set_modal(GTK_NATIVE_DIALOG(dialog), TRUE);
        bool multiple = action == GTK_FILE_CHOOSER_ACTION_OPEN && args.is_object() && args.value("multiple", false);
        gtk_file_chooser_set_select_multiple(chooser, multiple);
        gtk_file_chooser_set_local_only(chooser, TRUE);
        if (action == GTK_FILE_CHOOSER_ACTION_SAVE) {
            gtk_file_chooser_set_do_overwrite_confirmation(chooser, TRUE);
            std::string name = stringArg(args, "suggestedName");
            if (!name.empty()) gtk_file_chooser_set_current_name(chooser, name.c_str());
        }
        std::string dir = stringArg(args, "initialDirectory");
        if (!dir.empty() && g_file_test(dir.c_str(), G_FILE_TEST_IS_DIR)) gtk_file_chooser_set_current_folder(chooser, dir.c_str());
        if (action != GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER) addFilters(chooser, args);

        auto* pending = new Pending{dialog, std::move(result), action, multiple};
        g_signal_connect(dialog, "response", G_CALLBACK(&FileSelectorPlugin::onResponse), pending);
        gtk_native_dialog_show(GTK_NATIVE_DIALOG(dialog));
    }

    static void onResponse(GtkNativeDialog* native, gint response, gpointer p) {
        std::unique_ptr<Pending> pending(static_cast<Pending*>(p));
        GtkFileChooser* chooser = GTK_FILE_CHOOSER(native);
        bool accepted = response == GTK_RESPONSE_ACCEPT;
        if (pending->action == GTK_FILE_CHOOSER_ACTION_OPEN) {
            Json paths = Json::array();
            if (accepted) {
                GSList* files = gtk_file_chooser_get_filenames(chooser);
                for (GSList* f = files; f; f = f->next) {
                    paths.push_back(static_cast<const char*>(f->data));
                    g_free(f->data);
                }
                g_slist_free(files);
            }
            pending->result.success(paths);
        } else {
            Json path;
            if (accepted) {
                gchar* file = gtk_file_chooser_get_filename(chooser);
                if (file) path = file;
                g_free(file);
            }
            pending->result.success(path);
        }
        g_signal_handlers_disconnect_by_data(native, p);
        g_object_unref(native);
    }

    embedding::MethodChannel channel_;
    GtkWidget* view_;
};

}  // namespace

void registerFileSelectorPlugin(const std::shared_ptr<embedding::PluginRegistrar>& registrar) {
    auto plugin = std::make_shared<FileSelectorPlugin>(registrar);
    plugin->attach();
    registrar->messenger()->retain(plugin);
}

}  // namespace plugins
