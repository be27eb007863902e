#include "app/startup/page_marks.h"

#include <gtkmm/widget.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/router/gtk/navigator.h"

namespace quorvane {

namespace {

// The path of the routed page the first mapped leaf widget is on, found
// depth first; empty when no page is on screen.
std::string drawnPath(GtkWidget* widget) {
    if (!gtk_widget_get_mapped(widget)) return {};
    if (GTK_IS_CONTAINER(widget)) {
        std::string found;
        struct Search {
            std::string* found;
        } search{&found};
        gtk_container_forall(
            GTK_CONTAINER(widget),
            [](GtkWidget* child, gpointer p) {
                auto* s = static_cast<Search*>(p);
                if (s->found->empty()) *s->found = drawnPath(child);
            },
            &search);
        if (!found.empty()) return found;
    }
    if (const platform::RouterState* state = platform::routeStateOf(*Glib::wrap(widget)))
        return state->uri.path().empty() ? "/" : state->uri.path();
    return {};
}

struct Watch {
    GtkWidget* view;
    std::string last;
};

bool settingOn(const char* name) {
    const char* setting = std::getenv(name);
    return setting && std::strcmp(setting, "1") == 0;
}

void frameMark(GdkFrameClock* clock, gpointer) {
    gdk_display_sync(gdk_display_get_default());
    const gint64 end = g_get_monotonic_time();
    GdkFrameTimings* timings = gdk_frame_clock_get_current_timings(clock);
    const gint64 start = timings ? gdk_frame_timings_get_frame_time(timings) : end;
    std::fprintf(stderr, "[frame] %lld %lld\n", static_cast<long long>(start), static_cast<long long>(end));
    std::fflush(stderr);
}

void afterPaint(GdkFrameClock*, gpointer p) {
    auto* watch = static_cast<Watch*>(p);
    std::string path = drawnPath(gtk_widget_get_toplevel(watch->view));
    if (path.empty() || path == watch->last) return;
    watch->last = path;
    std::fprintf(stderr, "[startup] page drawn %s %lld\n", path.c_str(),
                 static_cast<long long>(g_get_monotonic_time()));
    std::fflush(stderr);
}

}  // namespace

void watchPageMarks(GtkWidget* view) {
    const bool pages = settingOn("QUORVANE_PAGE_MARKS");
    const bool frames = settingOn("QUORVANE_FRAME_MARKS");
    if (!view || !(pages || frames)) return;
    // The application starts once the view is realized, so its window's
    // frame clock is there. The watch lasts as long as the process.
    GdkFrameClock* clock = gtk_widget_get_frame_clock(view);
    if (!clock) return;
    // A frame ends before the page walk: the walk is the marks' own cost,
    // not the frame's.
    if (frames) g_signal_connect(clock, "after-paint", G_CALLBACK(frameMark), nullptr);
    if (pages) {
        auto* watch = new Watch{view, {}};
        g_signal_connect(clock, "after-paint", G_CALLBACK(afterPaint), watch);
    }
}

}  // namespace quorvane
