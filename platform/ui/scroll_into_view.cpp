#include "platform/ui/scroll_into_view.h"

#include <gtk/gtk.h>
#include <gtkmm/scrolledwindow.h>

#include <algorithm>

namespace platform {
namespace {

// One running scroll per window, kept on the window so that it ends with it.
struct ScrollRun {
    Tween tween;
    GtkAdjustment* adjustment = nullptr;
    GtkWidget* scrolled = nullptr;
    gulong scrollHandler = 0;

    ~ScrollRun() {
        tween.cancel();
        disconnect();
    }
    void disconnect() {
        // At finalisation the window's handlers are already gone.
        if (scrollHandler && scrolled && g_signal_handler_is_connected(scrolled, scrollHandler))
            g_signal_handler_disconnect(scrolled, scrollHandler);
        scrollHandler = 0;
        if (adjustment) g_object_unref(adjustment);
        adjustment = nullptr;
    }
};

constexpr const char* kRunKey = "platform-scroll-into-view";

double clampValue(GtkAdjustment* adj, double value) {
    const double lo = gtk_adjustment_get_lower(adj);
    const double hi = std::max(lo, gtk_adjustment_get_upper(adj) - gtk_adjustment_get_page_size(adj));
    return std::clamp(value, lo, hi);
}

}  // namespace

std::optional<double> scrollValueFor(Gtk::ScrolledWindow& scrolled, Gtk::Widget& target, double fraction) {
    GtkWidget* sw = GTK_WIDGET(scrolled.gobj());
    GtkWidget* scrollable = gtk_bin_get_child(GTK_BIN(sw));
    if (!scrollable || !gtk_widget_is_ancestor(target.gobj(), sw)) return std::nullopt;
    if (!gtk_widget_get_realized(target.gobj())) return std::nullopt;
    GtkAdjustment* adj = gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(sw));
    const double page = gtk_adjustment_get_page_size(adj);
    int x = 0, y = 0;
    GtkWidget* inner = GTK_IS_VIEWPORT(scrollable) ? gtk_bin_get_child(GTK_BIN(scrollable)) : nullptr;
    if (inner) {
        // The content's own coordinates: the viewport moves it by whole
        // pixels, so the scroll value cannot be added back exactly.
        if (!gtk_widget_translate_coordinates(target.gobj(), inner, 0, 0, &x, &y)) return std::nullopt;
        // The content need not start at the top of what scrolls (a padded
        // viewport): its own offset counts too.
        GtkAllocation placed;
        gtk_widget_get_allocation(inner, &placed);
        return clampValue(adj, placed.y + y - fraction * page);
    }
    // A scrollable of its own reports places in its visible area.
    if (!gtk_widget_translate_coordinates(target.gobj(), scrollable, 0, 0, &x, &y)) return std::nullopt;
    return clampValue(adj, gtk_adjustment_get_value(adj) + y - fraction * page);
}

Future<TweenEnd> scrollIntoView(Gtk::ScrolledWindow& scrolled, Gtk::Widget& target, ScrollIntoViewOptions options) {
    GObject* object = G_OBJECT(scrolled.gobj());
    auto* previous = static_cast<ScrollRun*>(g_object_get_data(object, kRunKey));
    if (previous) {
        previous->tween.cancel();
        previous->disconnect();
    }
    const std::optional<double> to = scrollValueFor(scrolled, target, options.fraction);
    if (!to) return Future<TweenEnd>::ready(TweenEnd::cancelled);
    auto* run = previous ? previous : new ScrollRun;
    if (!previous) {
        g_object_set_data_full(object, kRunKey, run, [](gpointer p) { delete static_cast<ScrollRun*>(p); });
        // Ends with the window's destruction, not only when it is freed.
        g_signal_connect_swapped(object, "destroy", G_CALLBACK(+[](ScrollRun* r) { r->tween.cancel(); }), run);
    }
    run->scrolled = GTK_WIDGET(object);
    run->adjustment = GTK_ADJUSTMENT(g_object_ref(gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(object))));
    // The member's own scrolling wins over the animation.
    run->scrollHandler = g_signal_connect_swapped(object, "scroll-event", G_CALLBACK(+[](ScrollRun* r, GdkEvent*) {
                                                      r->tween.cancel();
                                                      return FALSE;
                                                  }),
                                                  run);
    if (!options.tween.reducedMotion && !options.tween.animateUnderReducedMotion)
        options.tween.reducedMotion = reducedMotionFor(scrolled);
    const double from = gtk_adjustment_get_value(run->adjustment);
    GtkAdjustment* adj = run->adjustment;
    const double goal = *to;
    return run->tween.start(options.tween, [adj, from, goal](double v) {
        // The bounds may change while it moves (content still loading).
        gtk_adjustment_set_value(adj, clampValue(adj, lerp(from, goal, v)));
    });
}

}  // namespace platform
