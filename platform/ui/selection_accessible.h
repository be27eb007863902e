#pragma once
// What the selection controls tell assistive technology beyond GTK's own
// button accessibles: that they can be selected, whether they are, and for
// plain buttons that stand for a choice, checked with it.
#include <gtk/gtk.h>

namespace platform {

// Gives the widget's class (a type of its own, not a shared gtkmm one) an
// accessible derived from `parentAccessible` that reports the states below.
// Call before the accessible is first asked for.
void useSelectionAccessible(GtkWidget* widget, GType parentAccessible);
// The accessible type useSelectionAccessible gave `widgetType`'s class, or 0.
GType selectionAccessibleTypeOf(GType widgetType);
// Selectable always; selected when `selected`, and with `checkedToo` (a
// menu item that stands for the current choice) checked as well.
void setAccessibleSelected(GtkWidget* widget, bool selected, bool checkedToo = false);

}  // namespace platform
