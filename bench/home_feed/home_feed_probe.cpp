// The home feed's five targets, each against a baseline measured in the same
// run, in one window:
//  - scrolling 1,000 feed tiles (cases, articles and text posts with their
//    author headers) in the feed view's list, top to bottom and back three
//    times, one step per frame: p95 frame time within 1.5 times that of a
//    plain GtkListBox of 1,000 labels scrolled the same way;
//  - adding a page of 20 tiles, from the first tile made to the paint that
//    shows them: within 3 times 20 plain rows of a label and an image;
//  - 500 posts loaded and shown in the feed view, scrolled through once:
//    resident memory under 150 MiB;
//  - the loading shimmer left running: under 5 % of one core;
//  - matching and sorting 10,000 loaded members at each keystroke of a
//    query: within 3 times a case-folded substring scan of their names.
// Medians of three rounds where a round is timed; prints PASS/FAIL lines.
#include <gtk/gtk.h>
#include <gtkmm/box.h>
#include <gtkmm/main.h>
#include <gtkmm/scrolledwindow.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "app/models/cases/case_model.h"
#include "app/models/postable/article_model.h"
#include "app/models/postable/text_post_model.h"
#include "app/providers/user/current_uid_provider.h"
#include "app/providers/user/relationships/user_relationships_controller.h"
#include "app/providers/user/user_lookups.h"
#include "app/views/feed/feed_states.h"
#include "app/views/feed/home/home_cards.h"
#include "app/views/feed/postable_feed_view.h"
#include "app/views/postable/postable_controller.h"
#include "app/views/search/search.h"
#include "bench/ui/scroll_bench.h"
#include "platform/async/glib_event_loop.h"
#include "platform/state/providers.h"
#include "platform/ui/provider_binding.h"
#include "shell/process_settings.h"

namespace {

using namespace quorvane;
using namespace quorvane::bench;

constexpr int kRounds = 3;
constexpr int kPasses = 3;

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

// `count` loaded posts, without a backend.
class LoadedPosts final : public PostableController {
public:
    explicit LoadedPosts(int count) : count_(count) {}
    platform::Future<PostableState> build() override {
        PostableState s;
        for (int i = 0; i < count_; ++i) s.postables.push_back(benchPost(i));
        s.status = StateStatus::success;
        s.hasMore = false;
        return platform::makeReadyFuture(std::move(s));
    }

private:
    int count_;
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

std::unique_ptr<platform::ProviderContainer> benchContainer(int posts) {
    platform::ProviderContainer::Options o;
    UserModel me;
    me.id = "me";
    o.overrides.push_back(currentUserProvider.overrideWithValue(me));
    o.overrides.push_back(currentUserIdProvider.overrideWithValue(std::string("me")));
    o.overrides.push_back(currentUIDProvider.overrideWithValue(std::string("me")));
    o.overrides.push_back(
        postableControllerProvider.overrideWith([posts] { return std::make_shared<LoadedPosts>(posts); }));
    o.overrides.push_back(allUsersControllerProvider.overrideWith([] { return std::make_shared<NoUsers>(); }));
    o.overrides.push_back(lazyUsersProvider.overrideWith([] { return std::make_shared<NoLazyUsers>(); }));
    o.overrides.push_back(
        userRelationshipsControllerProvider.overrideWith([] { return std::make_shared<NoRelationships>(); }));
    o.overrides.push_back(thisWeekProvider.overrideWith(
        [](platform::Ref) { return platform::makeReadyFuture(std::vector<ThisWeekRow>{}); }));
    return std::make_unique<platform::ProviderContainer>(std::move(o));
}

double medianOf(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

void runFor(double seconds) {
    const gint64 until = g_get_monotonic_time() + gint64(seconds * G_USEC_PER_SEC);
    while (g_get_monotonic_time() < until) g_main_context_iteration(nullptr, FALSE), g_usleep(1000);
}

// The feed view of the container's posts in `holder`, once its list shows.
PostableFeedView* showFeed(GtkWidget* window, GtkWidget* holder, FrameRecorder& frames,
                           platform::ProviderContainer& container) {
    PostableFeedView::Params p;
    p.feedType = FeedType::global;
    p.listOnly = true;
    auto* view = Gtk::make_managed<PostableFeedView>(std::move(p), &container);
    gtk_container_add(GTK_CONTAINER(holder), GTK_WIDGET(view->gobj()));
    gtk_widget_show_all(holder);
    const gint64 t0 = g_get_monotonic_time();
    while (!view->scrolled() && g_get_monotonic_time() - t0 < 20 * G_USEC_PER_SEC) g_main_context_iteration(nullptr, TRUE);
    frames.waitForPaint(window);
    for (int i = 0; i < 3; ++i) frames.waitForPaint(window);
    return view;
}

Result scrollFeed(GtkWidget* window, GtkWidget* holder, FrameRecorder& frames, double step, int passes,
                  platform::ProviderContainer& container) {
    Result r;
    PostableFeedView* view = showFeed(window, holder, frames, container);
    GtkWidget* scrolled = GTK_WIDGET(view->scrolled()->gobj());
    Scroller s{gtk_scrolled_window_get_vadjustment(GTK_SCROLLED_WINDOW(scrolled)), step, passes};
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

// Milliseconds from making the first of 20 rows to the paint that shows
// them all, in a fresh box of `holder` each time; the median of ten pages.
double addPages(GtkWidget* window, GtkWidget* holder, FrameRecorder& frames, const std::function<GtkWidget*(int)>& row) {
    std::vector<double> times;
    for (int page = 0; page < 10; ++page) {
        GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
        gtk_box_pack_start(GTK_BOX(holder), box, TRUE, TRUE, 0);
        gtk_widget_show(box);
        frames.waitForPaint(window);
        const gint64 t0 = g_get_monotonic_time();
        for (int i = 0; i < 20; ++i) {
            GtkWidget* w = row(page * 20 + i);
            gtk_box_pack_start(GTK_BOX(box), w, FALSE, FALSE, 0);
            gtk_widget_show_all(w);
        }
        frames.waitForPaint(window);
        times.push_back(double(frames.lastPaint - t0) / 1000.0);
        gtk_widget_destroy(box);
        frames.waitForPaint(window);
    }
    return medianOf(times);
}

double processCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

std::vector<UserModel> benchMembers(int n) {
    const char* first[] = {"Dana", "Marcus", "Priya", "Grace", "Helen", "Sam", "Omar", "Lena", "Jonah", "Rafael",
                           "Élodie", "Søren", "Noor", "Alex", "Maya", "Tomás"};
    const char* last[] = {"Reyes", "Chen", "Natarajan", "Liu", "Brooks", "Okafor", "Haddad", "Fischer", "Park",
                          "Ortiz", "Dubois", "Nørgaard", "Khalil", "Morgan", "Ivanova", "García"};
    std::vector<UserModel> out;
    out.reserve(static_cast<std::size_t>(n));
    for (int i = 0; i < n; ++i) {
        UserModel m;
        m.id = "member-" + std::to_string(i);
        m.firstName = std::string(first[i % 16]);
        m.lastName = std::string(last[(i / 16) % 16]) + (i >= 256 ? "-" + std::to_string(i) : std::string());
        out.push_back(std::move(m));
    }
    return out;
}

}  // namespace

QUORVANE_PREINIT_PROCESS_SETTINGS;

int main(int argc, char** argv) {
    setvbuf(stdout, nullptr, _IOLBF, 0);
    // The program's own start: without it GDK sets up GLX here (Mesa's LLVM,
    // some 45 MB) and glibc keeps arenas the program never has. The feed and
    // every baseline below share this one process.
    shell::applyProcessSettings();
    const double step = stepOf(argc, argv);
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "home_feed_bench needs a display\n");
        return 2;
    }
    Gtk::Main::init_gtkmm_internals();
    platform::GLibEventLoop loop;
    BenchWindow bench;
    GtkWidget* holder = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_container_remove(GTK_CONTAINER(bench.window), bench.scrolled);
    gtk_container_add(GTK_CONTAINER(bench.window), holder);
    gtk_widget_show_all(bench.window);
    bool ok = true;

    // 500 posts loaded and shown, scrolled through once.
    {
        auto container = benchContainer(500);
        platform::ProviderScope::attach(*Glib::wrap(bench.window), *container);
        Result r = scrollFeed(bench.window, holder, *bench.frames, step, 1, *container);
        const double mib = residentMiB();
        std::printf("500 posts: resident %.1f MiB after one pass (p95 frame %.2f ms)\n", mib, r.p95Ms);
        ok &= verdict(mib < 150, "500 loaded posts shown and scrolled through stay under 150 MiB resident");
    }

    // Scrolling 1,000 tiles against a GtkListBox of 1,000 labels.
    auto container = benchContainer(1000);
    platform::ProviderScope::attach(*Glib::wrap(bench.window), *container);
    GtkWidget* labels = gtk_scrolled_window_new(nullptr, nullptr);
    gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(labels), GTK_POLICY_NEVER, GTK_POLICY_AUTOMATIC);
    g_object_ref_sink(labels);
    std::vector<double> feedP95, listP95;
    for (int round = 0; round < kRounds; ++round) {
        Result feed = scrollFeed(bench.window, holder, *bench.frames, step, kPasses, *container);
        print("feed, 1,000 tiles", feed);
        feedP95.push_back(feed.p95Ms);
        gtk_box_pack_start(GTK_BOX(holder), labels, TRUE, TRUE, 0);
        Result plain = run(bench.window, labels, *bench.frames, step, kPasses, [] {
            GtkWidget* list = gtk_list_box_new();
            for (int i = 0; i < 1000; ++i) {
                GtkWidget* l = gtk_label_new(("Post " + std::to_string(i)).c_str());
                gtk_label_set_xalign(GTK_LABEL(l), 0);
                gtk_container_add(GTK_CONTAINER(list), l);
            }
            return list;
        });
        gtk_container_remove(GTK_CONTAINER(holder), labels);
        print("GtkListBox, 1,000", plain);
        listP95.push_back(plain.p95Ms);
    }
    const double feedScroll = medianOf(feedP95), listScroll = medianOf(listP95);
    std::printf("median p95: feed %.2f ms, list box %.2f ms (ratio %.2f)\n", feedScroll, listScroll,
                listScroll > 0 ? feedScroll / listScroll : 0.0);
    ok &= verdict(feedScroll <= listScroll * 1.5, "scrolling 1,000 feed tiles: p95 frame within 1.5 times the list box's");
    g_object_unref(labels);

    // A page of 20 tiles against 20 rows of a label and an image.
    std::vector<PostablePtr> page;
    for (int i = 0; i < 200; ++i) page.push_back(benchPost(i));
    std::vector<double> tilesMs, rowsMs;
    for (int round = 0; round < kRounds; ++round) {
        tilesMs.push_back(addPages(bench.window, holder, *bench.frames, [&](int i) {
            return GTK_WIDGET(
                makePostableFeedTile(page[static_cast<std::size_t>(i)], "me", FeedType::global, std::nullopt)->gobj());
        }));
        rowsMs.push_back(addPages(bench.window, holder, *bench.frames, [](int i) {
            GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, 8);
            gtk_box_pack_start(GTK_BOX(row), gtk_image_new_from_icon_name("image-x-generic", GTK_ICON_SIZE_DIALOG),
                               FALSE, FALSE, 0);
            gtk_box_pack_start(GTK_BOX(row), gtk_label_new(("Post " + std::to_string(i)).c_str()), FALSE, FALSE, 0);
            return row;
        }));
    }
    const double tiles = medianOf(tilesMs), rows = medianOf(rowsMs);
    std::printf("a page of 20: tiles %.2f ms, label and image rows %.2f ms (ratio %.2f)\n", tiles, rows,
                rows > 0 ? tiles / rows : 0.0);
    ok &= verdict(tiles <= rows * 3, "adding a page of 20 tiles within 3 times 20 rows of a label and an image");

    // The shimmer left running.
    {
        auto* shimmer = Gtk::make_managed<PostableShimmerFeedView>(900, 1);
        gtk_box_pack_start(GTK_BOX(holder), GTK_WIDGET(shimmer->gobj()), TRUE, TRUE, 0);
        gtk_widget_show_all(holder);
        runFor(0.5);
        const double cpu0 = processCpuSeconds();
        const gint64 t0 = g_get_monotonic_time();
        runFor(3.0);
        const double share =
            (processCpuSeconds() - cpu0) / (double(g_get_monotonic_time() - t0) / double(G_USEC_PER_SEC));
        std::printf("idle shimmer: %.1f %% of one core\n", share * 100);
        ok &= verdict(share < 0.05, "an idle shimmer under 5 % of one core");
        gtk_widget_destroy(GTK_WIDGET(shimmer->gobj()));
    }

    // The member search per keystroke.
    {
        const std::vector<UserModel> members = benchMembers(10000);
        const std::vector<std::string> typed = {"m", "ma", "mar", "marc", "marcu", "marcus", "o", "ok", "oka",
                                                "é", "él", "élo", "g", "ga", "gar", "garc"};
        std::vector<double> searchMs, scanMs;
        std::size_t sink = 0;
        for (int round = 0; round < kRounds; ++round) {
            auto t0 = std::chrono::steady_clock::now();
            for (const auto& q : typed) sink += mergeSearchResults(matchingMembers(members, q), {}).size();
            auto t1 = std::chrono::steady_clock::now();
            for (const auto& q : typed) {
                const std::string folded = searchFold(q);
                std::vector<const UserModel*> hits;
                for (const auto& m : members)
                    if (searchFold(m.displayName()).find(folded) != std::string::npos) hits.push_back(&m);
                sink += hits.size();
            }
            auto t2 = std::chrono::steady_clock::now();
            searchMs.push_back(std::chrono::duration<double, std::milli>(t1 - t0).count() / double(typed.size()));
            scanMs.push_back(std::chrono::duration<double, std::milli>(t2 - t1).count() / double(typed.size()));
        }
        const double search = medianOf(searchMs), scan = medianOf(scanMs);
        std::printf("10,000 members per keystroke: match and sort %.2f ms, folded scan %.2f ms (ratio %.2f) [%zu]\n",
                    search, scan, scan > 0 ? search / scan : 0.0, sink);
        ok &= verdict(search <= scan * 3, "matching and sorting 10,000 members within 3 times a case-folded scan");
    }
    printPeakResident();
    return ok ? 0 : 1;
}
