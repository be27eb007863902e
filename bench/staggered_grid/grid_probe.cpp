// The 1,000-tile page (text posts that take their content's height, picture
// tiles of fixed heights, every ninth tile two columns wide) in the
// staggered grid with two and with three columns, and the same tiles in one
// column of the virtual list, in one window. Each is scrolled top to bottom
// and back twice, one step per frame of the frame clock (400 pixels by
// default; --step changes it).
// Prints p95 frame times, the time to the first painted screen and the
// resident memory after each pass, and PASS/FAIL lines: the grid's p95
// within 1.2 times the list's and under 16 ms; its second pass adding under
// 5 % to resident memory (the first pass grows it: every tile built is kept).
#include <gtk/gtk.h>
#include <gtkmm/main.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/staggered_grid/host/grid_test_host.h"
#include "platform/async/glib_event_loop.h"
#include "platform/ui/virtual_list.h"
#include "bench/ui/scroll_bench.h"

namespace {

using namespace quorvane::bench;
namespace host = quorvane::staggered_grid::testing;

constexpr int kPasses = 2;

}  // namespace

int main(int argc, char** argv) {
    setvbuf(stdout, nullptr, _IOLBF, 0);
    double step = stepOf(argc, argv);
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

    std::printf("staggered_grid_bench: %d tiles, %d passes top to bottom and back, %.0f px a frame\n",
                host::kHostTiles, kPasses, step);
    Result list = run(window, scrolled, *frames, step, kPasses, []() {
        platform::VirtualList::RowBuilder builder;
        builder.typeOf = [](const std::string& key) { return host::isPictureTile(std::stoi(key)) ? 1 : 0; };
        builder.create = [](int type) { return host::newHostTile(type == 1); };
        builder.bind = [](Gtk::Widget& row, const std::string& key) { host::fillHostTile(row, std::stoi(key)); };
        builder.estimatedHeight = [](int type) { return type == 1 ? 200.0 : 120.0; };
        builder.accessibleName = [](const std::string& key) { return host::tileAccessibleName(std::stoi(key)); };
        auto* l = platform::VirtualList::create(builder);
        std::vector<std::string> keys;
        for (int i = 0; i < host::kHostTiles; ++i) keys.push_back(std::to_string(i));
        l->setKeys(std::move(keys));
        return l->gobj();
    });
    print("virtual list", list);

    bool ok = true;
    for (int columns : {2, 3}) {
        Result grid = run(window, scrolled, *frames, step, kPasses,
                          [columns]() { return host::makeHostGrid(columns)->gobj(); });
        std::string name = "grid, " + std::to_string(columns) + " columns";
        print(name.c_str(), grid);
        std::printf("  p95 ratio to the list %.2f\n", list.p95Ms > 0 ? grid.p95Ms / list.p95Ms : 0.0);
        ok &= verdict(grid.p95Ms <= list.p95Ms * 1.2 && grid.p95Ms < 16.0,
                      (name + ": p95 frame time within 1.2x of the list's and under 16 ms").c_str());
        const auto& mib = grid.residentAfterPass;
        ok &= verdict(mib.size() >= 2 && mib[1] - mib[0] < mib[0] * 0.05,
                      (name + ": the second pass adds under 5 % to resident memory").c_str());
    }
    return ok ? 0 : 1;
}
