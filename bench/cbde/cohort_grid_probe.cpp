// The cohort dashboard's grid of 1,000 students by 50 targets against a
// plain Gtk::TreeView of the same matrix, in this run: from the answer to
// the first drawn frame, the frames of a vertical and of a horizontal
// scroll, and the frame after a search keystroke. The two alternate,
// medians of --runs (default 3). Prints the figures and their ratios and a
// PASS or FAIL line (first frame at most 1.5 times the tree view's, scroll
// frames at most its own); exits 1 on FAIL.
//   bin/cohort_grid_bench [--runs N]
#include <gtk/gtk.h>
#include <gtkmm/liststore.h>
#include <gtkmm/main.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/treemodelfilter.h>
#include <gtkmm/treeview.h>
#include <gtkmm/window.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/config/theme/theme_style.h"
#include "app/views/cbde/dean/cohort_dashboard_page.h"
#include "app/views/cbde/dean/dean_providers.h"
#include "bench/cbde/cbde_bench_support.h"
#include "platform/async/glib_event_loop.h"
#include "platform/state/providers.h"
#include "platform/ui/provider_binding.h"

namespace {

using Json = nlohmann::ordered_json;
using cbde_bench::Clock;
using cbde_bench::median;
using cbde_bench::ms;
using namespace quorvane;

constexpr int kStudents = 1000;
constexpr int kTargets = 50;
constexpr int kScrollSteps = 20;

CohortProgress answerOf() {
    static const char* const kStatuses[] = {"met", "on_track", "behind", "in_progress", "none"};
    Json targets = Json::array();
    for (int t = 0; t < kTargets; ++t)
        targets.push_back({{"id", "cat-" + std::to_string(t)},
                           {"name", "Procedure category " + std::to_string(t)},
                           {"code", "CODA 2-" + std::to_string(t)}});
    Json students = Json::array();
    for (int s = 0; s < kStudents; ++s) {
        Json cells = Json::array();
        for (int t = 0; t < kTargets; ++t)
            cells.push_back({{"target_id", "cat-" + std::to_string(t)},
                             {"signed_off_count", (s + t) % 13},
                             {"minimum_required", 12},
                             {"expected_now", 6},
                             {"status", kStatuses[(s + t) % 5]}});
        students.push_back({{"student_id", "student-" + std::to_string(s)},
                            {"display_name", "Student " + std::to_string(s)},
                            {"graduation_year", 2026 + s % 4},
                            {"last_activity_at", "2026-03-0" + std::to_string(1 + s % 9) + "T10:00:00Z"},
                            {"at_risk_reasons", s % 7 == 0 ? Json::array({"behind_pace"}) : Json::array()},
                            {"cells", std::move(cells)}});
    }
    Json data{{"school", {{"id", "bench"}, {"name", "Bench School"}}},
              {"features", {{"competency_framework", true}}},
              {"pivot", "category"},
              {"targets", targets},
              {"scope", Json::object()},
              {"inactive_days", 14},
              {"summary", {{"students", kStudents}, {"at_risk", 143}}},
              {"students", std::move(students)}};
    return CohortProgress::fromJson(data);
}

// Counts the window's painted frames.
struct Frames {
    explicit Frames(Gtk::Window& w) : window(w) {}
    void attach() {
        if (clock) return;
        clock = gdk_window_get_frame_clock(window.get_window()->gobj());
        g_signal_connect(clock, "after-paint", G_CALLBACK(+[](GdkFrameClock*, gpointer self) {
                             ++static_cast<Frames*>(self)->painted;
                         }),
                         this);
    }
    // Runs the loop until one more frame is painted; its time since `t0`.
    double next(platform::GLibEventLoop&, Clock::time_point t0) {
        attach();
        const long before = painted;
        while (painted == before) gtk_main_iteration_do(TRUE);
        return ms(Clock::now() - t0);
    }
    Gtk::Window& window;
    GdkFrameClock* clock = nullptr;
    long painted = 0;
};

struct Figures {
    double first = 0;
    double vertical = 0;
    double horizontal = 0;
    double search = 0;
};

void settle() {
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

double scrollFrames(Frames& frames, platform::GLibEventLoop& loop, Glib::RefPtr<Gtk::Adjustment> adj, double step) {
    std::vector<double> each;
    for (int i = 0; i < kScrollSteps; ++i) {
        const auto t0 = Clock::now();
        adj->set_value(std::min(adj->get_upper() - adj->get_page_size(), adj->get_value() + step));
        each.push_back(frames.next(loop, t0));
    }
    return median(each);
}

Gtk::ScrolledWindow* scrolledAround(Gtk::Widget& w) {
    for (Gtk::Widget* p = w.get_parent(); p; p = p->get_parent())
        if (auto* s = dynamic_cast<Gtk::ScrolledWindow*>(p)) return s;
    return nullptr;
}

Gtk::ScrolledWindow* namedScroller(Gtk::Widget& root, const std::string& name) {
    if (root.get_name() == name)
        if (auto* s = dynamic_cast<Gtk::ScrolledWindow*>(&root)) return s;
    if (auto* c = dynamic_cast<Gtk::Container*>(&root))
        for (Gtk::Widget* child : c->get_children())
            if (auto* s = namedScroller(*child, name)) return s;
    return nullptr;
}

Gtk::Widget* firstNamed(Gtk::Widget& root, const std::string& name) {
    if (root.get_name() == name) return &root;
    if (auto* c = dynamic_cast<Gtk::Container*>(&root))
        for (Gtk::Widget* child : c->get_children())
            if (auto* w = firstNamed(*child, name)) return w;
    return nullptr;
}

Figures treeView(platform::GLibEventLoop& loop, const CohortProgress& answer) {
    Figures f;
    Gtk::Window window;
    window.set_default_size(1440, 900);
    Frames frames(window);
    Gtk::TreeModelColumnRecord columns;
    std::vector<Gtk::TreeModelColumn<Glib::ustring>> cols(kTargets + 1);
    for (auto& c : cols) columns.add(c);
    window.show();
    settle();
    const auto t0 = Clock::now();
    auto store = Gtk::ListStore::create(columns);
    for (const DeanStudentRow& row : answer.students) {
        auto it = store->append();
        it->set_value(cols[0], Glib::ustring(row.displayName));
        for (int t = 0; t < kTargets; ++t) {
            auto cell = row.cells.find(answer.targets[static_cast<std::size_t>(t)].id);
            it->set_value(cols[static_cast<std::size_t>(t) + 1],
                          Glib::ustring(cell == row.cells.end() ? "0" : cell->second.label()));
        }
    }
    std::string query;
    auto filter = Gtk::TreeModelFilter::create(store);
    filter->set_visible_func([&](const Gtk::TreeModel::const_iterator& it) {
        Glib::ustring name;
        it->get_value(0, name);
        return query.empty() || name.lowercase().find(query) != Glib::ustring::npos;
    });
    auto* view = Gtk::make_managed<Gtk::TreeView>(filter);
    view->set_fixed_height_mode(true);
    for (int i = 0; i <= kTargets; ++i) {
        auto* r = Gtk::make_managed<Gtk::CellRendererText>();
        auto* col = Gtk::make_managed<Gtk::TreeViewColumn>(i == 0 ? "Student" : answer.targets[static_cast<std::size_t>(i) - 1].name, *r);
        col->add_attribute(r->property_text(), cols[static_cast<std::size_t>(i)]);
        col->set_sizing(Gtk::TREE_VIEW_COLUMN_FIXED);
        col->set_fixed_width(i == 0 ? 220 : 96);
        view->append_column(*col);
    }
    auto* scroll = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroll->add(*view);
    window.add(*scroll);
    scroll->show_all();
    f.first = frames.next(loop, t0);
    settle();
    f.vertical = scrollFrames(frames, loop, scroll->get_vadjustment(), 48);
    f.horizontal = scrollFrames(frames, loop, scroll->get_hadjustment(), 96);
    const auto s0 = Clock::now();
    query = "1";
    filter->refilter();
    f.search = frames.next(loop, s0);
    return f;
}

Figures page(platform::GLibEventLoop& loop, const CohortProgress& answer) {
    Figures f;
    const CohortProgressKey key{"bench", std::nullopt, std::nullopt, DeanPivot::category};
    platform::ProviderContainer::Options o;
    o.overrides.push_back(cohortProgressProvider(key).overrideWithValue(answer));
    platform::ProviderContainer container(std::move(o));
    Gtk::Window window;
    window.set_default_size(1440, 900);
    platform::ProviderScope::attach(window, container);
    Frames frames(window);
    window.show();
    settle();
    const auto t0 = Clock::now();
    auto* dashboard = Gtk::make_managed<CohortDashboardPage>(container, "bench", "Bench School");
    window.add(*dashboard);
    dashboard->show();
    // The rows come once the page knows its width: wait for the grid.
    while (!dashboard->showsGrid() && ms(Clock::now() - t0) < 60000) gtk_main_iteration_do(TRUE);
    f.first = frames.next(loop, t0);
    settle();
    Gtk::ScrolledWindow* outer = scrolledAround(*dashboard->body());
    Gtk::ScrolledWindow* columns = namedScroller(*dashboard, "cohort-grid-columns");
    if (!outer || !columns || !firstNamed(*dashboard, "cohort-data-row")) {
        f.first = -1;
        return f;
    }
    f.vertical = scrollFrames(frames, loop, outer->get_vadjustment(), 48);
    f.horizontal = scrollFrames(frames, loop, columns->get_hadjustment(), 96);
    const auto s0 = Clock::now();
    dashboard->search().set_text("1");
    f.search = frames.next(loop, s0);
    window.remove();
    settle();
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 3;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--runs") runs = std::max(1, std::atoi(argv[i + 1]));
    if (!gtk_init_check(nullptr, nullptr)) {
        std::fprintf(stderr, "no display\n");
        return 2;
    }
    Gtk::Main::init_gtkmm_internals();
    platform::GLibEventLoop loop;
    ThemeStyle::instance().apply(Brightness::light, false);
    const CohortProgress answer = answerOf();
    std::vector<Figures> grid, tree;
    for (int r = 0; r < runs; ++r) {
        tree.push_back(treeView(loop, answer));
        grid.push_back(page(loop, answer));
        if (grid.back().first < 0) {
            std::printf("FAIL: the grid never showed its rows\n");
            return 1;
        }
    }
    auto med = [](const std::vector<Figures>& v, double Figures::*m) {
        std::vector<double> x;
        for (const Figures& f : v) x.push_back(f.*m);
        return median(x);
    };
    struct Line {
        const char* what;
        double Figures::*m;
        double limit;
    };
    const Line lines[] = {{"answer to first frame", &Figures::first, 1.5},
                          {"vertical scroll frame", &Figures::vertical, 1.0},
                          {"horizontal scroll frame", &Figures::horizontal, 1.0},
                          {"search keystroke frame", &Figures::search, 0}};
    bool pass = true;
    for (const Line& l : lines) {
        const double g = med(grid, l.m), t = med(tree, l.m);
        const double ratio = t > 0 ? g / t : 0;
        std::printf("%-24s grid %9.2f ms  tree view %9.2f ms  ratio %6.2f%s\n", l.what, g, t, ratio,
                    l.limit > 0 ? (ratio <= l.limit ? "  (within)" : "  (over)") : "");
        if (l.limit > 0 && ratio > l.limit) pass = false;
    }
    std::printf("%s\n", pass ? "PASS" : "FAIL");
    return pass ? 0 : 1;
}
