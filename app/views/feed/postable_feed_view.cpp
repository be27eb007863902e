#include "app/views/feed/postable_feed_view.h"

#include <gtkmm/scrolledwindow.h>
#include <gtkmm/adjustment.h>
#include <gtkmm/spinner.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <set>

#include "app/core/startup_trace/journey_trace.h"
#include "app/providers/user/current_uid_provider.h"
#include "app/providers/user/visible_users_tracker.h"
#include "app/staggered_grid/staggered_grid.h"
#include "app/views/auth/widgets/auth_styles.h"
#include "app/views/feed/feed_rows.h"
#include "app/views/feed/feed_states.h"
#include "app/views/feed/home/home_cards.h"
#include "app/views/feed/providers/feed_providers.h"
#include "app/views/launcher/floating_launcher.h"
#include "app/views/postable/postable_controller.h"
#include "app/views/shared/images/progressive_feed_photo.h"
#include "platform/state/providers.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/pull_to_refresh.h"
#include "platform/ui/snackbar_host.h"
#include "platform/ui/virtual_list.h"

namespace quorvane {

using platform::Future;

namespace {

constexpr int kPostRow = 0;
constexpr int kModuleRow = 1;
constexpr int kLoadingRow = 2;
constexpr int kSpacerRow = 3;
// Post rows by the kind of tile they keep (kPostRow: a case without a cover
// photo). Cases and articles, with a cover or without, have rows of their
// own: a kept tile then shows the next post in the parts it already has.
constexpr int kTextPostRow = 4;
constexpr int kSharedPostRow = 5;
constexpr int kPollRow = 6;
constexpr int kCasePhotoRow = 7;
constexpr int kArticleRow = 8;
constexpr int kArticlePhotoRow = 9;

int postTileRowType(const Postable& post) {
    const bool cover = post.postImage().has_value();
    if (post.postKind() == PostKind::articles) return cover ? kArticlePhotoRow : kArticleRow;
    return cover ? kCasePhotoRow : kPostRow;
}
const std::string kModuleKeyPrefix = "feed-inline-module-";
const std::string kLoadingKey = "feed-loading";
// The space kept free below the last row for the floating launcher.
const std::string kBottomSpaceKey = "feed-bottom-space";

std::string feedWindowBreakpoint(Gtk::Widget& widget) {
    int width = widget.get_allocated_width();
    if (auto* top = dynamic_cast<Gtk::Window*>(widget.get_toplevel())) width = top->get_allocated_width();
    if (width <= 550) return "MOBILE";
    if (width <= 1000) return "TABLET";
    return "DESKTOP";
}

bool feedPaging(platform::ProviderContainer& c, const PostableFeedView::Params& p) {
    if (p.feedType == FeedType::space) {
        if (!p.spaceId || p.spaceId->empty()) return false;
        return platform::read(c, spaceFeedPagerProvider(*p.spaceId)).isPaginating;
    }
    if (auto filter = feedFilterOf(p.feedType)) {
        const auto feed = platform::read(c, filteredFeedProvider(*filter));
        return feed.valueOrNull() && feed.valueOrNull()->isPaginating;
    }
    if (p.feedType == FeedType::global) {
        const auto s = platform::read(c, postableControllerProvider);
        return s.valueOrNull() && s.valueOrNull()->isPaginating;
    }
    return false;
}

}  // namespace

PostableFeedView::PostableFeedView(Params params, platform::ProviderContainer* container)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), params_(std::move(params)) {
    // The base theme paints lists and plain buttons in its own light colours:
    // in the dark theme the posts would sit on white, their text dark.
    installScreenStyleOnce("postable-feed-view",
        ".postable-feed-scroll list { background-color: transparent; }\n"
        "button.postable-tile, button.text-post-row { color: @on_surface; }\n");
    set_name("postable-feed-view");
    for (Gtk::Widget* m : params_.inlineModules)
        if (m) m->reference();
    if (container) start(*container);
}

PostableFeedView::~PostableFeedView() {
    lifetime_.end();
    if (nextPageTimer_) nextPageTimer_->cancel();
    for (Gtk::Widget* m : params_.inlineModules) {
        if (!m) continue;
        if (auto* parent = m->get_parent()) parent->remove(*m);
        m->unreference();
    }
    if (container_) {
        platform::ProviderContainer* c = container_;
        // The tracker forgets what this view saw once the frame is over.
        platform::EventLoop::current().post([c] {
            try {
                if (c->exists(visibleUsersTrackerProvider.def())) platform::notifier(*c, visibleUsersTrackerProvider)->clear();
            } catch (...) {
            }
        });
    }
}

void PostableFeedView::on_map() {
    Gtk::Box::on_map();
    if (container_) return;
    if (platform::ProviderContainer* c = platform::ProviderScope::of(*this)) start(*c);
}

void PostableFeedView::on_size_allocate(Gtk::Allocation& allocation) {
    Gtk::Box::on_size_allocate(allocation);
    const double width = allocation.get_width();
    if (width == width_) return;
    width_ = width;
    if (!container_) return;
    const int columns = FeedUtils::getCrossAxisCount(feedWindowBreakpoint(*this), width);
    const bool wasGrid = shown_ == Shown::grid;
    const bool grid = feedShowsGrid(width, params_.listOnly);
    const bool changed = columns != columns_ || (posts_.size() && wasGrid != grid);
    columns_ = columns;
    if (changed || shown_ == Shown::shimmer) {
        auto alive = lifetime_.token();
        // Not inside the allocation: the new content is measured next frame.
        platform::EventLoop::current().post([this, alive] {
            if (alive) render();
        });
    }
}

void PostableFeedView::start(platform::ProviderContainer& container) {
    container_ = &container;
    try {
        currentUserId_ = platform::read(container, currentUIDProvider).value_or("");
    } catch (...) {
        currentUserId_.clear();
    }
    auto alive = lifetime_.token();
    const FeedKey key{params_.feedType, params_.spaceId, params_.uid};
    platform::ProviderBinding::watch(*this, container, feedPostablesProvider(key), [this, alive](const FeedList& list) {
        if (alive) showList(list);
    });
    auto pagingChanged = [this, alive](const auto&) {
        if (alive && container_) setPaging(feedPaging(*container_, params_));
    };
    if (params_.feedType == FeedType::space && params_.spaceId && !params_.spaceId->empty())
        platform::ProviderBinding::watch(*this, container, spaceFeedPagerProvider(*params_.spaceId), pagingChanged);
    else if (auto filter = feedFilterOf(params_.feedType))
        platform::ProviderBinding::watch(*this, container, filteredFeedProvider(*filter), pagingChanged);
    else if (params_.feedType == FeedType::global)
        platform::ProviderBinding::watch(*this, container, postableControllerProvider, pagingChanged);
}

void PostableFeedView::showList(const FeedList& list) {
    const bool hadPosts = !posts_.empty();
    // A reload, or a failed one, keeps the posts on screen.
    if (hadPosts && !list.hasValue() && (shown_ == Shown::list || shown_ == Shown::grid)) return;
    list_state_ = list;
    if (list.hasValue() && !(list.hasError() && !list.isLoading() && list.valueOrNull()->empty()))
        posts_ = *list.valueOrNull();
    else if (!list.isLoading() || !hadPosts)
        posts_.clear();
    if (list.hasValue() && !list.valueOrNull()->empty()) reportVisibleUsers();
    const bool samePostsShown = (shown_ == Shown::list || shown_ == Shown::grid) && !posts_.empty() &&
                                list.hasValue() && !list.hasError();
    if (samePostsShown)
        updatePosts();
    else
        render();
}

void PostableFeedView::setPaging(bool paging) {
    if (paging == paging_) return;
    paging_ = paging;
    if (shown_ == Shown::list || shown_ == Shown::grid) updatePosts();
}

void PostableFeedView::reportVisibleUsers() {
    if (!container_) return;
    std::set<std::string> owners;
    for (const auto& p : posts_)
        if (p && !p->ownerId().empty()) owners.insert(p->ownerId());
    if (owners.empty()) return;
    try {
        platform::notifier(*container_, visibleUsersTrackerProvider)->addVisibleUsers(owners);
    } catch (...) {
    }
}

void PostableFeedView::render() {
    if (!container_) return;
    columns_ = FeedUtils::getCrossAxisCount(feedWindowBreakpoint(*this), width_);
    const FeedList& list = list_state_;
    const bool showsPosts = !posts_.empty();
    if (!showsPosts && list.isLoading() && !list.hasError()) {
        // Clipped to the room it is given: the placeholder tiles would
        // otherwise hold the window taller than the screen (a space's tab
        // has no scrolled page around its feed).
        auto* clip = Gtk::make_managed<Gtk::ScrolledWindow>();
        clip->set_name("postable-shimmer-clip");
        clip->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_EXTERNAL);
        clip->set_propagate_natural_height(true);
        clip->add(*Gtk::make_managed<PostableShimmerFeedView>(width_, columns_));
        setContent(clip, Shown::shimmer);
        return;
    }
    if (!showsPosts && list.hasError()) {
        auto alive = lifetime_.token();
        auto* error = Gtk::make_managed<FeedLoadErrorView>([this, alive] {
            if (alive && container_) retryFeed(*container_, params_.feedType, params_.spaceId);
        });
        setContent(pullable(platform::makeCenteredScrollable(*error)), Shown::error);
        return;
    }
    if (!showsPosts) {
        JourneyTrace::instance().releaseStartupWork();
        Gtk::Widget* custom = params_.emptyBuilder ? params_.emptyBuilder() : nullptr;
        if (custom) {
            auto* ownScroll = dynamic_cast<Gtk::ScrolledWindow*>(custom);
            setContent(ownScroll ? pullable(*ownScroll) : custom, Shown::empty);
        } else {
            auto* empty = Gtk::make_managed<EmptyFeedActionView>(params_.feedType);
            setContent(pullable(platform::makeCenteredScrollable(*empty)), Shown::empty);
        }
        return;
    }
    buildPosts();
}

void PostableFeedView::setContent(Gtk::Widget* content, Shown shown) {
    // The modules outlive the rows that held them.
    for (Gtk::Widget* m : params_.inlineModules)
        if (m && m->get_parent()) m->get_parent()->remove(*m);
    if (content_) {
        GtkWidget* old = GTK_WIDGET(content_->gobj());
        if (shownPull_ && shownPull_->isRefreshing()) {
            // Its refresh still reports to it: it stays, hidden, until that ends.
            content_->hide();
            g_object_ref(old);
            shownPull_->refresh()
                .whenComplete([old] {
                    gtk_widget_destroy(old);
                    g_object_unref(old);
                })
                .ignore();
        } else {
            gtk_widget_destroy(old);
        }
    }
    content_ = content;
    shown_ = shown;
    shownPull_ = nextPull_;
    pull_ = nextPull_;
    nextPull_ = nullptr;
    if (shown != Shown::list) list_ = nullptr;
    if (shown != Shown::grid) grid_ = nullptr;
    if (shown != Shown::list && shown != Shown::grid) scrolled_ = nullptr;
    pack_start(*content_, Gtk::PACK_EXPAND_WIDGET);
    content_->show_all();
    // New content starts at the top.
    reportScrollOffset(0);
}

void PostableFeedView::reportScrollOffset(double offset) {
    if (offset == reportedOffset_) return;
    reportedOffset_ = offset;
    if (params_.onScrollOffset) params_.onScrollOffset(offset);
}

Gtk::Widget* PostableFeedView::pullable(Gtk::ScrolledWindow& scrolled) {
    nextPull_ = nullptr;
    if (params_.feedType == FeedType::other) return &scrolled;
    auto alive = lifetime_.token();
    nextPull_ = Gtk::make_managed<platform::PullToRefresh>(scrolled, [this, alive]() -> Future<void> {
        if (!alive) return platform::makeReadyFuture();
        return refresh();
    });
    return nextPull_;
}

std::vector<std::string> PostableFeedView::listKeys() const {
    std::vector<std::string> keys;
    const auto rows = inlineFeedRows(static_cast<int>(posts_.size()), static_cast<int>(params_.inlineModules.size()));
    keys.reserve(rows.size() + 1);
    for (int r : rows) {
        if (r < 0)
            keys.push_back(kModuleKeyPrefix + std::to_string(~r));
        else
            keys.push_back("post-" + posts_[static_cast<std::size_t>(r)]->id());
    }
    if (paging_) keys.push_back(kLoadingKey);
    if (bottomPadding_ > 0) keys.push_back(kBottomSpaceKey);
    return keys;
}

void PostableFeedView::buildPosts() {
    const bool grid = feedShowsGrid(width_, params_.listOnly);
    byKey_.clear();
    for (const auto& p : posts_) byKey_["post-" + p->id()] = p;
    auto* scrolled = Gtk::make_managed<Gtk::ScrolledWindow>();
    scrolled->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_ALWAYS);
    scrolled->set_name(grid ? "postable_grid_view" + std::to_string(columns_) : "postable_list_view");
    scrolled->get_style_context()->add_class("postable-feed-scroll");
    auto alive = lifetime_.token();
    const double bottom = FloatingLauncher::shellListBottomPadding(*this);
    bottomPadding_ = bottom;
    if (grid) {
        auto* g = staggered_grid::StaggeredGrid::countBuilder(
            columns_, [this](int i) { return buildPostRow(i); },
            static_cast<int>(posts_.size()) + (paging_ ? 1 : 0), EdgeInsets::only(12, 12, 12, 12 + bottom),
            [this](int i) {
                return std::optional(feedGridTile(posts_, i, columns_, params_.feedType));
            });
        scrolled->add(g->widget());
        grid_ = g;
        list_ = nullptr;
    } else {
        platform::VirtualList::RowBuilder b;
        b.typeOf = [this](const std::string& key) {
            if (key == kLoadingKey) return kLoadingRow;
            if (key == kBottomSpaceKey) return kSpacerRow;
            if (key.rfind(kModuleKeyPrefix, 0) == 0) return kModuleRow;
            auto it = byKey_.find(key);
            if (it == byKey_.end()) return kPostRow;
            switch (feedTileKindOf(*it->second)) {
                case FeedTileKind::postTile: return postTileRowType(*it->second);
                case FeedTileKind::textPost: return kTextPostRow;
                case FeedTileKind::sharedPost: return kSharedPostRow;
                case FeedTileKind::poll: return kPollRow;
            }
            return kPostRow;
        };
        b.create = [](int) -> Gtk::Widget* { return Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL); };
        b.bind = [this, alive](Gtk::Widget& row, const std::string& key) {
            if (!alive) return;
            auto& box = static_cast<Gtk::Box&>(row);
            // A kept row shows the next post of its kind in the tile it has.
            if (auto it = byKey_.find(key); it != byKey_.end()) {
                auto children = box.get_children();
                if (children.size() == 1 &&
                    std::find(params_.inlineModules.begin(), params_.inlineModules.end(), children[0]) ==
                        params_.inlineModules.end()) {
                    const int index = indexOfPost(it->second);
                    precacheThumbsAfter(index);
                    if (rebindPostableFeedTile(*children[0], it->second, currentUserId_, container_)) {
                        box.set_name(key);
                        return;
                    }
                }
            }
            for (Gtk::Widget* c : box.get_children()) {
                const bool module = std::find(params_.inlineModules.begin(), params_.inlineModules.end(), c) !=
                                    params_.inlineModules.end();
                // A tile goes with its binding; a module only leaves the row.
                if (module)
                    box.remove(*c);
                else
                    gtk_widget_destroy(GTK_WIDGET(c->gobj()));
            }
            box.set_name(key);
            if (key == kBottomSpaceKey) {
                box.set_size_request(-1, static_cast<int>(bottomPadding_));
            } else if (key == kLoadingKey) {
                auto* spinner = Gtk::make_managed<Gtk::Spinner>();
                spinner->set_name("feed-next-page-progress");
                spinner->set_size_request(24, 24);
                spinner->set_margin_top(16);
                spinner->set_margin_bottom(16);
                spinner->set_halign(Gtk::ALIGN_CENTER);
                spinner->start();
                box.pack_start(*spinner, Gtk::PACK_SHRINK);
            } else if (key.rfind(kModuleKeyPrefix, 0) == 0) {
                const auto j = static_cast<std::size_t>(std::stoi(key.substr(kModuleKeyPrefix.size())));
                if (j < params_.inlineModules.size() && params_.inlineModules[j]) {
                    Gtk::Widget* m = params_.inlineModules[j];
                    if (auto* parent = m->get_parent()) parent->remove(*m);
                    box.pack_start(*m, Gtk::PACK_SHRINK);
                }
            } else {
                auto it = byKey_.find(key);
                if (it == byKey_.end()) return;
                box.pack_start(*buildPostRow(indexOfPost(it->second)), Gtk::PACK_SHRINK);
            }
            box.show_all();
        };
        b.estimatedHeight = [this](int type) {
            if (type == kSpacerRow) return bottomPadding_;
            return type == kLoadingRow ? 56.0 : type == kModuleRow ? 160.0 : 320.0;
        };
        b.accessibleName = [this](const std::string& key) -> std::string {
            if (key == kLoadingKey) return "Loading more posts";
            if (key == kBottomSpaceKey) return "";
            auto it = byKey_.find(key);
            if (it == byKey_.end()) return key;
            return it->second->postDescription().value_or(key);
        };
        platform::VirtualList::Options o;
        o.cacheExtent = kFeedListCacheExtent;
        o.accessibleName = "Posts";
        auto* l = platform::VirtualList::create(std::move(b), o);
        scrolled->add(l->widget());
        l->setKeys(listKeys());
        list_ = l;
        grid_ = nullptr;
    }
    Gtk::Widget* content = pullable(*scrolled);
    setContent(content, grid ? Shown::grid : Shown::list);
    scrolled_ = scrolled;
    if (params_.onScrollOffset)
        scrolled->get_vadjustment()->signal_value_changed().connect([this, alive, scrolled] {
            if (alive) reportScrollOffset(scrolled->get_vadjustment()->get_value());
        });
    if (feedPages(params_.feedType, params_.spaceId)) {
        scrolled->get_vadjustment()->signal_value_changed().connect([this, alive] {
            if (alive) onScrolled();
        });
        scrolled->get_vadjustment()->signal_changed().connect([this, alive] {
            if (alive) onScrolled();
        });
    }
}

void PostableFeedView::updatePosts() {
    const bool grid = feedShowsGrid(width_, params_.listOnly);
    if ((grid && shown_ != Shown::grid) || (!grid && shown_ != Shown::list) || (grid && grid_->crossAxisCount() != columns_)) {
        render();
        return;
    }
    std::map<std::string, PostablePtr> previous = std::move(byKey_);
    byKey_.clear();
    for (const auto& p : posts_) byKey_["post-" + p->id()] = p;
    if (grid_) {
        grid_->update([this](int i) { return buildPostRow(i); }, static_cast<int>(posts_.size()) + (paging_ ? 1 : 0),
                      [this](int i) { return std::optional(feedGridTile(posts_, i, columns_, params_.feedType)); });
        return;
    }
    if (!list_) return;
    list_->setKeys(listKeys());
    for (const auto& [key, post] : byKey_) {
        auto it = previous.find(key);
        if (it != previous.end() && it->second != post) list_->update(key);
    }
}

int PostableFeedView::indexOfPost(const PostablePtr& post) const {
    int index = 0;
    for (std::size_t i = 0; i < posts_.size(); ++i)
        if (posts_[i] == post) index = static_cast<int>(i);
    return index;
}

Gtk::Widget* PostableFeedView::buildPostRow(int index) {
    if (index >= static_cast<int>(posts_.size())) {
        auto* spinner = Gtk::make_managed<Gtk::Spinner>();
        spinner->set_name("feed-next-page-progress");
        spinner->start();
        return spinner;
    }
    precacheThumbsAfter(index);
    return makePostableFeedTile(posts_[static_cast<std::size_t>(index)], currentUserId_, params_.feedType,
                                params_.spaceId, container_);
}

void PostableFeedView::precacheThumbsAfter(int index) {
    auto thumbs = feedThumbsAfter(posts_, index, precached_);
    if (!thumbs.empty() && container_) {
        auto alive = lifetime_.token();
        platform::ProviderContainer* c = container_;
        platform::EventLoop::current().post([alive, c, thumbs = std::move(thumbs)] {
            if (!alive) return;
            for (const auto& photo : thumbs) precacheFeedThumb(photo, c).ignore();
        });
    }
}

void PostableFeedView::onScrolled() {
    if (!scrolled_) return;
    auto adj = scrolled_->get_vadjustment();
    const double maxExtent = adj->get_upper() - adj->get_page_size();
    if (maxExtent <= 0) return;
    if (adj->get_value() < maxExtent - kFeedNextPageDistance) return;
    if (nextPageTimer_) nextPageTimer_->cancel();
    auto alive = lifetime_.token();
    nextPageTimer_ = platform::EventLoop::current().postDelayed(kNextPageDelay, [this, alive] {
        if (alive) fetchNextPage();
    });
}

void PostableFeedView::fetchNextPage() {
    nextPageTimer_.reset();
    if (!container_) return;
    if (params_.feedType == FeedType::space && params_.spaceId && !params_.spaceId->empty()) {
        platform::notifier(*container_, spaceFeedPagerProvider(*params_.spaceId))->fetchNextPage().ignore();
    } else if (auto filter = feedFilterOf(params_.feedType)) {
        platform::notifier(*container_, filteredFeedProvider(*filter))->fetchNextPage().ignore();
    } else {
        platform::notifier(*container_, postableControllerProvider)->fetchNextPage().ignore();
    }
}

Future<void> PostableFeedView::refresh() {
    auto alive = lifetime_.token();
    auto running = runRefresh();
    auto ok = co_await std::move(running);
    if (ok || !alive) co_return;
    if (auto* host = platform::SnackbarHost::of(*this)) {
        host->hideCurrentSnackbar();
        platform::SnackbarOptions o;
        o.message = kRefreshFailed;
        o.duration = std::chrono::seconds(4);
        host->showSnackbar(std::move(o));
    }
}

Future<bool> PostableFeedView::runRefresh() {
    if (!container_) co_return false;
    if (params_.onRefresh) {
        auto custom = params_.onRefresh();
        auto ok = co_await std::move(custom);
        co_return ok;
    }
    auto alive = lifetime_.token();
    platform::ProviderContainer& c = *container_;
    const FeedType type = params_.feedType;
    if (type == FeedType::global || type == FeedType::following) c.invalidate(thisWeekProvider.def());
    if (type == FeedType::space) {
        if (!params_.spaceId || params_.spaceId->empty()) co_return true;
        const std::string spaceId = *params_.spaceId;
        try {
            invalidateSpaceFeeds(invalidatorOf(c), {spaceId});
            auto first = platform::readFuture(c, spacePostablesProvider(spaceId));
            auto posts = co_await std::move(first);
            (void)posts;
            co_return true;
        } catch (...) {
            co_return false;
        }
    }
    if (auto filter = feedFilterOf(type); filter && !filteredRefreshUnsupported_) {
        auto feed = platform::notifier(c, filteredFeedProvider(*filter));
        auto refreshing = feed->refreshFeed();
        auto answer = co_await std::move(refreshing);
        if (answer != FilteredFeedRefresh::unsupported) co_return answer == FilteredFeedRefresh::refreshed;
        if (alive) filteredRefreshUnsupported_ = true;
        if (!alive) co_return false;
    }
    try {
        auto controller = platform::notifier(c, postableControllerProvider);
        auto refreshing = controller->refreshFeed();
        auto ok = co_await std::move(refreshing);
        co_return ok;
    } catch (...) {
        co_return false;
    }
}

}  // namespace quorvane
