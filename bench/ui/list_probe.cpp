// 10,000 rows of one to ten lines (every fourth with a 40-pixel picture box)
// in the virtual list, then the same rows in a plain GtkListBox, in one
// window. Each list is scrolled top to bottom and back three times, one step
// per frame of the frame clock (400 pixels by default, about 24,000 pixels a
// second: a fast fling; --step changes it); a frame's time runs from the
// start the clock's timings give it to the end of its paint (the X server
// included).
// Prints p95 frame times, the time to the first painted screen, the resident
// memory after passes 1 and 3, and PASS/FAIL lines.
#include <gtk/gtk.h>
#include <gtkmm/box.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/label.h>
#include <gtkmm/main.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/async/glib_event_loop.h"
#include "platform/ui/lazy_container.h"
#include "platform/ui/virtual_list.h"

namespace {

constexpr int kRows = 10000;
constexpr int kPasses = 3;

int linesOf(int i) { return 1 + (i * 7 + i / 10) % 10; }
bool hasPicture(int i) { return i % 4 == 0; }

Gtk::Widget* newRow(bool picture) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    box->set_border_width(6);
    if (picture) {
        auto* area = Gtk::make_managed<Gtk::DrawingArea>();
        area->set_size_request(40, 40);
        area->set_valign(Gtk::ALIGN_START);
        area->signal_draw().connect([](const Cairo::RefPtr<Cairo::Context>& cr) {
            cr->set_source_rgb(0.55, 0.65, 0.8);
            cr->paint();
            return true;
        });
        box->pack_start(*area, Gtk::PACK_SHRINK);
    }
    auto* label = Gtk::make_managed<Gtk::Label>();
    label->set_xalign(0);
    label->set_line_wrap(true);
    box->pack_start(*label, Gtk::PACK_EXPAND_WIDGET);
    return box;
}

void fillRow(Gtk::Widget& row, int i) {
    auto* label = static_cast<Gtk::Label*>(static_cast<Gtk::Box&>(row).get_children().back());
    std::string text = "Row " + std::to_string(i);
    for (int line = 1; line < linesOf(i); ++line)
        text += "\nLine " + std::to_string(line) + " of a message in a thread about crowns and implants";
    label->set_text(text);
}

double residentMiB() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(f);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double p95(std::vector<double> v) {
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
    double residentPass1 = 0;
    double residentPass3 = 0;
};

// Scrolls `adj` top to bottom and back `kPasses` times, `step` pixels a
// frame, driven by the tick callback of `scrolled`.
struct Scroller {
    GtkAdjustment* adj;
    double step;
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
                if (++s->pass == kPasses) {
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

Result run(GtkWidget* window, GtkWidget* scrolled, FrameRecorder& frames, double step,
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

    Scroller s{gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(scrolled)), step};
    frames.frames.clear();
    frames.recording = true;
    gtk_widget_add_tick_callback(scrolled, &Scroller::tick, &s, nullptr);
    while (!s.done) g_main_context_iteration(nullptr, TRUE);
    frames.recording = false;
    r.p95Ms = p95(frames.frames);
    r.frames = frames.frames.size();
    r.residentPass1 = s.residentAfterPass.front();
    r.residentPass3 = s.residentAfterPass.back();
    gtk_widget_destroy(gtk_bin_get_child(GTK_BIN(scrolled)));
    frames.waitForPaint(window);
    return r;
}

void print(const char* name, const Result& r) {
    std::printf("%-13s first screen %9.2f ms   p95 frame %6.2f ms (%zu frames)   resident after pass 1 %7.1f MiB, "
                "after pass 3 %7.1f MiB\n",
                name, r.firstScreenMs, r.p95Ms, r.frames, r.residentPass1, r.residentPass3);
}

bool verdict(bool ok, const char* what) {
    std::printf("%s %s\n", ok ? "PASS" : "FAIL", what);
    return ok;
}

}  // namespace

int main(int argc, char** argv) {
    setvbuf(stdout, nullptr, _IOLBF, 0);
    double step = 400;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--step") == 0) step = std::atof(argv[i + 1]);
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "ui_list_bench needs a display\n");
        return 2;
    }
    Gtk::Main::init_gtkmm_internals();
    platform::GLibEventLoop loop;

    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 900, 800);
    GtkWidget* scrolled = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
    gtk_container_add(GTK_CONTAINER(window), scrolled);
    gtk_widget_show_all(window);
    auto* frames = new FrameRecorder(window);
    for (int i = 0; i < 3; ++i) frames->waitForPaint(window);

    std::printf("ui_list_bench: %d rows, %d passes top to bottom and back, %.0f px a frame\n", kRows, kPasses, step);
    Result virt = run(window, scrolled, *frames, step, []() {
        platform::VirtualList::RowBuilder builder;
        builder.typeOf = [](const std::string& key) { return hasPicture(std::stoi(key)) ? 1 : 0; };
        builder.create = [](int type) { return newRow(type == 1); };
        builder.bind = [](Gtk::Widget& row, const std::string& key) { fillRow(row, std::stoi(key)); };
        builder.estimatedHeight = [](int) { return 80.0; };
        auto* list = platform::VirtualList::create(builder);
        std::vector<std::string> keys;
        keys.reserve(kRows);
        for (int i = 0; i < kRows; ++i) keys.push_back(std::to_string(i));
        list->setKeys(std::move(keys));
        return list->gobj();
    });
    print("virtual list", virt);
    Result box = run(window, scrolled, *frames, step, []() {
        GtkWidget* listBox = gtk_list_box_new();
        for (int i = 0; i < kRows; ++i) {
            Gtk::Widget* row = newRow(hasPicture(i));
            fillRow(*row, i);
            gtk_container_add(GTK_CONTAINER(listBox), row->gobj());
        }
        return listBox;
    });
    print("GtkListBox", box);

    bool ok = true;
    ok &= verdict(virt.p95Ms <= box.p95Ms && virt.p95Ms < 16.0,
                  "virtual list p95 frame time no worse than the list box's and under 16 ms");
    ok &= verdict(virt.firstScreenMs * 20 < box.firstScreenMs,
                  "virtual list first screen under a twentieth of the list box's build");
    ok &= verdict(std::abs(virt.residentPass3 - virt.residentPass1) <= virt.residentPass1 * 0.05,
                  "virtual list resident memory after pass 3 within 5 % of pass 1");
    delete frames;
    gtk_widget_destroy(window);
    return ok ? 0 : 1;
}
