// Opens http and https addresses in the desktop's browser, and mailto: and
// sms: addresses in their handlers, without waiting for them.
#include "plugins/url_launcher/url_launcher_plugin.h"

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <nlohmann/json.hpp>

#include "embedding/channel_names.h"
#include "embedding/native/method_channel.h"
#include "embedding/native/plugin_registry.h"

namespace plugins {

bool isLaunchableUrl(const std::string& url) {
    if (url.empty() || url.size() > 32768) return false;
    GUri* uri = g_uri_parse(url.c_str(), G_URI_FLAGS_NONE, nullptr);
    if (!uri) return false;
    const char* scheme = g_uri_get_scheme(uri);
    const char* host = g_uri_get_host(uri);
    const char* path = g_uri_get_path(uri);
    bool ok = false;
    if (scheme && (g_ascii_strcasecmp(scheme, "http") == 0 || g_ascii_strcasecmp(scheme, "https") == 0)) {
        ok = host && *host;
    } else if (scheme && (g_ascii_strcasecmp(scheme, "mailto") == 0 || g_ascii_strcasecmp(scheme, "sms") == 0)) {
        // An address (or number) and nothing that looks like a location of its own.
        ok = !host && path && *path && path[0] != '/';
    }
    g_uri_unref(uri);
    return ok;
}

namespace {

using embedding::Json;
using embedding::MethodResult;

std::string urlArg(const Json& args) {
    if (!args.is_object()) return {};
    auto it = args.find("url");
    return it != args.end() && it->is_string() ? it->get<std::string>() : std::string();
}

bool hasHandler(const std::string& url) {
    gchar* scheme = g_uri_parse_scheme(url.c_str());
    if (!scheme) return false;
    GAppInfo* app = g_app_info_get_default_for_uri_scheme(scheme);
    g_free(scheme);
    if (!app) return false;
    g_object_unref(app);
    return true;
}

class UrlLauncherPlugin {
public:
    explicit UrlLauncherPlugin(const std::shared_ptr<embedding::PluginRegistrar>& registrar)
        : channel_(registrar->messenger(), embedding::channels::kUrlLauncher), view_(registrar->view()) {
        if (view_) g_object_add_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
        channel_.setMethodCallHandler([this](const std::string& method, const Json& args, MethodResult result) {
            handle(method, args, std::move(result));
        });
    }
    ~UrlLauncherPlugin() {
        if (view_) g_object_remove_weak_pointer(G_OBJECT(view_), reinterpret_cast<gpointer*>(&view_));
    }

private:
    void handle(const std::string& method, const Json& args, MethodResult result) {
        std::string url = urlArg(args);
        if (method == "canLaunch") return result.success(isLaunchableUrl(url) && hasHandler(url));
        if (method != "launch") return result.notImplemented();
        if (!isLaunchableUrl(url)) return result.success(false);
        GAppLaunchContext* context = nullptr;
        if (view_ && gtk_widget_get_display(view_))
            context = G_APP_LAUNCH_CONTEXT(gdk_display_get_app_launch_context(gtk_widget_get_display(view_)));
        auto* pending = new MethodResult(std::move(result));
        g_app_info_launch_default_for_uri_async(
            url.c_str(), context, nullptr,
            [](GObject*, GAsyncResult* res, gpointer p) {
                std::unique_ptr<MethodResult> r(static_cast<MethodResult*>(p));
                GError* error = nullptr;
                gboolean ok = g_app_info_launch_default_for_uri_finish(res, &error);
                g_clear_error(&error);
                r->success(static_cast<bool>(ok));
            },
            pending);
        if (context) g_object_unref(context);
    }

    embedding::MethodChannel channel_;
    GtkWidget* view_;
};

}  // namespace

void registerUrlLauncherPlugin(const std::shared_ptr<embedding::PluginRegistrar>& registrar) {
    registrar->messenger()->retain(std::make_shared<UrlLauncherPlugin>(registrar));
}

}  // namespace plugins
