#include "shell/my_application.h"

int main(int argc, char** argv) {
    // Nothing in the program draws with OpenGL. Without this, GDK on X11 sets
    // up GLX to choose its visuals whenever it is the first GTK program on the
    // X server, and keeps it loaded: with Mesa's software driver that is LLVM,
    // some 45 MB. A GDK_GL setting of the user's own is kept.
    g_setenv("GDK_GL", "disable", FALSE);
    MyApplication* app = my_application_new();
    int status = g_application_run(G_APPLICATION(app), argc, argv);
    g_object_unref(app);
    return status;
}
