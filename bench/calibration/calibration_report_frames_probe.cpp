// Opening a round's agreement report of 100 items, 10 cases each with 5
// values, then opening every item card one after another, against opening
// the same report and leaving every card closed, in one run. A sample is the
// longest frame of the whole sequence: building and drawing the report, or
// opening one card and drawing the taller list. The two alternate, medians
// of --runs (default 5). The target: within 2x, so opening a card costs no
// more than a fraction of opening the report.
// Prints the medians, the ratio and a PASS/FAIL line; exits 1 on a FAIL.
//   bin/calibration_report_frames_bench [--runs N]
#include <gtk/gtk.h>
#include <gtkmm/main.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "app/views/cbde/calibration/calibration_report_page.h"
#include "platform/async/test_event_loop.h"
#include "platform/state/provider_container.h"

namespace {

using namespace quorvane;
using Clock = std::chrono::steady_clock;
using Json = nlohmann::ordered_json;

constexpr int kItems = 100;
constexpr int kCases = 10;
constexpr int kValues = 5;

void pump(platform::TestEventLoop& loop) {
    for (int i = 0; i < 3; ++i) {
        loop.runUntil([] { return true; }, std::chrono::milliseconds(0));
        while (gtk_events_pending()) gtk_main_iteration_do(false);
    }
}

const CalibrationReport& bigReport() {
    static const CalibrationReport report = [] {
        Json items = Json::array();
        for (int i = 0; i < kItems; ++i) {
            Json cases = Json::array();
            for (int c = 0; c < kCases; ++c) {
                Json distribution = Json::array();
                for (int v = 1; v <= kValues; ++v) distribution.push_back(Json{{"value", v}, {"count", (i + c + v) % 4}});
                cases.push_back(Json{{"slot_id", "slot-" + std::to_string(c)},
                                     {"label", std::string("Case ") + static_cast<char>('A' + c)},
                                     {"distribution", std::move(distribution)},
                                     {"center", 3},
                                     {"anchor", c % 3 == 0 ? Json(4) : Json(nullptr)}});
            }
            items.push_back(Json{{"key", "item_" + std::to_string(i)},
                                 {"label", "Rubric item " + std::to_string(i)},
                                 {"type", "likert5"},
                                 {"statistic_label", "Alpha"},
                                 {"flagged", i % 7 == 0},
                                 {"statistic", 0.5 + (i % 10) / 20.0},
                                 {"pct_exact", 0.61},
                                 {"pct_within_one", 0.93},
                                 {"cases", std::move(cases)}});
        }
        return CalibrationReport::fromJson(Json{{"view", "admin"},
                                                {"overall", {{"graders", 8}, {"mean_pct_exact", 0.62}}},
                                                {"items", std::move(items)}});
    }();
    return report;
}

double elapsedUs(Clock::time_point start) {
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

// The longest frame, in microseconds, of opening the report and, with
// `expand`, then opening each card in a frame of its own.
double longestFrame(platform::TestEventLoop& loop, bool expand) {
    platform::ProviderContainer container;
    std::set<std::string> openKeys;
    Gtk::Window window;
    window.set_default_size(1440, 900);
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    window.add(*scroller);
    window.show_all();
    for (int i = 0; i < 5; ++i) pump(loop);
    auto start = Clock::now();
    auto* view = Gtk::make_managed<CalibrationReportView>(container, "round-1", bigReport(), nullptr, openKeys, window,
                                                          platform::WidgetLifetime::Token());
    scroller->add(*view);
    view->show();
    pump(loop);
    double longest = elapsedUs(start);
    if (view->itemCards().size() != static_cast<std::size_t>(kItems)) {
        std::fprintf(stderr, "calibration_report_frames_bench: the report was not built whole\n");
        std::exit(2);
    }
    if (expand)
        for (CalibrationItemCard* card : view->itemCards()) {
            start = Clock::now();
            card->expander().set_expanded(true);
            pump(loop);
            longest = std::max(longest, elapsedUs(start));
        }
    if (expand && openKeys.size() != static_cast<std::size_t>(kItems)) {
        std::fprintf(stderr, "calibration_report_frames_bench: not every card opened\n");
        std::exit(2);
    }
    return longest;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 5;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
    if (!gtk_init_check(nullptr, nullptr)) {
        std::fprintf(stderr, "calibration_report_frames_bench: no display\n");
        return 2;
    }
    Gtk::Main::init_gtkmm_internals();
    platform::TestEventLoop loop;
    longestFrame(loop, false);  // warm up
    longestFrame(loop, true);
    std::vector<double> open, closed;
    for (int r = 0; r < runs; ++r) {
        if (r % 2) {
            open.push_back(longestFrame(loop, true));
            closed.push_back(longestFrame(loop, false));
        } else {
            closed.push_back(longestFrame(loop, false));
            open.push_back(longestFrame(loop, true));
        }
    }
    const double o = median(open), c = median(closed);
    const double ratio = c > 0 ? o / c : 0;
    std::printf("longest frame, %d items x %d cases x %d values: every card opened %.0f us, every card closed %.0f us\n",
                kItems, kCases, kValues, o, c);
    std::printf("ratio %.2f (target <= 2.00): %s\n", ratio, ratio <= 2.0 ? "PASS" : "FAIL");
    loop.runUntilIdle();
    return ratio <= 2.0 ? 0 : 1;
}
