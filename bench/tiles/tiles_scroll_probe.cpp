// 100 case tiles with their cover photos (decoded from local bytes, drawn to
// cover their 4:3 frames) in a scrolled column, then the same tiles without
// photos, each followed by a plain box of the photo's size, in one window.
// Each list is scrolled top to bottom and back three times, one step per
// frame of the frame clock (400 pixels by default; --step changes it).
// Three rounds; prints each run's p95 frame time and a PASS/FAIL line: the
// photo tiles' median p95 within 1.25 times the plain boxes'.
#include <gtk/gtk.h>
#include <gtkmm/box.h>
#include <gtkmm/main.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/models/cases/case_model.h"
#include "app/providers/user/current_uid_provider.h"
#include "app/providers/user/relationships/user_relationships_controller.h"
#include "app/providers/user/user_lookups.h"
#include "app/views/shared/tiles/postable_tile.h"
#include "bench/ui/scroll_bench.h"
#include "platform/async/glib_event_loop.h"
#include "platform/state/providers.h"
#include "platform/ui/provider_binding.h"
#include "tests/platform/image/image_fixtures.h"

namespace {

using namespace quorvane;
using namespace quorvane::bench;

constexpr int kTiles = 100;
constexpr int kPasses = 3;
constexpr int kRounds = 3;
constexpr int kTileWidth = 520;
constexpr double kMaxRatio = 1.25;

class NoUsers final : public AllUsersController {
public:
    platform::Future<MemberList> build() override { return platform::Promise<MemberList>().future(); }
};
class NoLazyUsers final : public LazyUsersController {
public:
    UserMap build() override { return {}; }
};
class NoRelationships final : public UserRelationshipsController {
public:
    platform::Future<std::monostate> build() override { return platform::makeReadyFuture(std::monostate{}); }
};

PostablePtr benchTileCase(int i, const std::vector<std::uint8_t>* jpeg) {
    CaseFields f;
    f.id = "c" + std::to_string(i);
    f.ownerId = "member-" + std::to_string(i % 20);
    f.title = "Crown on an upper molar, case " + std::to_string(i);
    f.description = "Prep with a shoulder margin, temporised for two weeks.";
    f.primaryCdtCode = "D2740";
    f.published = true;
    f.isCaseDetailsFetched = true;
    f.createdAt = platform::DateTime::utc(2026, 1, 1).add(std::chrono::minutes(i));
    if (jpeg) {
        for (int p = 0; p < 3; ++p) {
            PhotoModel photo;
            photo.id = f.id + "-p" + std::to_string(p);
            photo.body = *jpeg;
            photo.isPrimary = p == 0;
            f.photos.push_back(photo);
        }
    }
    return std::make_shared<CaseModel>(std::move(f));
}

GtkWidget* photoTiles(const std::vector<std::uint8_t>& jpeg) {
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    for (int i = 0; i < kTiles; ++i) {
        auto* tile = Gtk::make_managed<PostableTile>(benchTileCase(i, &jpeg), "me");
        tile->set_size_request(kTileWidth, -1);
        tile->set_halign(Gtk::ALIGN_START);
        column->pack_start(*tile, Gtk::PACK_SHRINK);
    }
    return GTK_WIDGET(column->gobj());
}

GtkWidget* plainTiles() {
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 12);
    for (int i = 0; i < kTiles; ++i) {
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 0);
        PostableTile::Options o;
        o.imagePending = false;
        auto* tile = Gtk::make_managed<PostableTile>(benchTileCase(i, nullptr), "me", o);
        tile->set_size_request(kTileWidth, -1);
        tile->set_halign(Gtk::ALIGN_START);
        row->pack_start(*tile, Gtk::PACK_SHRINK);
        auto* box = Gtk::make_managed<Gtk::Box>();
        box->set_size_request(kTileWidth - 40, (kTileWidth - 40) * 3 / 4);
        box->set_halign(Gtk::ALIGN_START);
        row->pack_start(*box, Gtk::PACK_SHRINK);
        column->pack_start(*row, Gtk::PACK_SHRINK);
    }
    return GTK_WIDGET(column->gobj());
}

double medianOf(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    setvbuf(stdout, nullptr, _IOLBF, 0);
    const double step = stepOf(argc, argv);
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "tiles_scroll_bench needs a display\n");
        return 2;
    }
    Gtk::Main::init_gtkmm_internals();
    platform::GLibEventLoop loop;
    BenchWindow bench;
    platform::ProviderContainer::Options o;
    o.overrides.push_back(currentUserIdProvider.overrideWithValue(std::optional<std::string>("me")));
    o.overrides.push_back(currentUIDProvider.overrideWithValue(std::optional<std::string>("me")));
    o.overrides.push_back(allUsersControllerProvider.overrideWith([] { return std::make_shared<NoUsers>(); }));
    o.overrides.push_back(lazyUsersProvider.overrideWith([] { return std::make_shared<NoLazyUsers>(); }));
    o.overrides.push_back(
        userRelationshipsControllerProvider.overrideWith([] { return std::make_shared<NoRelationships>(); }));
    platform::ProviderContainer container(std::move(o));
    platform::ProviderScope::attach(*Glib::wrap(bench.window), container);
    const std::vector<std::uint8_t> jpeg = quorvane::testing::splitJpeg(1280, 960);

    std::printf("tiles_scroll_bench: %d tiles, %d passes top to bottom and back, %.0f px a frame, %d rounds\n", kTiles,
                kPasses, step, kRounds);
    std::vector<double> photos, plain;
    for (int round = 0; round < kRounds; ++round) {
        Result withPhotos = run(bench.window, bench.scrolled, *bench.frames, step, kPasses, [&] { return photoTiles(jpeg); });
        print("photo tiles", withPhotos);
        photos.push_back(withPhotos.p95Ms);
        Result withBoxes = run(bench.window, bench.scrolled, *bench.frames, step, kPasses, [] { return plainTiles(); });
        print("plain boxes", withBoxes);
        plain.push_back(withBoxes.p95Ms);
    }
    const double ratio = medianOf(photos) / std::max(0.001, medianOf(plain));
    std::printf("median p95: photo tiles %.2f ms, plain boxes %.2f ms, %.2fx (target %.2fx)\n", medianOf(photos),
                medianOf(plain), ratio, kMaxRatio);
    printPeakResident();
    return verdict(ratio <= kMaxRatio, "photo tiles scroll within 1.25x of plain boxes") ? 0 : 1;
}
