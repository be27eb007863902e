#include "platform/ui/desktop_preferences.h"

#include <gio/gio.h>
#include <gtk/gtk.h>

#include <functional>
#include <map>
#include <string>

#include "platform/state/providers.h"

namespace platform {
namespace {

// The desktop portal's colour scheme: 0 none, 1 prefer dark, 2 prefer light;
// -1 until (or unless) the portal answers.
struct Appearance {
    int colorScheme = -1;
    GDBusProxy* proxy = nullptr;
    bool started = false;
    int nextId = 1;
    std::map<int, std::function<void()>> listeners;

    static Appearance& get() {
        static Appearance a;
        return a;
    }

    void notify() {
        auto copy = listeners;
        for (auto& [id, f] : copy) f();
    }

    static int schemeFrom(GVariant* value) {
        // Read answers a variant inside a variant on some portal versions.
        while (value && g_variant_is_of_type(value, G_VARIANT_TYPE_VARIANT)) {
            GVariant* inner = g_variant_get_variant(value);
            g_variant_unref(value);
            value = inner;
        }
        int out = -1;
        if (value && g_variant_is_of_type(value, G_VARIANT_TYPE_UINT32)) out = static_cast<int>(g_variant_get_uint32(value));
        if (value) g_variant_unref(value);
        return out;
    }

    static void onSignal(GDBusProxy*, gchar*, gchar* signal, GVariant* params, gpointer) {
        if (g_strcmp0(signal, "SettingChanged") != 0) return;
        const gchar *ns = nullptr, *key = nullptr;
        GVariant* value = nullptr;
        g_variant_get(params, "(&s&sv)", &ns, &key, &value);
        if (g_strcmp0(ns, "org.freedesktop.appearance") == 0 && g_strcmp0(key, "color-scheme") == 0) {
            get().colorScheme = schemeFrom(value);
            get().notify();
        } else if (value) {
            g_variant_unref(value);
        }
    }

    void start() {
        if (started) return;
        started = true;
        // Without a session bus there is no portal to ask (and no bus should
        // be started for it): the address is named, or the bus sits in the
        // runtime directory.
        if (!g_getenv("DBUS_SESSION_BUS_ADDRESS")) {
            const gchar* runtime = g_getenv("XDG_RUNTIME_DIR");
            gchar* socket = runtime ? g_build_filename(runtime, "bus", nullptr) : nullptr;
            const bool present = socket && g_file_test(socket, G_FILE_TEST_EXISTS);
            g_free(socket);
            if (!present) return;
        }
        g_dbus_proxy_new_for_bus(
            G_BUS_TYPE_SESSION, G_DBUS_PROXY_FLAGS_DO_NOT_LOAD_PROPERTIES, nullptr, "org.freedesktop.portal.Desktop",
            "/org/freedesktop/portal/desktop", "org.freedesktop.portal.Settings", nullptr,
            [](GObject*, GAsyncResult* res, gpointer) {
                Appearance& a = get();
                a.proxy = g_dbus_proxy_new_for_bus_finish(res, nullptr);
                if (!a.proxy) return;
                g_signal_connect(a.proxy, "g-signal", G_CALLBACK(&Appearance::onSignal), nullptr);
                g_dbus_proxy_call(a.proxy, "Read", g_variant_new("(ss)", "org.freedesktop.appearance", "color-scheme"),
                                  G_DBUS_CALL_FLAGS_NONE, 3000, nullptr,
                                  [](GObject* source, GAsyncResult* r, gpointer) {
                                      GVariant* reply = g_dbus_proxy_call_finish(G_DBUS_PROXY(source), r, nullptr);
                                      if (!reply) return;
                                      GVariant* value = nullptr;
                                      g_variant_get(reply, "(v)", &value);
                                      g_variant_unref(reply);
                                      get().colorScheme = schemeFrom(value);
                                      get().notify();
                                  },
                                  nullptr);
            },
            nullptr);
    }
};

// Connects `f` to changes of `property` on the default GtkSettings; returns
// a disconnector.
std::function<void()> onSettingChanged(const char* property, std::function<void()> f) {
    GtkSettings* settings = gtk_settings_get_default();
    if (!settings) return [] {};
    auto* fn = new std::function<void()>(std::move(f));
    std::string signal = std::string("notify::") + property;
    gulong id = g_signal_connect_data(
        settings, signal.c_str(), G_CALLBACK(+[](GObject*, GParamSpec*, gpointer p) { (*static_cast<std::function<void()>*>(p))(); }),
        fn, [](gpointer p, GClosure*) { delete static_cast<std::function<void()>*>(p); }, GConnectFlags(0));
    return [settings, id] { g_signal_handler_disconnect(settings, id); };
}

}  // namespace

bool reducedMotionNow() {
    GtkSettings* settings = gtk_settings_get_default();
    if (!settings) return false;
    gboolean animations = TRUE;
    g_object_get(settings, "gtk-enable-animations", &animations, nullptr);
    return !animations;
}

bool darkPreferenceNow() {
    Appearance& a = Appearance::get();
    if (a.colorScheme == 1) return true;
    if (a.colorScheme == 0 || a.colorScheme == 2) return false;
    // No portal answers: GTK's own settings.
    GtkSettings* settings = gtk_settings_get_default();
    if (!settings) return false;
    // The application sets the dark-variant switch itself (its window
    // decorations follow the theme shown), so the desktop's choice is the
    // value found before that.
    static int preferDarkAtStart = -1;
    if (preferDarkAtStart < 0) {
        gboolean preferDark = FALSE;
        g_object_get(settings, "gtk-application-prefer-dark-theme", &preferDark, nullptr);
        preferDarkAtStart = preferDark ? 1 : 0;
    }
    if (preferDarkAtStart == 1) return true;
    gchar* theme = nullptr;
    g_object_get(settings, "gtk-theme-name", &theme, nullptr);
    const bool dark = theme && (g_str_has_suffix(theme, "-dark") || g_str_has_suffix(theme, ":dark") ||
                                g_str_has_suffix(theme, "-Dark"));
    g_free(theme);
    return dark;
}

void startDesktopAppearance() { Appearance::get().start(); }

bool desktopPortalAnswered() { return Appearance::get().colorScheme >= 0; }

const Provider<bool> reducedMotionProvider("reducedMotionProvider", [](Ref ref) {
    auto disconnect = onSettingChanged("gtk-enable-animations", [ref] { ref.invalidateSelf(); });
    ref.onDispose(disconnect);
    return reducedMotionNow();
});

const Provider<bool> darkPreferenceProvider("darkPreferenceProvider", [](Ref ref) {
    Appearance& a = Appearance::get();
    a.start();
    int id = a.nextId++;
    a.listeners[id] = [ref] { ref.invalidateSelf(); };
    // The dark-variant switch is not listened to: after start-up only the
    // application changes it.
    auto d = onSettingChanged("gtk-theme-name", [ref] { ref.invalidateSelf(); });
    ref.onDispose([id, d] {
        Appearance::get().listeners.erase(id);
        d();
    });
    return darkPreferenceNow();
});

}  // namespace platform
