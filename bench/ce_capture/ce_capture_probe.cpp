// The CE capture, measured against its floors in the same run:
// - 100 certificates of 5 MiB each hashed through the capture's controller
//   (on its workers, each result handed back to the loop) within 1.5 times
//   g_compute_checksum_for_data over the same bytes, one file after another;
// - one notify of the review page holding 100 read items (one item ticked
//   off, so one row changes) within a fifth of binding all its rows again.
#include <glib.h>
#include <gtk/gtk.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "app/views/settings/credentials/bulk/ce_bulk_controller.h"
#include "app/views/settings/credentials/bulk/ce_bulk_review_page.h"
#include "bench/ratio_main.h"
#include "platform/async/test_event_loop.h"
#include "platform/state/provider_container.h"
#include "platform/ui/provider_binding.h"

namespace {

using namespace quorvane;

constexpr std::size_t kFiles = 100;
constexpr std::size_t kFileBytes = 5 * 1024 * 1024;

// Distinct contents, so no two files are one.
const std::vector<std::shared_ptr<const std::vector<std::uint8_t>>>& certificates() {
    static const auto files = [] {
        std::vector<std::shared_ptr<const std::vector<std::uint8_t>>> out;
        for (std::size_t f = 0; f < kFiles; ++f) {
            auto bytes = std::make_shared<std::vector<std::uint8_t>>(kFileBytes);
            std::uint32_t x = 2463534242u + static_cast<std::uint32_t>(f);
            for (auto& b : *bytes) {
                x ^= x << 13;
                x ^= x >> 17;
                x ^= x << 5;
                b = static_cast<std::uint8_t>(x);
            }
            out.push_back(std::move(bytes));
        }
        return out;
    }();
    return files;
}

std::vector<CeCaptureFile> filesOf(const std::vector<std::shared_ptr<const std::vector<std::uint8_t>>>& contents) {
    std::vector<CeCaptureFile> files;
    for (std::size_t i = 0; i < contents.size(); ++i) {
        CeCaptureFile f;
        f.name = "certificate-" + std::to_string(i) + ".pdf";
        f.contentType = "application/pdf";
        f.sizeBytes = contents[i]->size();
        f.bytes = contents[i];
        files.push_back(std::move(f));
    }
    return files;
}

// A vault whose uploads never answer: only the hashing runs to its end.
CeBulkVault heldVault() {
    CeBulkVault v;
    v.upload = [](const std::string&, std::shared_ptr<const std::vector<std::uint8_t>>, const std::string&) {
        return platform::Promise<VaultDocument>().future();
    };
    v.ledger = [] { return platform::makeReadyFuture(CeLedger{}); };
    v.hash = ceSha256OnWorker;
    return v;
}

// A vault that reads every certificate at once.
CeBulkVault readingVault() {
    CeBulkVault v;
    v.upload = [](const std::string&, std::shared_ptr<const std::vector<std::uint8_t>> bytes, const std::string&) {
        return platform::makeReadyFuture(VaultDocument{"doc:" + std::string(bytes->begin(), bytes->end()), "CE certificate"});
    };
    v.extract = [](const std::string& id) {
        CeExtractResult r;
        const std::string name = id.substr(4);
        r.entry.id = "entry:" + name;
        r.entry.confirmed = false;
        r.extraction.title = "Course " + name;
        r.extraction.completedOn = "20" + std::to_string(20 + name.size() % 6) + "-03-02";
        r.extraction.hours = 2;
        r.extraction.confidence = 0.9;
        r.extraction.category = "clinical";
        return platform::makeReadyFuture(r);
    };
    v.ledger = [] { return platform::makeReadyFuture(CeLedger{}); };
    v.hash = [](std::shared_ptr<const std::vector<std::uint8_t>> bytes) {
        return platform::makeReadyFuture(ceSha256Hex(*bytes));
    };
    return v;
}

platform::TestEventLoop& loop() {
    static platform::TestEventLoop* l = new platform::TestEventLoop();
    return *l;
}

void pumpGtk() {
    for (int i = 0; i < 1000 && gtk_events_pending(); ++i) gtk_main_iteration_do(false);
}

void BM_HashThroughTheController(benchmark::State& state) {
    const auto& contents = certificates();
    for (auto _ : state) {
        auto controller = CeBulkController::create(heldVault(), "home", nullptr);
        controller->addFiles(filesOf(contents), "file");
        const bool hashed = loop().runUntil(
            [&] {
                for (const auto& item : controller->items())
                    if (item->sha256.empty()) return false;
                return true;
            },
            std::chrono::seconds(120));
        if (!hashed) state.SkipWithError("the controller did not hash every file");
        controller->dispose();
    }
}

void BM_BareChecksum(benchmark::State& state) {
    const auto& contents = certificates();
    for (auto _ : state) {
        for (const auto& bytes : contents) {
            gchar* hex = g_compute_checksum_for_data(G_CHECKSUM_SHA256, bytes->data(), bytes->size());
            benchmark::DoNotOptimize(hex);
            g_free(hex);
        }
    }
}

// The review page of 100 read items, every row shown, in a window.
struct ReviewWindow {
    std::unique_ptr<platform::ProviderContainer> container = std::make_unique<platform::ProviderContainer>();
    std::shared_ptr<CeBulkController> controller;
    std::unique_ptr<Gtk::Window> window = std::make_unique<Gtk::Window>();
    CeBulkReviewPage* page = nullptr;

    ReviewWindow() {
        controller = CeBulkController::create(readingVault(), "home", nullptr,
                                              [] { return platform::CivilDate(2026, 5, 10); });
        std::vector<std::shared_ptr<const std::vector<std::uint8_t>>> names;
        for (std::size_t i = 0; i < kFiles; ++i) {
            const std::string name = "c" + std::to_string(1000 + i);
            names.push_back(std::make_shared<const std::vector<std::uint8_t>>(name.begin(), name.end()));
        }
        controller->addFiles(filesOf(names), "file");
        loop().runUntil([&] { return controller->readingCount() == 0; });
        CeBulkReviewPage::Params p;
        p.controller = controller;
        page = Gtk::make_managed<CeBulkReviewPage>(*container, std::move(p));
        window->set_default_size(1440, 900);
        window->add(*page);
        platform::ProviderScope::attach(*window, *container);
        window->show_all();
        page->toggleDetails();
        loop().runUntilIdle();
        pumpGtk();
    }
};

ReviewWindow& review() {
    static ReviewWindow* w = new ReviewWindow();
    return *w;
}

void BM_OneNotifyOfTheReview(benchmark::State& state) {
    ReviewWindow& w = review();
    const CeBulkItemPtr item = w.controller->items()[kFiles / 2];
    for (auto _ : state) {
        const std::size_t before = w.page->rowBinds();
        w.controller->setChecked(item, !item->checked);
        pumpGtk();
        if (w.page->rowBinds() - before > 3) state.SkipWithError("a notify bound more than the changed row");
    }
}

void BM_BindAllRowsAgain(benchmark::State& state) {
    ReviewWindow& w = review();
    for (auto _ : state) {
        w.page->rebindAllRows();
        pumpGtk();
    }
}

BENCHMARK(BM_HashThroughTheController)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_BareChecksum)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(BM_OneNotifyOfTheReview)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_BindAllRowsAgain)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "ce_capture_bench needs a display (bin/ce_capture_bench starts its own Xvfb)\n");
        return 2;
    }
    Gtk::Main::init_gtkmm_internals();
    loop();
    return quorvane::bench::runRatioBenchmarks(
        argc, argv,
        {{"100 certificates of 5 MiB hashed through the controller", "BM_HashThroughTheController", "BM_BareChecksum",
          1.5},
         {"one notify of the review page with 100 items", "BM_OneNotifyOfTheReview", "BM_BindAllRowsAgain", 0.2}});
}
