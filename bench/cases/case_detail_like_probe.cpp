// The case page's rebuild after a like at two sizes in one run: the page of
// a case among 2,000 loaded posts next to the same page among 20, each in
// its own window under the same Xvfb. A sample is the time from the like
// to the page rebuilt from the post controller's new state, laid out and
// drawn again; the two sizes alternate, medians of --runs (default 15). The
// target: within 1.2x. Prints the medians, the ratio and a PASS/FAIL line;
// exits 1 on a FAIL.
//   bin/case_detail_like_bench [--runs N]
#include <cairo.h>
#include <gtk/gtk.h>
#include <gtkmm/main.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "app/providers/user/current_uid_provider.h"
#include "app/providers/user/user_lookups.h"
#include "app/repositories/comments/comment_repository.h"
#include "app/repositories/follow/follow_repository_provider.h"
#include "app/repositories/notifications/notification_repository_provider.h"
#include "app/repositories/gallery/gallery_repository_provider.h"
#include "app/repositories/postable/postable_repository_provider.h"
#include "app/repositories/treatments/treatments_provider.h"
#include "app/views/cases/detail/case_detail_page.h"
#include "app/views/postable/postable_controller.h"
#include "platform/state/providers.h"
#include "platform/ui/provider_binding.h"
#include "tests/app/views/postable/fake_backend.h"

namespace {

using namespace quorvane;
using Clock = std::chrono::steady_clock;

constexpr const char* kMember = "bench-member";

class QuietAllUsers final : public AllUsersController {
public:
    platform::Future<MemberList> build() override { return platform::Promise<MemberList>().future(); }
};
class QuietLazyUsers final : public LazyUsersController {
public:
    UserMap build() override { return {}; }
};

void pump(platform::TestEventLoop& loop) {
    for (int i = 0; i < 4; ++i) {
        loop.runUntilIdle();
        while (gtk_events_pending()) gtk_main_iteration_do(false);
    }
}

PostablePtr benchCase(const std::string& id, int i) {
    CaseFields f;
    f.id = id;
    f.ownerId = "owner-" + std::to_string(i % 11);
    f.title = "Bench case " + std::to_string(i);
    f.description = "A line of description for the bench case.";
    f.createdAt = platform::DateTime::utc(2026, 1, 1).add(std::chrono::minutes(i));
    f.isCaseDetailsFetched = true;
    f.published = true;
    return std::make_shared<CaseModel>(std::move(f));
}

struct Page {
    Page(platform::TestEventLoop& loop, std::size_t count) : calls{.loop = &loop}, count(count) {
        auto posts = std::make_shared<postable_fakes::FakePosts>(calls);
        std::vector<PostablePtr> list;
        for (std::size_t i = 0; i < count; ++i)
            list.push_back(benchCase(i == count / 2 ? target() : "other-" + std::to_string(i), static_cast<int>(i)));
        posts->pages[1] = PostablePage{false, 1, list};
        platform::ProviderContainer::Options o;
        o.overrides.push_back(postableRepositoryProvider.overrideWithValue(posts));
        o.overrides.push_back(galleryRepositoryProvider.overrideWithValue(std::make_shared<postable_fakes::FakeGallery>(calls)));
        o.overrides.push_back(followRepositoryProvider.overrideWithValue(std::make_shared<postable_fakes::FakeFollows>(calls)));
        o.overrides.push_back(commentRepositoryProvider.overrideWithValue(std::make_shared<postable_fakes::FakeComments>(calls)));
        o.overrides.push_back(
            treatmentRepositoryProvider.overrideWithValue(std::make_shared<postable_fakes::FakeTreatments>(calls)));
        o.overrides.push_back(
            notificationRepositoryProvider.overrideWithValue(std::make_shared<postable_fakes::FakeNotifications>(calls)));
        o.overrides.push_back(currentUIDAsyncProvider.overrideWithValue(std::string(kMember)));
        o.overrides.push_back(currentUIDProvider.overrideWithValue(std::string(kMember)));
        o.overrides.push_back(allUsersControllerProvider.overrideWith([] { return std::make_shared<QuietAllUsers>(); }));
        o.overrides.push_back(lazyUsersProvider.overrideWith([] { return std::make_shared<QuietLazyUsers>(); }));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
        keep = platform::listen(*container, postableControllerProvider, [](auto*, const auto&) {});
        window = std::make_unique<Gtk::Window>();
        platform::ProviderScope::attach(*window, *container);
        window->set_default_size(900, 900);
        window->show_all();
    }
    ~Page() {
        keep.close();
        window.reset();
        container.reset();
    }
    static std::string target() { return "bench-target"; }
    bool loaded() const {
        const auto v = platform::read(*container, postableControllerProvider);
        return v.valueOrNull() && v.valueOrNull()->postables.size() == count;
    }
    void openPage() {
        page = Gtk::make_managed<CaseDetailPage>(*container, target());
        window->add(*page);
        window->show_all();
    }

    // One like to the page rebuilt, laid out and drawn.
    double likeMs(platform::TestEventLoop& loop, cairo_surface_t* surface) {
        const int before = page->builds();
        const auto start = Clock::now();
        page->like();
        loop.runUntilIdle();
        while (gtk_events_pending()) gtk_main_iteration_do(false);
        gtk_container_check_resize(GTK_CONTAINER(window->gobj()));
        cairo_t* cr = cairo_create(surface);
        gtk_widget_draw(GTK_WIDGET(window->gobj()), cr);
        cairo_destroy(cr);
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (page->builds() == before) {
            std::fprintf(stderr, "the like did not rebuild the page among %zu posts\n", count);
            std::exit(2);
        }
        pump(loop);
        return ms;
    }

    postable_fakes::Calls calls;
    std::size_t count;
    std::unique_ptr<platform::ProviderContainer> container;
    platform::ProviderSubscription keep;
    std::unique_ptr<Gtk::Window> window;
    CaseDetailPage* page = nullptr;
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    setvbuf(stdout, nullptr, _IOLBF, 0);
    int runs = 15;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "case_detail_like_bench needs a display\n");
        return 2;
    }
    Gtk::Main::init_gtkmm_internals();
    platform::TestEventLoop loop;
    {
        Page few(loop, 20), many(loop, 2000);
        for (int i = 0; i < 200 && !(few.loaded() && many.loaded()); ++i) pump(loop);
        if (!few.loaded() || !many.loaded()) {
            std::fprintf(stderr, "the posts did not load\n");
            return 2;
        }
        few.openPage();
        many.openPage();
        pump(loop);
        if (few.page->shown() != CaseDetailPage::Shown::theCase || many.page->shown() != CaseDetailPage::Shown::theCase) {
            std::fprintf(stderr, "the case page does not show the case\n");
            return 2;
        }
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 900, 900);
        few.likeMs(loop, surface);  // warm both once
        many.likeMs(loop, surface);
        std::vector<double> fewMs, manyMs;
        for (int r = 0; r < runs; ++r) {
            fewMs.push_back(few.likeMs(loop, surface));
            manyMs.push_back(many.likeMs(loop, surface));
        }
        cairo_surface_destroy(surface);
        const double a = median(fewMs), b = median(manyMs);
        const double ratio = b / a;
        std::printf("case page rebuild after a like: among 20 posts %.2f ms, among 2,000 posts %.2f ms, ratio %.2f "
                    "(medians of %d)\n",
                    a, b, ratio, runs);
        if (ratio <= 1.2)
            std::printf("PASS the case page among 2,000 posts rebuilds within 1.2x of the page among 20\n");
        else
            std::printf("FAIL the case page among 2,000 posts took %.2fx the page among 20 (target 1.2x)\n", ratio);
        loop.runUntilIdle();
        return ratio <= 1.2 ? 0 : 1;
    }
}
