// The rubric editor's keystrokes in a 100-question rubric (every tenth
// question with 100 options) against the same keystrokes in a 10-question
// one, in one run: 50 characters typed one by one into the open question's
// text, each keystroke's draft update, checks, card updates and layout on
// the UI loop. The preview follows only once typing pauses, so it is not
// part of a keystroke. A sample is the longest stall of one keystroke. The
// two rubrics alternate, medians of --runs (default 7). The target: within
// 2x, so the editor's work per keystroke does not grow with the rubric.
// Prints the medians, the ratio and a PASS/FAIL line; exits 1 on a FAIL.
//   bin/rubric_editor_typing_bench [--runs N]
#include <gtk/gtk.h>
#include <gtkmm/entry.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/views/cbde/providers/cbde_providers.h"
#include "app/views/cbde/rubrics/rubric_editor_page.h"
#include "platform/async/test_event_loop.h"
#include "platform/state/provider_container.h"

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

// A faculty rubric of `count` questions of every kind with the sign-off
// first; the typed question is the second.
CaseReviewTemplate rubric(int count) {
    Json fields = Json::array();
    fields.push_back({{"key", "competency_signoff"}, {"type", "select"}, {"label", "Sign-off"}, {"required", true},
                      {"options", {"signed_off", "needs_work", "honors"}}});
    fields.push_back({{"key", "typed"}, {"type", "text"}, {"label", "Notes"}, {"required", true}});
    const char* kinds[] = {"text", "longtext", "select", "multiselect", "likert5", "boolean", "number", "date"};
    for (int i = static_cast<int>(fields.size()); i < count; ++i) {
        const std::string kind = kinds[i % 8];
        Json f{{"key", "q" + std::to_string(i)}, {"type", kind}, {"label", "Question " + std::to_string(i)},
               {"required", i % 3 == 0}};
        if (kind == "select" || kind == "multiselect") {
            Json options = Json::array();
            const int n = i % 10 == 2 ? 100 : 4;
            for (int o = 0; o < n; ++o) options.push_back("Answer " + std::to_string(o));
            f["options"] = options;
        }
        if (kind == "longtext") f["max_chars"] = 500;
        if (kind == "likert5") f["scale_labels"] = {"a", "b", "c", "d", "e"};
        fields.push_back(std::move(f));
    }
    CaseReviewTemplate t;
    t.id = "rubric-" + std::to_string(count);
    t.kind = CbdeTemplateKind::faculty;
    t.name = "Crown grading";
    t.procedureCategoryId = "crown_prep";
    t.organizationId = "school";
    t.schemaJson = CbdeFormSchema::fromJson(Json{{"version", 1}, {"fields", fields}});
    return t;
}

// The longest stall, in microseconds, of one of the 50 keystrokes.
double longestStall(platform::TestEventLoop& loop, platform::ProviderContainer& container, int questions) {
    Gtk::Window window;
    window.set_default_size(1440, 900);
    auto* page = Gtk::make_managed<RubricEditorPage>(container, rubric(questions));
    window.add(*page);
    window.show_all();
    const int typed = page->draft().fields[1].localId;
    page->toggle(typed);
    // The window drawn and laid out in full before the first keystroke.
    const auto settled = Clock::now() + std::chrono::milliseconds(300);
    while (Clock::now() < settled) {
        pump(loop);
        g_usleep(2000);
    }
    Gtk::Entry* entry = nullptr;
    std::vector<Gtk::Widget*> stack{page};
    while (!stack.empty() && !entry) {
        Gtk::Widget* w = stack.back();
        stack.pop_back();
        if (w->get_name() == "rubric_" + std::to_string(typed) + "_label") entry = dynamic_cast<Gtk::Entry*>(w);
        if (auto* c = dynamic_cast<Gtk::Container*>(w))
            for (Gtk::Widget* child : c->get_children()) stack.push_back(child);
    }
    if (!entry) {
        std::fprintf(stderr, "rubric_editor_typing_bench: the question's text field is missing\n");
        std::exit(2);
    }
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
        std::fprintf(stderr, "rubric_editor_typing_bench: no display\n");
        return 2;
    }
    Gtk::Main::init_gtkmm_internals();
    platform::TestEventLoop loop;
    platform::ProviderContainer::Options options;
    options.overrides.push_back(procedureCategoriesProvider.overrideWithValue(std::vector<ProcedureCategoryModel>{}));
    options.overrides.push_back(epaFrameworkProvider("school").overrideWithValue(EpaFramework::defaults()));
    platform::ProviderContainer container(std::move(options));
    longestStall(loop, container, 10);  // warm up
    longestStall(loop, container, 100);
    std::vector<double> large, small;
    for (int r = 0; r < runs; ++r) {
        if (r % 2) {
            large.push_back(longestStall(loop, container, 100));
            small.push_back(longestStall(loop, container, 10));
        } else {
            small.push_back(longestStall(loop, container, 10));
            large.push_back(longestStall(loop, container, 100));
        }
    }
    const double l = median(large), s = median(small);
    const double ratio = s > 0 ? l / s : 0;
    std::printf("longest stall of one of %d keystrokes: 100 questions %.0f us, 10 questions %.0f us\n", kKeystrokes, l, s);
    std::printf("ratio %.2f (target <= 2.00): %s\n", ratio, ratio <= 2.0 ? "PASS" : "FAIL");
    loop.runUntilIdle();
    return ratio <= 2.0 ? 0 : 1;
}
