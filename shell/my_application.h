#pragma once
#include <gtk/gtk.h>

G_DECLARE_FINAL_TYPE(MyApplication, my_application, MY, APPLICATION, GtkApplication)

// The desktop program's application object: one instance per session. A
// later launch hands its locations (route paths, links of the application's
// own scheme or web host) to the running one, which opens them in its one
// window, and ends.
MyApplication* my_application_new();
