#include "shell/my_application.h"

#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include <string>
#include <vector>

#include "embedding/native/project.h"
#include "embedding/native/view.h"
#include "shell/launch_locations.h"
#include "shell/location_forwarder.h"
#include "shell/plugin_registrant.h"

#ifndef QUORVANE_WEB_HOST
#define QUORVANE_WEB_HOST ""
#endif

struct _MyApplication {
    GtkApplication parent_instance;
    // Every command-line argument after the program name, for the entry point.
    char** entry_point_arguments;
    // The one main window, once activation built it.
    GtkWindow* window;
    // Locations from the command line and from later launches, on their way
    // to the application.
    shell::LocationForwarder* locations;
};

G_DEFINE_TYPE(MyApplication, my_application, GTK_TYPE_APPLICATION)

namespace {

constexpr const char* kTitle = "Quorvane";
constexpr const char* kIconFile = "app_icon.png";

// Header bar everywhere except under an X11 window manager other than GNOME
// Shell, where the manager's own title bar fits better.
bool use_header_bar(GtkWindow* window) {
    GdkScreen* screen = gtk_window_get_screen(window);
#ifdef GDK_WINDOWING_X11
    if (screen != nullptr && GDK_IS_X11_SCREEN(screen)) {
        const gchar* wm_name = gdk_x11_screen_get_window_manager_name(screen);
        if (g_strcmp0(wm_name, "GNOME Shell") != 0) return false;
    }
#else
    (void)screen;
#endif
    return true;
}

void set_window_icon(GtkWindow* window) {
    gchar* exe = g_file_read_link("/proc/self/exe", nullptr);
    if (exe == nullptr) return;
    gchar* dir = g_path_get_dirname(exe);
    gchar* icon = g_build_filename(dir, "data", kIconFile, nullptr);
    // A missing or unreadable icon is not reported: the window goes without.
    GError* error = nullptr;
    if (!gtk_window_set_icon_from_file(window, icon, &error)) g_clear_error(&error);
    g_free(icon);
    g_free(dir);
    g_free(exe);
}

// The locations among the arguments; every other argument is left to the
// application's entry point alone.
std::vector<std::string> locations_of(char** arguments) {
    std::vector<std::string> found;
    int position = 0;
    for (char** a = arguments; a && *a; ++a) {
        ++position;
        // Not echoed: a link may carry a token.
        if (auto location = shell::launchLocation(*a, QUORVANE_WEB_HOST)) found.push_back(*location);
        else g_printerr("[shell] argument %d is not a location of the application; not opened\n", position);
    }
    return found;
}

// A route path travels to the running instance as a link of the
// application's own scheme.
GFile* file_for_location(const std::string& location) {
    return g_file_new_for_uri((std::string(shell::kUrlScheme) + "://" + location).c_str());
}

}  // namespace

static void my_application_activate(GApplication* application) {
    MyApplication* self = MY_APPLICATION(application);
    if (self->window) {
        // A later launch without a location brings the window forward.
        gtk_window_present(self->window);
        return;
    }
    GtkWindow* window = GTK_WINDOW(gtk_application_window_new(GTK_APPLICATION(application)));
    self->window = window;
    g_object_add_weak_pointer(G_OBJECT(window), reinterpret_cast<gpointer*>(&self->window));

    if (use_header_bar(window)) {
        GtkHeaderBar* header_bar = GTK_HEADER_BAR(gtk_header_bar_new());
        gtk_widget_show(GTK_WIDGET(header_bar));
        gtk_header_bar_set_title(header_bar, kTitle);
        gtk_header_bar_set_show_close_button(header_bar, TRUE);
        gtk_window_set_titlebar(window, GTK_WIDGET(header_bar));
    } else {
        gtk_window_set_title(window, kTitle);
    }

    gtk_window_set_default_size(window, 1440, 900);
    // Where the application centres a window it has no place saved for:
    // opened there, it is not moved (and copied whole by the X server) on the
    // way to the first page.
    gtk_window_set_position(window, GTK_WIN_POS_CENTER);
    set_window_icon(window);

    GdkGeometry geometry = {};
    geometry.min_width = 900;
    geometry.min_height = 600;
    gtk_window_set_geometry_hints(window, GTK_WIDGET(window), &geometry, GDK_HINT_MIN_SIZE);

    gtk_widget_show(GTK_WIDGET(window));

    std::shared_ptr<embedding::Project> project = embedding::Project::create();
    project->setEntryPointArguments(self->entry_point_arguments);

    embedding::View* view = embedding::View::create(project);
    gtk_widget_show(view->widget());
    gtk_container_add(GTK_CONTAINER(window), view->widget());

    register_plugins(view->pluginRegistry());
    self->locations->attach(view->messenger());

    // After every other handler agreed to close: the application keeps what
    // must survive the process while its window and loop are still there.
    g_signal_connect_after(window, "delete-event", G_CALLBACK(+[](GtkWidget*, GdkEvent*, gpointer view) -> gboolean {
                               static_cast<embedding::View*>(view)->shutdown();
                               return FALSE;
                           }),
                           view);

    gtk_widget_grab_focus(view->widget());
    project.reset();
}

// Links handed over by a later launch, or by the desktop itself.
static void my_application_open(GApplication* application, GFile** files, gint n_files, const gchar*) {
    MyApplication* self = MY_APPLICATION(application);
    std::vector<std::string> found;
    for (gint i = 0; i < n_files; ++i) {
        gchar* uri = g_file_get_uri(files[i]);
        if (auto location = shell::launchLocation(uri ? uri : "", QUORVANE_WEB_HOST)) found.push_back(*location);
        else g_printerr("[shell] a link handed over is not one of the application; not opened\n");
        g_free(uri);
    }
    g_application_activate(application);
    for (auto& location : found) self->locations->push(std::move(location));
}

static gboolean my_application_local_command_line(GApplication* application, gchar*** arguments, int* exit_status) {
    MyApplication* self = MY_APPLICATION(application);
    g_strfreev(self->entry_point_arguments);
    // Everything after the program name, GLib's own options included.
    self->entry_point_arguments = g_strdupv(*arguments + 1);

    GError* error = nullptr;
    if (!g_application_register(application, nullptr, &error)) {
        g_warning("Failed to register: %s", error->message);
        g_error_free(error);
        *exit_status = 1;
        return TRUE;
    }

    std::vector<std::string> found = locations_of(self->entry_point_arguments);
    if (g_application_get_is_remote(application)) {
        // Another instance runs: it opens the locations (or just comes
        // forward) and this launch ends.
        if (found.empty()) {
            g_application_activate(application);
        } else {
            std::vector<GFile*> files;
            for (const auto& location : found) files.push_back(file_for_location(location));
            g_application_open(application, files.data(), static_cast<gint>(files.size()), "");
            for (GFile* f : files) g_object_unref(f);
        }
        *exit_status = 0;
        return TRUE;
    }

    g_application_activate(application);
    for (auto& location : found) self->locations->push(std::move(location));
    *exit_status = 0;
    return TRUE;
}

static void my_application_dispose(GObject* object) {
    MyApplication* self = MY_APPLICATION(object);
    g_clear_pointer(&self->entry_point_arguments, g_strfreev);
    delete self->locations;
    self->locations = nullptr;
    G_OBJECT_CLASS(my_application_parent_class)->dispose(object);
}

static void my_application_class_init(MyApplicationClass* klass) {
    G_APPLICATION_CLASS(klass)->activate = my_application_activate;
    G_APPLICATION_CLASS(klass)->local_command_line = my_application_local_command_line;
    G_APPLICATION_CLASS(klass)->open = my_application_open;
    G_OBJECT_CLASS(klass)->dispose = my_application_dispose;
}

static void my_application_init(MyApplication* self) { self->locations = new shell::LocationForwarder(); }

MyApplication* my_application_new() {
    return MY_APPLICATION(g_object_new(my_application_get_type(), "application-id", QUORVANE_DESKTOP_APPLICATION_ID, "flags",
                                       G_APPLICATION_HANDLES_OPEN, nullptr));
}
