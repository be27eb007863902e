// Building a case picker card of 1,000 cases against one of 50, each shown
// in a window and laid out, in one Xvfb: the median of 15 builds within
// 1.5x. Prints the figures and a PASS or FAIL line; exits non-zero on a FAIL.
#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "app/views/veska_chat/genui/components/case_picker.h"

namespace {

using Json = nlohmann::ordered_json;

Json cases(int n) {
    Json rows = Json::array();
    for (int i = 0; i < n; ++i)
        rows.push_back(Json{{"caseId", "case-" + std::to_string(i)},
                            {"title", "Ceramic crown #" + std::to_string(i % 32 + 1)},
                            {"subtitle", "D2740"},
                            {"updatedAt", "2025-05-01T10:00:00Z"}});
    return Json{{"cases", rows}};
}

void settle() {
    while (Gtk::Main::events_pending()) Gtk::Main::iteration(false);
}

double buildMs(Gtk::Window& window, const Json& props) {
    const auto start = std::chrono::steady_clock::now();
    quorvane::VeskaPickerSetup setup;
    setup.prompt = "Which case?";
    setup.icon = "folder_open";
    setup.options = quorvane::veskaCasePickerOptions(props, false, 0);
    setup.emptyText = "No cases to choose from. Create a case first, then ask again.";
    setup.searchHint = "Search cases";
    setup.cardKey = "veska-case-picker";
    auto* card = new quorvane::VeskaPickerShell(std::move(setup));
    window.add(*card);
    window.show_all();
    gtk_container_check_resize(GTK_CONTAINER(window.gobj()));
    settle();
    const auto end = std::chrono::steady_clock::now();
    window.remove();
    delete card;
    settle();
    return std::chrono::duration<double, std::milli>(end - start).count();
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    Gtk::Main kit(argc, argv);
    Gtk::Window window;
    window.set_default_size(900, 800);
    const Json small = cases(50), large = cases(1000);
    buildMs(window, small);
    buildMs(window, large);
    std::vector<double> a, b;
    for (int i = 0; i < 15; ++i) {
        a.push_back(buildMs(window, small));
        b.push_back(buildMs(window, large));
    }
    const double ms50 = median(a), ms1000 = median(b), ratio = ms1000 / ms50;
    std::printf("case picker build: 50 cases %.2f ms, 1000 cases %.2f ms, ratio %.2f (limit 1.50)\n", ms50, ms1000, ratio);
    std::printf("%s\n", ratio <= 1.5 ? "PASS" : "FAIL");
    return ratio <= 1.5 ? 0 : 1;
}
