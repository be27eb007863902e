// A feed of 500 posts (cases, articles and text posts, with their author
// headers) in the feed view's list, then the same virtual list holding 500
// one-line label rows, in one window. Each is scrolled top to bottom and
// back three times, one step per frame of the frame clock (400 pixels by
// default; --step changes it). Three rounds; prints each run's p95 frame
// time, first screen and resident memory after each pass, and PASS/FAIL
// lines: the feed's median p95 within 1.5 times the label list's, its
// resident memory after the last pass within 5 % of the first in every
// round, and the last round's within 5 % of the first's (views made and
// dropped leave nothing behind).
#include <gtk/gtk.h>
#include <gtkmm/label.h>
#include <gtkmm/main.h>
#include <gtkmm/scrolledwindow.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "app/models/cases/case_model.h"
#include "app/models/postable/article_model.h"
#include "app/models/postable/text_post_model.h"
#include "app/providers/user/current_uid_provider.h"
#include "app/providers/user/relationships/user_relationships_controller.h"
#include "app/providers/user/user_lookups.h"
#include "app/views/feed/home/home_cards.h"
#include "app/views/feed/postable_feed_view.h"
#include "app/views/postable/postable_controller.h"
#include "bench/ui/scroll_bench.h"
#include "platform/async/glib_event_loop.h"
#include "platform/state/providers.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/virtual_list.h"

namespace {

using namespace quorvane;
using namespace quorvane::bench;

constexpr int kPosts = 500;
constexpr int kPasses = 3;
constexpr int kRounds = 3;

PostablePtr benchPost(int i) {
    const auto at = platform::DateTime::utc(2026, 1, 1).add(std::chrono::minutes(i));
    const std::string id = "p" + std::to_string(i);
    const std::string owner = "member-" + std::to_string(i % 40);
    switch (i % 3) {
        case 0: {
            CaseFields f;
            f.id = id;
            f.ownerId = owner;
            f.title = "Crown on an upper molar, case " + std::to_string(i);
            f.published = true;
            f.createdAt = at;
            return std::make_shared<CaseModel>(std::move(f));
        }
        case 1: {
            ArticleFields f;
            f.id = id;
            f.ownerId = owner;
            f.title = "Notes on adhesive cementation " + std::to_string(i);
            f.createdAt = f.editedAt = at;
            return std::make_shared<ArticleModel>(std::move(f));
        }
        default: {
            TextPostFields f;
            f.id = id;
            f.ownerId = owner;
            f.content = "Anyone tried the new bulk-fill composite? Post " + std::to_string(i);
            f.createdAt = at;
            return std::make_shared<TextPostModel>(std::move(f));
        }
    }
}

// The loaded posts, without a backend.
class LoadedPosts final : public PostableController {
public:
    platform::Future<PostableState> build() override {
        PostableState s;
        for (int i = 0; i < kPosts; ++i) s.postables.push_back(benchPost(i));
        s.status = StateStatus::success;
        s.hasMore = false;
        return platform::makeReadyFuture(std::move(s));
    }
};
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

std::unique_ptr<platform::ProviderContainer> benchContainer() {
    platform::ProviderContainer::Options o;
    UserModel me;
    me.id = "me";
    o.overrides.push_back(currentUserProvider.overrideWithValue(me));
    o.overrides.push_back(currentUserIdProvider.overrideWithValue(std::string("me")));
    o.overrides.push_back(currentUIDProvider.overrideWithValue(std::string("me")));
    o.overrides.push_back(postableControllerProvider.overrideWith([] { return std::make_shared<LoadedPosts>(); }));
    o.overrides.push_back(allUsersControllerProvider.overrideWith([] { return std::make_shared<NoUsers>(); }));
    o.overrides.push_back(lazyUsersProvider.overrideWith([] { return std::make_shared<NoLazyUsers>(); }));
    o.overrides.push_back(
        userRelationshipsControllerProvider.overrideWith([] { return std::make_shared<NoRelationships>(); }));
    o.overrides.push_back(thisWeekProvider.overrideWith(
        [](platform::Ref) { return platform::makeReadyFuture(std::vector<ThisWeekRow>{}); }));
    return std::make_unique<platform::ProviderContainer>(std::move(o));
}

// Scrolls the feed view's own scrolled window as run() scrolls the bench's.
Result runFeed(GtkWidget* window, GtkWidget* holder, FrameRecorder& frames, double step,
               platform::ProviderContainer& container) {
    Result r;
    gint64 t0 = g_get_monotonic_time();
    PostableFeedView::Params p;
    p.feedType = FeedType::global;
    p.listOnly = true;
    auto* view = Gtk::make_managed<PostableFeedView>(std::move(p), &container);
    gtk_container_add(GTK_CONTAINER(holder), GTK_WIDGET(view->gobj()));
    gtk_widget_show_all(holder);
    while (!view->scrolled()) {
        g_main_context_iteration(nullptr, TRUE);
        if (g_get_monotonic_time() - t0 > 20 * G_USEC_PER_SEC) break;
    }
    frames.waitForPaint(window);
    r.firstScreenMs = double(frames.lastPaint - t0) / 1000.0;
    for (int i = 0; i < 3; ++i) frames.waitForPaint(window);
    GtkWidget* scrolled = GTK_WIDGET(view->scrolled()->gobj());
    Scroller s{gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(scrolled)), step, kPasses};
    frames.frames.clear();
    frames.recording = true;
    gtk_widget_add_tick_callback(scrolled, &Scroller::tick, &s, nullptr);
    while (!s.done) g_main_context_iteration(nullptr, TRUE);
    frames.recording = false;
    r.p95Ms = p95(frames.frames);
    r.frames = frames.frames.size();
    r.residentAfterPass = s.residentAfterPass;
    gtk_widget_destroy(GTK_WIDGET(view->gobj()));
    frames.waitForPaint(window);
    return r;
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
        std::fprintf(stderr, "feed_bench needs a display\n");
        return 2;
    }
    Gtk::Main::init_gtkmm_internals();
    platform::GLibEventLoop loop;
    BenchWindow bench;
    auto container = benchContainer();
    platform::ProviderScope::attach(*Glib::wrap(bench.window), *container);

    // The feed view brings its own scrolled window: it goes into a box in
    // the bench's place.
    GtkWidget* holder = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_container_remove(GTK_CONTAINER(bench.window), bench.scrolled);
    gtk_container_add(GTK_CONTAINER(bench.window), holder);
    gtk_widget_show_all(bench.window);
    GtkWidget* labels = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(labels), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);

    std::printf("feed_bench: %d posts, %d passes top to bottom and back, %.0f px a frame, %d rounds\n", kPosts,
                kPasses, step, kRounds);
    std::vector<double> feedP95, labelP95;
    bool memoryFlat = true;
    double firstRoundMiB = 0, lastRoundMiB = 0;
    for (int round = 0; round < kRounds; ++round) {
        Result feed = runFeed(bench.window, holder, *bench.frames, step, *container);
        print("feed view", feed);
        feedP95.push_back(feed.p95Ms);
        if (!feed.residentAfterPass.empty()) {
            if (round == 0) firstRoundMiB = feed.residentAfterPass.back();
            lastRoundMiB = feed.residentAfterPass.back();
        }
        if (!feed.residentAfterPass.empty())
            memoryFlat &= std::abs(feed.residentAfterPass.back() - feed.residentAfterPass.front()) <=
                          feed.residentAfterPass.front() * 0.05;

        gtk_box_pack_start(GTK_BOX(holder), labels, TRUE, TRUE, 0);
        g_object_ref(labels);
        Result plain = run(bench.window, labels, *bench.frames, step, kPasses, [] {
            platform::VirtualList::RowBuilder builder;
            builder.typeOf = [](const std::string&) { return 0; };
            builder.create = [](int) -> Gtk::Widget* {
                auto* l = Gtk::make_managed<Gtk::Label>();
                l->set_xalign(0);
                return l;
            };
            builder.bind = [](Gtk::Widget& row, const std::string& key) {
                static_cast<Gtk::Label&>(row).set_text("Post " + key);
            };
            builder.estimatedHeight = [](int) { return 20.0; };
            auto* list = platform::VirtualList::create(builder);
            std::vector<std::string> keys;
            for (int i = 0; i < kPosts; ++i) keys.push_back(std::to_string(i));
            list->setKeys(std::move(keys));
            return list->gobj();
        });
        gtk_container_remove(GTK_CONTAINER(holder), labels);
        print("label list", plain);
        labelP95.push_back(plain.p95Ms);
    }
    const double feed = medianOf(feedP95), plain = medianOf(labelP95);
    std::printf("median p95 of %d rounds: feed view %.2f ms, label list %.2f ms (ratio %.2f)\n", kRounds, feed, plain,
                plain > 0 ? feed / plain : 0.0);
    bool ok = true;
    ok &= verdict(feed <= plain * 1.5, "feed view median p95 frame time within 1.5 times the label list's");
    ok &= verdict(memoryFlat, "feed view resident memory after the last pass within 5 % of the first, every round");
    ok &= verdict(std::abs(lastRoundMiB - firstRoundMiB) <= firstRoundMiB * 0.05,
                  "a new feed view in the last round ends within 5 % of the first round's resident memory");
    printPeakResident();
    return ok ? 0 : 1;
}
