#include "shell/my_application.h"

#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include "embedding/native/project.h"
#include "embedding/native/view.h"
#include "shell/plugin_registrant.h"

struct _MyApplication {
    GtkApplication parent_instance;
    // Every command-line argument after the program name, for the entry point.
    char** entry_point_arguments;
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

}  // namespace

static void my_application_activate(GApplication* application) {
    MyApplication* self = MY_APPLICATION(application);
    GtkWindow* window = GTK_WINDOW(gtk_application_window_new(GTK_APPLICATION(application)));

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

    g_application_activate(application);
    *exit_status = 0;
    return TRUE;
}

static void my_application_dispose(GObject* object) {
    MyApplication* self = MY_APPLICATION(object);
    g_clear_pointer(&self->entry_point_arguments, g_strfreev);
    G_OBJECT_CLASS(my_application_parent_class)->dispose(object);
}

static void my_application_class_init(MyApplicationClass* klass) {
    G_APPLICATION_CLASS(klass)->activate = my_application_activate;
    G_APPLICATION_CLASS(klass)->local_command_line = my_application_local_command_line;
    G_OBJECT_CLASS(klass)->dispose = my_application_dispose;
}

static void my_application_init(MyApplication*) {}

MyApplication* my_application_new() {
    return MY_APPLICATION(g_object_new(my_application_get_type(), "application-id", QUORVANE_DESKTOP_APPLICATION_ID, "flags",
                                       G_APPLICATION_NON_UNIQUE, nullptr));
}
