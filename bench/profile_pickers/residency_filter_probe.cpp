// The residency selector's cost of one keystroke: the searchable selector
// over all 587 programmes filters its rows in place (the filter runs, the
// list box refilters, the window lays out and draws), next to a bare
// GtkListBox holding the same 587 labels with a filter function over
// labels lower-cased in advance, in the same run and window. Target: within
// 2x (medians of runs). Prints the figures and a PASS/FAIL line; exits 1 on
// a FAIL.
#include <gtkmm/label.h>
#include <gtkmm/listbox.h>
#include <gtkmm/main.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/models/enums/residency_program.h"
#include "app/widgets/residency/residency_program_selectors.h"
#include "platform/async/glib_event_loop.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace quorvane;

constexpr int kRuns = 9;
constexpr double kMaxRatio = 2.0;
// What a member types, one key at a time, then erases.
const char* const kTyped[] = {"o", "or", "ort", "orth", "ortho", "orth", "ort", "or", "o", "",
                              "u", "uc", "ucl", "ucla", "ucl", "uc", "u", "",
                              "p", "pe", "ped", "pedi", "ped", "pe", "p", ""};

double ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

void pump() {
    while (gtk_events_pending()) gtk_main_iteration_do(FALSE);
}

template <class Type>
double typeAll(Gtk::Window& window, Type type) {
    const auto start = Clock::now();
    for (const char* text : kTyped) {
        type(std::string(text));
        pump();
    }
    (void)window;
    return ms(Clock::now() - start);
}

}  // namespace

int main(int argc, char** argv) {
    setvbuf(stdout, nullptr, _IOLBF, 0);
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "residency_filter_bench needs a display\n");
        return 2;
    }
    Gtk::Main::init_gtkmm_internals();
    platform::GLibEventLoop loop;

    Gtk::Window window;
    window.set_default_size(600, 700);
    Gtk::Box column(Gtk::ORIENTATION_HORIZONTAL, 8);
    window.add(column);

    SearchableResidencyProgramSelector::Params params;
    params.compact = true;
    auto* selector = Gtk::make_managed<SearchableResidencyProgramSelector>(params);
    column.pack_start(*selector, Gtk::PACK_EXPAND_WIDGET);

    // The baseline: the same labels in a bare list box, filtered by a function.
    std::vector<std::string> lower;
    std::vector<bool> visible(ResidencyProgram::count, true);
    auto* scrolled = Gtk::make_managed<Gtk::ScrolledWindow>();
    scrolled->set_max_content_height(200);
    scrolled->set_propagate_natural_height(true);
    auto* bare = Gtk::make_managed<Gtk::ListBox>();
    for (ResidencyProgram p : ResidencyProgram::values()) {
        bare->append(*Gtk::make_managed<Gtk::Label>(std::string(p.label())));
        lower.push_back(Glib::ustring(std::string(p.label())).lowercase().raw());
    }
    bare->set_filter_func([&visible](Gtk::ListBoxRow* row) { return visible[static_cast<std::size_t>(row->get_index())]; });
    scrolled->add(*bare);
    column.pack_start(*scrolled, Gtk::PACK_EXPAND_WIDGET);
    window.show_all();
    selector->toggleExpanded();
    pump();

    std::vector<double> ours, baseline;
    for (int run = 0; run < kRuns; ++run) {
        ours.push_back(typeAll(window, [&](const std::string& text) { selector->setSearchText(text); }));
        baseline.push_back(typeAll(window, [&](const std::string& text) {
            const std::string needle = Glib::ustring(text).lowercase().raw();
            for (std::size_t i = 0; i < lower.size(); ++i) visible[i] = lower[i].find(needle) != std::string::npos;
            bare->invalidate_filter();
        }));
    }
    const double a = median(ours), b = median(baseline);
    const double ratio = b > 0 ? a / b : 0;
    std::printf("residency_filter_bench: %zu keystrokes over %zu programmes, median of %d runs\n",
                sizeof kTyped / sizeof kTyped[0], static_cast<std::size_t>(ResidencyProgram::count), kRuns);
    std::printf("  selector %.2f ms, bare list box %.2f ms, ratio %.2f (target <= %.1f)\n", a, b, ratio, kMaxRatio);
    const bool pass = ratio <= kMaxRatio;
    std::printf("%s\n", pass ? "PASS" : "FAIL");
    return pass ? 0 : 1;
}
