// A stand-in application library for the program's tests: it writes what it
// was given and what it sees of its window to the file named by
// QUORVANE_TEST_REPORT.
#include <gnutls/gnutls.h>
#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>

#include "embedding/app/app_host.h"
#include "embedding/app/platform_channel.h"
#include "embedding/channel_names.h"
#include "platform/async/glib_event_loop.h"
#include "platform/prefs/file_preferences.h"

namespace {

nlohmann::ordered_json report;

void writeReport() {
    const char* path = std::getenv("QUORVANE_TEST_REPORT");
    if (!path) return;
    std::string tmp = std::string(path) + ".tmp";
    {
        std::ofstream out(tmp);
        out << report.dump();
    }
    std::rename(tmp.c_str(), path);
}

gboolean onConfigure(GtkWidget* window, GdkEvent*, gpointer) {
    int w = 0, h = 0;
    gtk_window_get_size(GTK_WINDOW(window), &w, &h);
    report["afterShrink"] = {w, h};
    writeReport();
    g_signal_handlers_disconnect_by_func(window, reinterpret_cast<gpointer>(&onConfigure), nullptr);
    return FALSE;
}

// With QUORVANE_TEST_PREFS: a preference store in $HOME/prefs, written from
// the window's close handler, just before the window goes.
std::shared_ptr<platform::FilePreferences> gPrefs;

gboolean onDeleteWindow(GtkWidget*, GdkEvent*, gpointer) {
    if (gPrefs) gPrefs->setString("writtenAtClose", "yes").ignore();
    return FALSE;
}

void openTestPreferences(GtkWidget* top) {
    embedding::AppHost::addShutdownStep("preferences", [] { return platform::FilePreferences::shutdown(); });
    platform::FilePreferences::Options options;
    options.path = std::string(std::getenv("HOME")) + "/prefs/preferences.json";
    platform::FilePreferences::open(options).onResult(
        [top](const std::shared_ptr<platform::FilePreferences>* prefs, std::exception_ptr) {
            if (!prefs) return;
            gPrefs = *prefs;
            g_signal_connect(top, "delete-event", G_CALLBACK(&onDeleteWindow), nullptr);
            report["prefsReady"] = true;
            writeReport();
        });
}

// How often the window was painted, and how often before the view had content.
int draws = 0;

gboolean onDraw(GtkWidget*, cairo_t*, gpointer) {
    ++draws;
    report["draws"] = draws;
    writeReport();
    return FALSE;
}

void addContent(GtkWidget* view) {
    report["drawsBeforeContent"] = draws;
    GtkWidget* label = gtk_label_new("recording");
    gtk_container_add(GTK_CONTAINER(view), label);
    gtk_widget_show(label);
}

extern "C" const char* quorvane_shell_probe();

// The locations the program hands over its navigation channel, in order;
// QUORVANE_TEST_NAVIGATION_AFTER_MS starts listening that much later.
void listenForLocations() {
    static const embedding::PlatformChannel channel(embedding::channels::kNavigation);
    report["locations"] = nlohmann::ordered_json::array();
    channel.setMethodCallHandler([](const std::string& method, const embedding::Json& args) {
        if (method == "pushRouteInformation" && args.contains("location"))
            report["locations"].push_back(args["location"]);
        writeReport();
        return platform::makeReadyFuture(embedding::Json(true));
    });
}

// Whether GnuTLS set itself up as the library loaded: only the call that
// does the set-up logs it. Then whether the set-up works when asked for.
void recordGnuTls() {
    static bool logged = false;
    gnutls_global_set_log_function([](int, const char*) { logged = true; });
    gnutls_global_set_log_level(2);
    report["gnutlsInit"] = gnutls_global_init();
    report["gnutlsSetUpAtLoad"] = !logged;
    gnutls_global_set_log_level(0);
    report["gnutlsVariable"] = std::getenv("GNUTLS_NO_IMPLICIT_INIT") != nullptr;
}

void recordingMain() {
    auto& host = embedding::AppHost::instance();
    recordGnuTls();
    report["probe"] = quorvane_shell_probe();
    // The program's choice of GLib's slice allocation (G_SLICE adds to it);
    // deprecated with the setting itself.
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    report["slicesFromMalloc"] = static_cast<bool>(g_slice_get_config(G_SLICE_CONFIG_ALWAYS_MALLOC));
    G_GNUC_END_IGNORE_DEPRECATIONS
    const char* slice = std::getenv("G_SLICE");
    report["sliceVariable"] = slice ? nlohmann::ordered_json(slice) : nlohmann::ordered_json(nullptr);
    report["arguments"] = host.entryPointArguments();
    report["dataDirectory"] = host.dataDirectory();
    report["viewHasFocus"] = gtk_widget_has_focus(host.view()) || gtk_widget_is_focus(host.view());
    GtkWidget* top = gtk_widget_get_toplevel(host.view());
    g_signal_connect(top, "draw", G_CALLBACK(&onDraw), nullptr);
    // QUORVANE_TEST_CONTENT_AFTER_MS gives the view its content that much
    // later; QUORVANE_TEST_NO_CONTENT never does.
    if (const char* after = std::getenv("QUORVANE_TEST_CONTENT_AFTER_MS")) {
        g_timeout_add(static_cast<guint>(std::atoi(after)), [](gpointer view) -> gboolean {
            addContent(static_cast<GtkWidget*>(view));
            writeReport();
            return G_SOURCE_REMOVE;
        }, host.view());
    } else if (!std::getenv("QUORVANE_TEST_NO_CONTENT")) {
        addContent(host.view());
    }
    const char* title = gtk_window_get_title(GTK_WINDOW(top));
    report["title"] = title ? title : "";
    GtkWidget* titlebar = gtk_window_get_titlebar(GTK_WINDOW(top));
    report["headerBar"] = titlebar != nullptr;
    if (titlebar && GTK_IS_HEADER_BAR(titlebar)) {
        const char* barTitle = gtk_header_bar_get_title(GTK_HEADER_BAR(titlebar));
        report["headerBarTitle"] = barTitle ? barTitle : "";
        report["closeButton"] = static_cast<bool>(gtk_header_bar_get_show_close_button(GTK_HEADER_BAR(titlebar)));
        report["headerBarVisible"] = static_cast<bool>(gtk_widget_get_visible(titlebar));
    }
    // With content, the focus moves on to the controls inside the view.
    report["viewFocusableWithContent"] = static_cast<bool>(gtk_widget_get_can_focus(host.view()));
    report["viewHoldsFocusWithContent"] = static_cast<bool>(gtk_widget_is_focus(host.view()));
    writeReport();
    if (std::getenv("QUORVANE_TEST_PREFS")) openTestPreferences(top);
    if (const char* after = std::getenv("QUORVANE_TEST_NAVIGATION_AFTER_MS")) {
        g_timeout_add(static_cast<guint>(std::atoi(after)), [](gpointer) -> gboolean {
            listenForLocations();
            writeReport();
            return G_SOURCE_REMOVE;
        }, nullptr);
    } else {
        listenForLocations();
    }
    host.loop().addPostFrameCallback([top]() {
        report["framePainted"] = true;
        writeReport();
        if (std::getenv("QUORVANE_TEST_SHRINK")) {
            g_signal_connect(top, "configure-event", G_CALLBACK(&onConfigure), nullptr);
            gtk_window_resize(GTK_WINDOW(top), 300, 200);
        }
    });
}

}  // namespace

QUORVANE_APP_ENTRY_POINT(&recordingMain)
