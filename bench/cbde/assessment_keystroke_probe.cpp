// The rubric form's keystrokes in a 100-question rubric against the same
// keystrokes in a 10-question one, in one run: 50 characters typed one by
// one into a text question, each keystroke's handlers, validation, banner
// and layout on the UI loop. A sample is the longest stall of one
// keystroke. The two forms alternate, medians of --runs (default 7). The
// target: within 2x, so the form's work per keystroke does not grow with
// the rubric.
// Prints the medians, the ratio and a PASS/FAIL line; exits 1 on a FAIL.
//   bin/assessment_keystroke_bench [--runs N]
#include <gtk/gtk.h>
#include <gtkmm/entry.h>
#include <gtkmm/main.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/widgets/cbde/dynamic_assessment_form.h"
#include "platform/async/test_event_loop.h"

namespace {

using namespace quorvane;
using Clock = std::chrono::steady_clock;
using Json = nlohmann::ordered_json;

constexpr int kKeystrokes = 50;

void pump(platform::TestEventLoop& loop) {
    for (int i = 0; i < 3; ++i) {
        loop.runUntil([] { return true; }, std::chrono::milliseconds(0));
        while (gtk_events_pending()) gtk_main_iteration_do(false);
    }
}

// A rubric of `count` questions of every kind, a critical item and the
// sign-off among them; the typed question is the first.
Json rubric(int count) {
    Json fields = Json::array();
    fields.push_back({{"key", "typed"}, {"type", "text"}, {"label", "Notes"}, {"required", true}});
    fields.push_back({{"key", "competency_signoff"}, {"type", "select"}, {"label", "Sign-off"},
                      {"options", {"signed_off", "needs_work", "honors"}}});
    fields.push_back({{"key", "asepsis"}, {"type", "select"}, {"label", "Asepsis"}, {"options", {"ok", "breach"}},
                      {"critical", true}, {"critical_fail_values", {"breach"}}});
    const char* kinds[] = {"text", "longtext", "select", "multiselect", "likert5", "boolean", "number", "date"};
    for (int i = static_cast<int>(fields.size()); i < count; ++i) {
        const std::string kind = kinds[i % 8];
        Json f{{"key", "q" + std::to_string(i)}, {"type", kind}, {"label", "Question " + std::to_string(i)},
               {"required", i % 3 == 0}};
        if (kind == "select" || kind == "multiselect") f["options"] = {"one", "two", "three", "four"};
        if (kind == "longtext") f["max_chars"] = 500;
        if (kind == "likert5") f["scale_labels"] = {"a", "b", "c", "d", "e"};
        fields.push_back(std::move(f));
    }
    return Json{{"version", 1}, {"fields", fields}};
}

// The longest stall, in microseconds, of one of the 50 keystrokes.
double longestStall(platform::TestEventLoop& loop, int questions) {
    DynamicAssessmentForm::Params p;
    p.schema = rubric(questions);
    p.initialResponse = Json{{"asepsis", "breach"}, {"competency_signoff", "needs_work"}};
    Gtk::Window window;
    window.set_default_size(900, 900);
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    auto* form = Gtk::make_managed<DynamicAssessmentForm>(p);
    scroller->add(*form);
    window.add(*scroller);
    window.show_all();
    for (int i = 0; i < 10; ++i) pump(loop);
    auto* entry = dynamic_cast<Gtk::Entry*>(form->inputOf("typed"));
    entry->grab_focus();
    double longest = 0;
    for (int i = 0; i < kKeystrokes; ++i) {
        const auto start = Clock::now();
        int at = entry->get_position();
        entry->insert_text(std::string(1, static_cast<char>('a' + i % 26)), 1, at);
        entry->set_position(at);
        pump(loop);
        longest = std::max(longest, std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    return longest;
}

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    int runs = 7;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
    if (!gtk_init_check(nullptr, nullptr)) {
        std::fprintf(stderr, "assessment_keystroke_bench: no display\n");
        return 2;
    }
    Gtk::Main::init_gtkmm_internals();
    platform::TestEventLoop loop;
    longestStall(loop, 10);  // warm up
    longestStall(loop, 100);
    std::vector<double> large, small;
    for (int r = 0; r < runs; ++r) {
        if (r % 2) {
            large.push_back(longestStall(loop, 100));
            small.push_back(longestStall(loop, 10));
        } else {
            small.push_back(longestStall(loop, 10));
            large.push_back(longestStall(loop, 100));
        }
    }
    const double l = median(large), s = median(small);
    const double ratio = s > 0 ? l / s : 0;
    std::printf("longest stall of one of %d keystrokes: 100 questions %.0f us, 10 questions %.0f us\n", kKeystrokes, l, s);
    std::printf("ratio %.2f (target <= 2.00): %s\n", ratio, ratio <= 2.0 ? "PASS" : "FAIL");
    loop.runUntilIdle();
    return ratio <= 2.0 ? 0 : 1;
}
