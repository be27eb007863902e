// First paint of the code picker's "All" list against a plain GtkTreeView
// of the same rows, in the same window and run: 600 codes, rounds
// interleaved (the sheet itself is opened untimed). Also checks that the list built no more rows than fill its
// viewport and the margin it builds ahead. Prints the medians, the ratio
// and PASS or FAIL lines; exits non-zero on FAIL.
#include <gtk/gtk.h>
#include <gtkmm/liststore.h>
#include <gtkmm/main.h>
#include <gtkmm/scrolledwindow.h>
#include <gtkmm/treeview.h>
#include <gtkmm/window.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/config/root/root_providers.h"
#include "app/providers/user/current_uid_provider.h"
#include "app/repositories/cdt/cdt_providers.h"
#include "app/views/cases/procedure/cdt_code_picker.h"
#include "bench/cases/bench_timing.h"
#include "bench/ui/scroll_bench.h"
#include "platform/async/glib_event_loop.h"
#include "platform/state/providers.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/virtual_list.h"

namespace {

using namespace quorvane;

constexpr int kCodes = 600;
constexpr int kRounds = 9;
constexpr double kLimit = 1.5;

std::vector<CdtCode> codes() {
    static const char* categories[] = {"diagnostic", "preventive", "restorative", "endodontics", "periodontics",
                                       "prosth_removable", "prosth_implant", "oral_surgery", "orthodontics", "adjunctive"};
    std::vector<CdtCode> out;
    for (int i = 0; i < kCodes; ++i) {
        CdtCode c;
        char text[8];
        std::snprintf(text, sizeof text, "D%04d", (i * 16) % 10000);
        c.code = text;
        c.category = categories[i % 10];
        c.shortLabel = "Procedure number " + std::to_string(i) + " with a label of a few words";
        c.displayOrder = i;
        out.push_back(std::move(c));
    }
    return out;
}

struct Codes : CdtRepository {
    CdtCodeList list = std::make_shared<const std::vector<CdtCode>>(codes());
    platform::Future<CdtCodeList> listCodes(std::optional<std::string>) override {
        return platform::Future<CdtCodeList>::ready(list);
    }
    platform::Future<CdtStageList> stagesForCode(std::string) override {
        return platform::Future<CdtStageList>::ready(std::make_shared<const std::vector<CdtProcedureStage>>());
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "cdt_picker_bench needs a display\n");
        return 2;
    }
    Gtk::Main::init_gtkmm_internals();
    platform::GLibEventLoop loop;
    auto repository = std::make_shared<Codes>();
    platform::ProviderContainer::Options options;
    options.overrides.push_back(cdtRepositoryProvider.overrideWithValue(repository));
    options.overrides.push_back(sharedPreferencesProvider.overrideWithValue(nullptr));
    options.overrides.push_back(currentUIDProvider.overrideWithValue(std::string("bench")));
    platform::ProviderContainer container(std::move(options));

    Gtk::Window window;
    window.set_default_size(600, 680);
    platform::ProviderScope::attach(window, container);
    window.show();
    quorvane::bench::FrameRecorder frames(GTK_WIDGET(window.gobj()));
    for (int i = 0; i < 3; ++i) frames.waitForPaint(GTK_WIDGET(window.gobj()));

    std::size_t built = 0;
    double viewport = 0;
    // The sheet opens on "For you" untimed; what is timed is its "All" list
    // from the chip tap to the painted screen.
    CdtPickerSheet* sheet = nullptr;
    auto prepare = [&] {
        sheet = Gtk::manage(new CdtPickerSheet(std::nullopt, {}, [](std::optional<CdtCode>) {}));
        window.add(*sheet);
        sheet->show();
        while (sheet->rows().empty()) g_main_context_iteration(nullptr, TRUE);
        frames.waitForPaint(GTK_WIDGET(window.gobj()));
    };
    auto candidate = [&] {
        sheet->setActiveChip(kCdtChipAll);
        frames.waitForPaint(GTK_WIDGET(window.gobj()));
        built = sheet->list()->builtCount();
        viewport = sheet->list()->widget().get_parent()->get_allocated_height();
    };
    const auto list = repository->list;
    auto baseline = [&] {
        Gtk::TreeModelColumnRecord columns;
        Gtk::TreeModelColumn<Glib::ustring> code, label;
        columns.add(code);
        columns.add(label);
        auto store = Gtk::ListStore::create(columns);
        for (const auto& c : *list) {
            auto row = *store->append();
            row[code] = c.code;
            row[label] = c.shortLabel;
        }
        auto* scroll = Gtk::manage(new Gtk::ScrolledWindow());
        auto* view = Gtk::manage(new Gtk::TreeView(store));
        view->append_column("Code", code);
        view->append_column("Label", label);
        scroll->add(*view);
        window.add(*scroll);
        scroll->show_all();
        frames.waitForPaint(GTK_WIDGET(window.gobj()));
        window.remove();
    };
    std::vector<double> c, b;
    for (int i = 0; i <= kRounds; ++i) {
        prepare();
        const double cu = quorvane::bench::timedUs(candidate);
        window.remove();
        const double bu = quorvane::bench::timedUs(baseline);
        if (i == 0) continue;  // warm-up
        c.push_back(cu);
        b.push_back(bu);
    }
    quorvane::bench::Ratio r{quorvane::bench::medianOf(c), quorvane::bench::medianOf(b)};
    std::printf("cdt_picker_bench: %d codes, first paint of \"All\": picker %.1f ms, GtkTreeView %.1f ms, ratio %.2f\n",
                kCodes, r.candidateUs / 1000, r.baselineUs / 1000, r.ratio());
    // Rows are at least 48 high; the list builds 600 px beyond each edge.
    const double margin = platform::VirtualList::Options{}.cacheExtent;
    const std::size_t most = static_cast<std::size_t>(std::ceil((viewport + 2 * margin) / 48.0)) + 2;
    std::printf("cdt_picker_bench: %zu row widgets built for a %.0f px viewport (at most %zu)\n", built, viewport, most);
    bool ok = true;
    if (r.ratio() > kLimit) {
        std::printf("FAIL first paint ratio %.2f above %.2f\n", r.ratio(), kLimit);
        ok = false;
    } else {
        std::printf("PASS first paint ratio %.2f within %.2f\n", r.ratio(), kLimit);
    }
    if (built > most || built == 0) {
        std::printf("FAIL %zu rows built\n", built);
        ok = false;
    } else {
        std::printf("PASS %zu rows built\n", built);
    }
    return ok ? 0 : 1;
}
