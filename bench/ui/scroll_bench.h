#pragma once
// The frame-clock harness of the UI benchmarks: a container scrolled top to
// bottom and back, one step per frame; a frame's time runs from the start
// the clock's timings give it to the end of its paint (the X server
// included).
#include <gtk/gtk.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <vector>

namespace quorvane::bench {

inline double residentMiB() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The most resident memory the process has had (VmHWM), in MiB.
inline double peakResidentMiB() {
    double kib = 0;
    if (FILE* f = std::fopen("/proc/self/status", "r")) {
        char line[256];
        while (std::fgets(line, sizeof line, f))
            if (std::sscanf(line, "VmHWM: %lf kB", &kib) == 1) break;
        std::fclose(f);
    }
    return kib / 1024.0;
}

inline void printPeakResident() { std::printf("peak resident %.1f MiB\n", peakResidentMiB()); }

inline double p95(std::vector<double> v) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, std::size_t(double(v.size()) * 0.95))];
}

// Frames of one window: the start its timings give each frame and the end of
// the paint, once the X server has done the drawing.
class FrameRecorder {
public:
    explicit FrameRecorder(GtkWidget* window) : clock_(gtk_widget_get_frame_clock(window)) {
        id_ = g_signal_connect_swapped(clock_, "after-paint", G_CALLBACK(+[](FrameRecorder* self) { self->painted(); }),
                                       this);
    }
    ~FrameRecorder() { g_signal_handler_disconnect(clock_, id_); }

    void painted() {
        gdk_display_sync(gdk_display_get_default());
        gint64 end = g_get_monotonic_time();
        GdkFrameTimings* t = gdk_frame_clock_get_current_timings(clock_);
        gint64 start = t ? gdk_frame_timings_get_frame_time(t) : end;
        if (recording) frames.push_back(double(end - start) / 1000.0);
        lastPaint = end;
        ++count;
    }
    // Runs the main loop until one more frame has been painted.
    void waitForPaint(GtkWidget* any) {
        long want = count + 1;
        gtk_widget_queue_draw(any);
        while (count < want) g_main_context_iteration(nullptr, TRUE);
    }

    std::vector<double> frames;
    bool recording = false;
    gint64 lastPaint = 0;
    long count = 0;

private:
    GdkFrameClock* clock_;
    gulong id_ = 0;
};

struct Result {
    double firstScreenMs = 0;
    double p95Ms = 0;
    std::size_t frames = 0;
    // Resident memory after each pass.
    std::vector<double> residentAfterPass;
};

// Scrolls `adj` top to bottom and back `passes` times, `step` pixels a
// frame, driven by the tick callback of `scrolled`.
struct Scroller {
    GtkAdjustment* adj;
    double step;
    int passes;
    int pass = 0;
    bool down = true;
    bool done = false;
    std::vector<double> residentAfterPass;

    static gboolean tick(GtkWidget*, GdkFrameClock*, gpointer data) {
        auto* s = static_cast<Scroller*>(data);
        double v = gtk_adjustment_get_value(s->adj);
        double end = gtk_adjustment_get_upper(s->adj) - gtk_adjustment_get_page_size(s->adj);
        if (s->down) {
            if (v >= end - 0.5) s->down = false;
            else gtk_adjustment_set_value(s->adj, std::min(end, v + s->step));
        }
        if (!s->down) {
            if (v <= 0.5) {
                s->residentAfterPass.push_back(residentMiB());
                s->down = true;
                if (++s->pass == s->passes) {
                    s->done = true;
                    return G_SOURCE_REMOVE;
                }
            } else {
                gtk_adjustment_set_value(s->adj, std::max(0.0, v - s->step));
            }
        }
        return G_SOURCE_CONTINUE;
    }
};

inline Result run(GtkWidget* window, GtkWidget* scrolled, FrameRecorder& frames, double step, int passes,
                  const std::function<GtkWidget*()>& makeList) {
    Result r;
    gint64 t0 = g_get_monotonic_time();
    GtkWidget* list = makeList();
    gtk_container_add(GTK_CONTAINER(scrolled), list);
    gtk_widget_show_all(scrolled);
    frames.waitForPaint(window);
    r.firstScreenMs = double(frames.lastPaint - t0) / 1000.0;
    // A few quiet frames, so start-up work does not count as scrolling.
    for (int i = 0; i < 3; ++i) frames.waitForPaint(window);

    Scroller s{gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(scrolled)), step, passes};
    frames.frames.clear();
    frames.recording = true;
    gtk_widget_add_tick_callback(scrolled, &Scroller::tick, &s, nullptr);
    while (!s.done) g_main_context_iteration(nullptr, TRUE);
    frames.recording = false;
    r.p95Ms = p95(frames.frames);
    r.frames = frames.frames.size();
    r.residentAfterPass = s.residentAfterPass;
    gtk_widget_destroy(gtk_bin_get_child(GTK_BIN(scrolled)));
    frames.waitForPaint(window);
    return r;
}

inline void print(const char* name, const Result& r) {
    std::printf("%-18s first screen %9.2f ms   p95 frame %6.2f ms (%zu frames)   resident after passes", name,
                r.firstScreenMs, r.p95Ms, r.frames);
    for (double mib : r.residentAfterPass) std::printf(" %7.1f", mib);
    std::printf(" MiB\n");
}

inline bool verdict(bool ok, const char* what) {
    std::printf("%s %s\n", ok ? "PASS" : "FAIL", what);
    return ok;
}

// The step of --step PIXELS, 400 without one.
inline double stepOf(int argc, char** argv) {
    double step = 400;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--step") == 0) step = std::atof(argv[i + 1]);
    return step;
}

// A 900 by 800 window with a scrolled window for the containers, painted a
// few times so start-up work is done.
struct BenchWindow {
    BenchWindow() {
        window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        gtk_window_set_default_size(GTK_WINDOW(window), 900, 800);
        scrolled = gtk_scrolled_window_new(nullptr, nullptr);
        gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
        gtk_container_add(GTK_CONTAINER(window), scrolled);
        gtk_widget_show_all(window);
        frames = new FrameRecorder(window);
        for (int i = 0; i < 3; ++i) frames->waitForPaint(window);
    }
    ~BenchWindow() {
        delete frames;
        gtk_widget_destroy(window);
    }
    BenchWindow(const BenchWindow&) = delete;
    BenchWindow& operator=(const BenchWindow&) = delete;

    GtkWidget* window;
    GtkWidget* scrolled;
    FrameRecorder* frames;
};

}  // namespace quorvane::bench
