#pragma once
#include <gtk/gtk.h>

G_DECLARE_FINAL_TYPE(MyApplication, my_application, MY, APPLICATION, GtkApplication)

// The desktop program's application object: non-unique, so every launch is
// its own instance with its own window.
MyApplication* my_application_new();
