// The rubric form's draft saves against the same form without a draft, in
// one run: a 40-field form takes 200 changes, each followed by the second
// after which its draft is written (on the database's thread). A sample is
// the longest stall of the UI loop over those 200 changes: the time one
// change, its timer and the loop's pass take on the UI thread. The two
// forms alternate, medians of --runs (default 7). The target: within 1.5x.
// Prints the medians, the ratio and a PASS/FAIL line; exits 1 on a FAIL.
//   bin/assessment_draft_bench [--runs N]
#include <gtk/gtk.h>
#include <gtkmm/entry.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/db/db_helper.h"
#include "app/views/cbde/utils/cbde_draft_store.h"
#include "app/widgets/cbde/dynamic_assessment_form.h"
#include "platform/async/test_event_loop.h"

namespace {

using namespace quorvane;
using Clock = std::chrono::steady_clock;
using Json = nlohmann::ordered_json;

constexpr int kFields = 40;
constexpr int kChanges = 200;

// One pass of the UI loop: what is due now and the database's answers that
// have arrived; it never waits for the database (the test loop's idle run
// would, which no real loop does).
void pump(platform::TestEventLoop& loop) {
    for (int i = 0; i < 3; ++i) {
        loop.runUntil([] { return true; }, std::chrono::milliseconds(0));
        while (gtk_events_pending()) gtk_main_iteration_do(false);
    }
}

Json fortyFields() {
    Json fields = Json::array();
    for (int i = 0; i < kFields; ++i)
        fields.push_back({{"key", "f" + std::to_string(i)}, {"type", "text"}, {"label", "Question " + std::to_string(i)}});
    return Json{{"version", 1}, {"fields", fields}};
}

// The longest UI-loop stall, in microseconds, over the 200 changes.
double longestStall(platform::TestEventLoop& loop, std::shared_ptr<CbdeDraftStore> store, bool withDraft, int round) {
    DynamicAssessmentForm::Params p;
    p.schema = fortyFields();
    p.drafts = store;
    if (withDraft) p.draftKey = "self_bench_" + std::to_string(round);
    Gtk::Window window;
    window.set_default_size(800, 900);
    auto* form = Gtk::make_managed<DynamicAssessmentForm>(p);
    window.add(*form);
    window.show_all();
    // The draft (none) is read before the member types.
    for (int i = 0; i < 200 && form->restoring(); ++i) {
        pump(loop);
        if (form->restoring()) g_usleep(1000);
    }
    double longest = 0;
    for (int i = 0; i < kChanges; ++i) {
        auto* entry = dynamic_cast<Gtk::Entry*>(form->inputOf("f" + std::to_string(i % kFields)));
        const auto start = Clock::now();
        entry->set_text("answer " + std::to_string(i));
        loop.advanceOpen(DynamicAssessmentForm::kSaveDelay + std::chrono::milliseconds(1));
        pump(loop);
        longest = std::max(longest, std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    // Let the last writes land before the next sample.
    for (int i = 0; i < 20; ++i) {
        pump(loop);
        g_usleep(500);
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
        std::fprintf(stderr, "assessment_draft_bench: no display\n");
        return 2;
    }
    Gtk::Main::init_gtkmm_internals();
    platform::TestEventLoop loop;
    char pattern[] = "/tmp/qv-draft-bench-XXXXXX";
    if (mkdtemp(pattern) == nullptr) return 2;
    const std::string dir = pattern;
    int status = 0;
    {
        LocalDatabaseSettings settings;
        settings.directory = dir;
        auto database = std::make_shared<LocalDatabase>(settings);
        auto store = std::make_shared<CbdeDraftStore>(DBHelper(database));
        longestStall(loop, store, true, -1);  // open the file, make the table, warm up
        longestStall(loop, store, false, -1);
        std::vector<double> drafted, bare;
        for (int r = 0; r < runs; ++r) {
            if (r % 2) {
                drafted.push_back(longestStall(loop, store, true, r));
                bare.push_back(longestStall(loop, store, false, r));
            } else {
                bare.push_back(longestStall(loop, store, false, r));
                drafted.push_back(longestStall(loop, store, true, r));
            }
        }
        const double d = median(drafted), b = median(bare);
        const double ratio = b > 0 ? d / b : 0;
        std::printf("longest UI stall over %d changes of a %d-field form: with drafts %.0f us, without %.0f us\n", kChanges,
                    kFields, d, b);
        std::printf("ratio %.2f (target <= 1.50): %s\n", ratio, ratio <= 1.5 ? "PASS" : "FAIL");
        status = ratio <= 1.5 ? 0 : 1;
        loop.runUntilIdle();
    }
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
    return status;
}
