// The comments section's like redraw at two sizes in one run: a like (and
// its unlike) on a comment among 2,000 loaded comments next to one among
// 20, each section in its own window under the same Xvfb. A sample is the
// time from the like button's press to the section laid out and drawn
// again (the optimistic state published, the tile updated, the window's
// size allocation and a full draw of the window); the two sizes alternate,
// medians of --runs (default 21). The target: within 1.5x.
// Prints the medians, the ratio, the peak resident size and a PASS/FAIL
// line; exits 1 on a FAIL.
//   bin/comments_like_bench [--runs N]
#include <cairo.h>
#include <gtk/gtk.h>
#include <gtkmm/main.h>
#include <gtkmm/scrolledwindow.h>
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
#include "app/repositories/comments/comment_repository.h"
#include "app/repositories/follow/follow_repository_provider.h"
#include "app/repositories/notifications/notification_repository_provider.h"
#include "app/repositories/gallery/gallery_repository_provider.h"
#include "app/repositories/postable/postable_repository_provider.h"
#include "app/views/comments/comments_controller.h"
#include "app/views/comments/comments_view.h"
#include "bench/ui/scroll_bench.h"
#include "platform/state/providers.h"
#include "platform/ui/provider_binding.h"
#include "tests/app/views/postable/fake_backend.h"

namespace {

using namespace quorvane;
using Clock = std::chrono::steady_clock;

constexpr const char* kMember = "bench-member";

// Every comment of the post in one answer, newest last.
class BenchComments final : public CommentRepository {
public:
    explicit BenchComments(std::size_t count) : count_(count) {}
    platform::Future<std::vector<Comment>> getCommentsByPost(std::string postId, std::optional<int>,
                                                            std::optional<int>) override {
        std::vector<Comment> out;
        out.reserve(count_);
        for (std::size_t i = 0; i < count_; ++i) {
            Comment c;
            c.id = postId + "-comment-" + std::to_string(i);
            c.creatorId = "author-" + std::to_string(i % 7);
            c.postableId = postId;
            c.createdAt = platform::DateTime::utc(2026, 1, 1).add(std::chrono::minutes(static_cast<int>(i)));
            c.commentType = CommentType::general;
            c.commentText = "Comment " + std::to_string(i + 1) + " of the bench thread, a line or two of text.";
            out.push_back(std::move(c));
        }
        return platform::Future<std::vector<Comment>>::ready(std::move(out));
    }
    platform::Future<std::map<std::string, int>> getCommentCountsBatch(std::vector<std::string>) override {
        return platform::Future<std::map<std::string, int>>::ready({});
    }

private:
    std::size_t count_;
};

void pump(platform::TestEventLoop& loop) {
    for (int i = 0; i < 4; ++i) {
        loop.runUntilIdle();
        while (gtk_events_pending()) gtk_main_iteration_do(false);
    }
}

struct Section {
    Section(platform::TestEventLoop& loop, std::size_t count) : calls{.loop = &loop}, count(count) {
        platform::ProviderContainer::Options o;
        o.overrides.push_back(commentRepositoryProvider.overrideWithValue(std::make_shared<BenchComments>(count)));
        o.overrides.push_back(followRepositoryProvider.overrideWithValue(std::make_shared<postable_fakes::FakeFollows>(calls)));
        o.overrides.push_back(galleryRepositoryProvider.overrideWithValue(std::make_shared<postable_fakes::FakeGallery>(calls)));
        o.overrides.push_back(
            notificationRepositoryProvider.overrideWithValue(std::make_shared<postable_fakes::FakeNotifications>(calls)));
        o.overrides.push_back(postableRepositoryProvider.overrideWithValue(std::make_shared<postable_fakes::FakePosts>(calls)));
        o.overrides.push_back(currentUIDAsyncProvider.overrideWithValue(std::string(kMember)));
        container = std::make_unique<platform::ProviderContainer>(std::move(o));
        postId = "bench-post-" + std::to_string(count);
        window = std::make_unique<Gtk::Window>();
        auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
        window->add(*scroller);
        platform::ProviderScope::attach(*scroller, *container);
        view = Gtk::make_managed<CommentsView>(
            CommentsView::Params{.postId = postId, .postCreatorId = "", .postKind = PostKind::cases, .likeCount = 0});
        scroller->add(*view);
        window->set_default_size(720, 900);
        window->show_all();
    }
    ~Section() {
        window.reset();
        container.reset();
    }
    bool loaded() const {
        const auto v = platform::read(*container, commentsControllerProvider(postId));
        return v.valueOrNull() && v.valueOrNull()->comments.size() == count;
    }
    // The newest comment: the top tile, in view.
    std::string target() const { return postId + "-comment-" + std::to_string(count - 1); }
    bool liked() const {
        const auto v = platform::read(*container, commentsControllerProvider(postId));
        for (const Comment& c : v.valueOrNull()->comments)
            if (c.id == target()) return !c.likedUserIds.empty();
        return false;
    }

    // One press of the like button to the window laid out and drawn.
    double pressMs(platform::TestEventLoop& loop, cairo_surface_t* surface) {
        CommentTile* tile = view->tileOf(target());
        if (!tile) {
            std::fprintf(stderr, "no tile for %s\n", target().c_str());
            std::exit(2);
        }
        const bool before = liked();
        const auto start = Clock::now();
        tile->pressLike();
        const auto t1 = Clock::now();
        loop.runUntilIdle();
        const auto t2 = Clock::now();
        while (gtk_events_pending()) gtk_main_iteration_do(false);
        const auto t3 = Clock::now();
        gtk_container_check_resize(GTK_CONTAINER(window->gobj()));
        const auto t4 = Clock::now();
        cairo_t* cr = cairo_create(surface);
        gtk_widget_draw(GTK_WIDGET(window->gobj()), cr);
        cairo_destroy(cr);
        if (std::getenv("BENCH_PHASES")) {
            auto d = [](auto a, auto b) { return std::chrono::duration<double, std::milli>(b - a).count(); };
            std::fprintf(stderr, "%zu: press %.2f idle %.2f gtk %.2f resize %.2f draw %.2f\n", count, d(start, t1),
                         d(t1, t2), d(t2, t3), d(t3, t4), d(t4, Clock::now()));
        }
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
        if (liked() == before) {
            std::fprintf(stderr, "the like of %s did not change the state\n", target().c_str());
            std::exit(2);
        }
        pump(loop);
        return ms;
    }

    postable_fakes::Calls calls;
    std::size_t count;
    std::string postId;
    std::unique_ptr<platform::ProviderContainer> container;
    std::unique_ptr<Gtk::Window> window;
    CommentsView* view = nullptr;
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    setvbuf(stdout, nullptr, _IOLBF, 0);
    int runs = 21;
    for (int i = 1; i + 1 < argc; ++i)
        if (std::strcmp(argv[i], "--runs") == 0) runs = std::max(1, std::atoi(argv[i + 1]));
    if (!gtk_init_check(&argc, &argv)) {
        std::fprintf(stderr, "comments_like_bench needs a display\n");
        return 2;
    }
    Gtk::Main::init_gtkmm_internals();
    platform::TestEventLoop loop;
    {
        Section few(loop, 20), many(loop, 2000);
        for (int i = 0; i < 200 && !(few.loaded() && many.loaded()); ++i) pump(loop);
        if (!few.loaded() || !many.loaded()) {
            std::fprintf(stderr, "the sections did not load\n");
            return 2;
        }
        pump(loop);
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 720, 900);
        few.pressMs(loop, surface);  // warm both once
        many.pressMs(loop, surface);
        std::vector<double> fewMs, manyMs;
        for (int r = 0; r < runs; ++r) {
            fewMs.push_back(few.pressMs(loop, surface));
            manyMs.push_back(many.pressMs(loop, surface));
        }
        cairo_surface_destroy(surface);
        const double a = median(fewMs), b = median(manyMs);
        const double ratio = b / a;
        std::printf("like redraw: among 20 comments %.2f ms, among 2,000 comments %.2f ms, ratio %.2f (medians of %d)\n",
                    a, b, ratio, runs);
        bench::printPeakResident();
        if (ratio <= 1.5) {
            std::printf("PASS a like among 2,000 comments redraws within 1.5x of one among 20\n");
        } else {
            std::printf("FAIL a like among 2,000 comments took %.2fx one among 20 (target 1.5x)\n", ratio);
        }
        loop.runUntilIdle();
        return ratio <= 1.5 ? 0 : 1;
    }
}
