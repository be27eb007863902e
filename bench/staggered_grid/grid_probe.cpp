// The 1,000-tile page (text posts that take their content's height, picture
// tiles of fixed heights, every ninth tile two columns wide) in the
// staggered grid with two and with three columns, and the same tiles in one
// column of the virtual list, in one window. Each is scrolled top to bottom
// and back twice, one step per frame of the frame clock (400 pixels by
// default; --step changes it), in rounds of list, two and three columns
// (3 by default; --rounds changes it) after one untimed pass of the list.
// Prints each run's p95 frame time, time to the first painted screen and
// resident memory after each pass, and PASS/FAIL lines: the grid's median
// p95 within 1.2 times the list's and under 16 ms; its second pass adding
// under 5 % to resident memory in every round (the first pass grows it:
// every tile built is kept).
// --breakdown also prints where the frames' time goes: the frame clock's
// phases, tiles filled and widgets restyled in and before each frame, the
// loop's CPU between frames, and the layout phase of the frames that follow
// new tiles by how many tiles were filled before them.
#include <gtk/gtk.h>
#include <gtkmm/main.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/staggered_grid/host/grid_test_host.h"
#include "platform/async/glib_event_loop.h"
#include "platform/ui/virtual_list.h"
#include "bench/tool_timing.h"
#include "bench/ui/scroll_bench.h"

namespace {

using namespace quorvane::bench;
namespace host = quorvane::staggered_grid::testing;

constexpr int kPasses = 2;

double threadCpuMs() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

// Per frame: the ends of the clock's update, layout and paint phases, the
// tiles filled and widgets restyled in it and since the frame before, and
// the CPU the loop spent between the two frames.
class Breakdown {
public:
    struct Frame {
        double update = 0, layout = 0, paint = 0, sync = 0, total = 0;
        double cpuBefore = 0;
        long filledIn = 0, filledBefore = 0, restyledIn = 0, restyledBefore = 0;
        // Tiles filled in the run up to this frame.
        long filledSoFar = 0;
    };

    Breakdown(GtkWidget* window, const FrameRecorder& recorder) : recorder_(recorder) {
        clock_ = gtk_widget_get_frame_clock(window);
        ids_[0] = g_signal_connect_swapped(clock_, "before-paint", G_CALLBACK(+[](Breakdown* b) { b->begin(); }), this);
        ids_[1] = g_signal_connect_data(clock_, "update", G_CALLBACK(+[](GdkFrameClock*, Breakdown* b) {
                                            b->update_ = g_get_monotonic_time();
                                        }),
                                        this, nullptr, G_CONNECT_AFTER);
        ids_[2] = g_signal_connect_data(clock_, "layout", G_CALLBACK(+[](GdkFrameClock*, Breakdown* b) {
                                            b->layout_ = g_get_monotonic_time();
                                        }),
                                        this, nullptr, G_CONNECT_AFTER);
        ids_[3] = g_signal_connect_data(clock_, "paint", G_CALLBACK(+[](GdkFrameClock*, Breakdown* b) {
                                            b->paint_ = g_get_monotonic_time();
                                        }),
                                        this, nullptr, G_CONNECT_AFTER);
        // After the recorder's own handler, which waits for the X server.
        ids_[4] = g_signal_connect_data(clock_, "after-paint", G_CALLBACK(+[](GdkFrameClock*, Breakdown* b) {
                                            b->end();
                                        }),
                                        this, nullptr, G_CONNECT_AFTER);
        styleSignal_ = g_signal_lookup("style-updated", GTK_TYPE_WIDGET);
        hook_ = g_signal_add_emission_hook(styleSignal_, 0,
                                           +[](GSignalInvocationHint*, guint, const GValue*, gpointer data) -> gboolean {
                                               ++static_cast<Breakdown*>(data)->restyled_;
                                               return TRUE;
                                           },
                                           this, nullptr);
    }
    ~Breakdown() {
        g_signal_remove_emission_hook(styleSignal_, hook_);
        for (gulong id : ids_) g_signal_handler_disconnect(clock_, id);
    }
    Breakdown(const Breakdown&) = delete;
    Breakdown& operator=(const Breakdown&) = delete;

    // Counted by the item builder or the list's bind.
    long filled = 0;

    void print(const char* name) const {
        std::vector<double> totals;
        for (const Frame& f : frames_) totals.push_back(f.total);
        if (totals.empty()) return;
        const double cut = p95(totals);
        Frame slow, all, building, quiet;
        int nSlow = 0, nBuilding = 0, nQuiet = 0;
        for (const Frame& f : frames_) {
            add(all, f);
            if (f.total >= cut) {
                add(slow, f);
                ++nSlow;
            }
            if (f.filledBefore + f.filledIn > 0) {
                add(building, f);
                ++nBuilding;
            } else {
                add(quiet, f);
                ++nQuiet;
            }
        }
        std::printf("  %s, mean of the %d frames at or above the p95, of all %zu, of those with tiles filled and of the rest:\n", name, nSlow, frames_.size());
        line("slow", slow, nSlow);
        line("all", all, int(frames_.size()));
        // Frames after tiles were filled for them, and the rest.
        line("new", building, nBuilding);
        line("none", quiet, nQuiet);
        // A cost that grows with the widgets built so far shows here, not in
        // the means above.
        std::map<long, std::pair<double, int>> byBuilt;
        for (const Frame& f : frames_)
            if (f.filledBefore + f.filledIn > 0) {
                auto& [sum, n] = byBuilt[f.filledSoFar / kBuiltBin];
                sum += f.layout;
                ++n;
            }
        if (byBuilt.empty()) return;
        std::printf("    layout of the frames with tiles filled, by tiles filled so far:");
        for (auto& [bin, mean] : byBuilt)
            std::printf(" %ld-%ld %.2f ms (%d)", bin * kBuiltBin, (bin + 1) * kBuiltBin - 1, mean.first / mean.second,
                        mean.second);
        std::printf("\n");
    }

private:
    static constexpr long kBuiltBin = 250;

    static void add(Frame& sum, const Frame& f) {
        sum.update += f.update;
        sum.layout += f.layout;
        sum.paint += f.paint;
        sum.sync += f.sync;
        sum.total += f.total;
        sum.cpuBefore += f.cpuBefore;
        sum.filledIn += f.filledIn;
        sum.filledBefore += f.filledBefore;
        sum.restyledIn += f.restyledIn;
        sum.restyledBefore += f.restyledBefore;
    }
    static void line(const char* what, const Frame& s, int n) {
        if (n == 0) return;
        double d = n;
        std::printf("    %-4s frame %5.2f ms = update %5.2f + layout %5.2f + paint %5.2f + X %5.2f;"
                    " tiles filled %4.1f in, %4.1f before; restyled %5.1f in, %5.1f before; CPU before %5.2f ms\n",
                    what, s.total / d, s.update / d, s.layout / d, s.paint / d, s.sync / d, double(s.filledIn) / d,
                    double(s.filledBefore) / d, double(s.restyledIn) / d, double(s.restyledBefore) / d,
                    s.cpuBefore / d);
    }
    void begin() {
        start_ = g_get_monotonic_time();
        cpuStart_ = threadCpuMs();
        filledAtStart_ = filled;
        restyledAtStart_ = restyled_;
        update_ = layout_ = paint_ = start_;
    }
    void end() {
        gint64 now = g_get_monotonic_time();
        if (recorder_.recording && start_ != 0) {
            Frame f;
            GdkFrameTimings* t = gdk_frame_clock_get_current_timings(clock_);
            gint64 frameTime = t ? gdk_frame_timings_get_frame_time(t) : start_;
            auto ms = [](gint64 a, gint64 b) { return double(b - a) / 1000.0; };
            layout_ = std::max(layout_, update_);
            paint_ = std::max(paint_, layout_);
            f.update = ms(frameTime, update_);
            f.layout = ms(update_, layout_);
            f.paint = ms(layout_, paint_);
            f.sync = ms(paint_, now);
            f.total = ms(frameTime, now);
            f.cpuBefore = cpuEnd_ > 0 ? cpuStart_ - cpuEnd_ : 0;
            f.filledIn = filled - filledAtStart_;
            f.filledBefore = filledAtStart_ - filledAtEnd_;
            f.restyledIn = restyled_ - restyledAtStart_;
            f.restyledBefore = restyledAtStart_ - restyledAtEnd_;
            f.filledSoFar = filled;
            frames_.push_back(f);
        }
        cpuEnd_ = threadCpuMs();
        filledAtEnd_ = filled;
        restyledAtEnd_ = restyled_;
    }

    const FrameRecorder& recorder_;
    GdkFrameClock* clock_;
    gulong ids_[5] = {};
    guint styleSignal_ = 0;
    gulong hook_ = 0;
    long restyled_ = 0;
    gint64 start_ = 0, update_ = 0, layout_ = 0, paint_ = 0;
    double cpuStart_ = 0, cpuEnd_ = 0;
    long filledAtStart_ = 0, filledAtEnd_ = 0, restyledAtStart_ = 0, restyledAtEnd_ = 0;
    std::vector<Frame> frames_;
};

bool hasFlag(int argc, char** argv, const char* flag) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], flag) == 0) return true;
    return false;
}

const char* valueOf(int argc, char** argv, const char* flag) {
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], flag) == 0) return argv[i + 1];
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    setvbuf(stdout, nullptr, _IOLBF, 0);
    double step = stepOf(argc, argv);
    const bool breakdown = hasFlag(argc, argv, "--breakdown");
    // For a profiler: only the list ("list") or the grid of that many
    // columns, with no verdicts.
    const std::string only = valueOf(argc, argv, "--only") ? valueOf(argc, argv, "--only") : "";
    const int rounds = std::max(1, valueOf(argc, argv, "--rounds") ? std::atoi(valueOf(argc, argv, "--rounds")) : 3);
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "staggered_grid_bench needs a display\n");
        return 2;
    }
    Gtk::Main::init_gtkmm_internals();
    platform::GLibEventLoop loop;
    host::installHostStyles();
    BenchWindow bench;
    GtkWidget *window = bench.window, *scrolled = bench.scrolled;
    FrameRecorder* frames = bench.frames;

    // One container scrolled `passes` times; "list" or a column count.
    auto measure = [&](const std::string& what, int passes, bool report) {
        auto b = report && breakdown ? std::make_unique<Breakdown>(window, *frames) : nullptr;
        Breakdown* counts = b.get();
        Result r;
        if (what == "list") {
            r = run(window, scrolled, *frames, step, passes, [counts]() {
                platform::VirtualList::RowBuilder builder;
                builder.typeOf = [](const std::string& key) { return host::isPictureTile(std::stoi(key)) ? 1 : 0; };
                builder.create = [](int type) { return host::newHostTile(type == 1); };
                builder.bind = [counts](Gtk::Widget& row, const std::string& key) {
                    if (counts) ++counts->filled;
                    host::fillHostTile(row, std::stoi(key));
                };
                builder.estimatedHeight = [](int type) { return type == 1 ? 200.0 : 120.0; };
                builder.accessibleName = [](const std::string& key) {
                    return host::tileAccessibleName(std::stoi(key));
                };
                auto* l = platform::VirtualList::create(builder);
                std::vector<std::string> keys;
                for (int i = 0; i < host::kHostTiles; ++i) keys.push_back(std::to_string(i));
                l->setKeys(std::move(keys));
                return l->gobj();
            });
        } else {
            const int columns = std::stoi(what);
            r = run(window, scrolled, *frames, step, passes, [columns, counts]() {
                std::function<void(int)> counted;
                if (counts) counted = [counts](int) { ++counts->filled; };
                return host::makeHostGrid(columns, counted)->gobj();
            });
        }
        if (report) {
            std::string name = what == "list" ? "virtual list" : "grid, " + what + " columns";
            print(name.c_str(), r);
            if (counts) counts->print(name.c_str());
        }
        return r;
    };

    std::vector<std::string> kinds = {"list", "2", "3"};
    if (!only.empty()) kinds = {only};
    std::printf("staggered_grid_bench: %d tiles, %d passes top to bottom and back, %.0f px a frame, %d rounds of",
                host::kHostTiles, kPasses, step, rounds);
    for (const std::string& k : kinds) std::printf(" %s", k.c_str());
    std::printf(" after one untimed pass of the list\n");
    // Fonts, glyphs and the theme's caches are filled before anything counts
    // (the same tiles: the grids find them filled too). No grid before the
    // first round, whose first pass then shows what building every tile
    // costs in memory.
    measure("list", 1, false);
    // Rounds in turn, so a busy machine weighs on every container alike.
    std::map<std::string, std::vector<double>> p95s;
    std::map<std::string, bool> memoryOkOf;
    for (int round = 0; round < rounds; ++round) {
        std::printf("round %d\n", round + 1);
        for (const std::string& k : kinds) {
            Result r = measure(k, kPasses, true);
            p95s[k].push_back(r.p95Ms);
            const auto& mib = r.residentAfterPass;
            bool grew = !(mib.size() >= 2 && mib[1] - mib[0] < mib[0] * 0.05);
            auto [it, added] = memoryOkOf.emplace(k, true);
            if (grew) it->second = false;
        }
    }
    std::printf("median p95 of %d rounds:", rounds);
    for (const std::string& k : kinds) std::printf(" %s %.2f ms", k.c_str(), medianOf(p95s[k]));
    std::printf("\n");
    if (!only.empty()) return 0;

    const double list = medianOf(p95s["list"]);
    bool ok = true;
    for (const std::string& k : {std::string("2"), std::string("3")}) {
        const double grid = medianOf(p95s[k]);
        std::string name = "grid, " + k + " columns";
        std::printf("  %s: median p95 ratio to the list %.2f\n", name.c_str(), list > 0 ? grid / list : 0.0);
        ok &= verdict(grid <= list * 1.2 && grid < 16.0,
                      (name + ": median p95 frame time within 1.2x of the list's and under 16 ms").c_str());
        ok &= verdict(memoryOkOf[k], (name + ": the second pass adds under 5 % to resident memory, every round").c_str());
    }
    printPeakResident();
    return ok ? 0 : 1;
}
