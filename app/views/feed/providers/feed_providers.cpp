#include "app/views/feed/providers/feed_providers.h"

#include <set>
#include <unordered_set>

#include "app/models/cases/case_model.h"
#include "app/models/postable/article_model.h"
#include "app/models/postable/text_post_model.h"
#include "app/repositories/comments/comment_repository.h"
#include "app/repositories/follow/follow_repository.h"
#include "app/repositories/follow/follow_repository_provider.h"
#include "app/repositories/gallery/gallery_repository.h"
#include "app/repositories/gallery/gallery_repository_provider.h"
#include "app/repositories/postable/postable_repository_provider.h"
#include "app/services/error_reporting/error_kinds.h"
#include "app/services/error_reporting/sentry_service.h"
#include "platform/async/best_effort.h"
#include "platform/async/combinators.h"
#include "platform/async/developer_lines.h"
#include "platform/sentry/sentry.h"
#include "platform/state/providers.h"

namespace quorvane {

using platform::Future;

namespace {

struct Services {
    std::shared_ptr<PostableRepository> posts;
    std::shared_ptr<GalleryRepository> gallery;
    std::shared_ptr<FollowRepository> follows;
    std::shared_ptr<CommentRepository> comments;
    EnrichmentBreadcrumbs crumbs;
};

Services watchServices(const platform::Ref& ref) {
    return {ref.watch(postableRepositoryProvider), ref.watch(galleryRepositoryProvider),
            ref.watch(followRepositoryProvider), ref.watch(commentRepositoryProvider),
            ref.read(spaceFeedEnrichmentBreadcrumbsProvider)};
}

Services readServices(const platform::Ref& ref) {
    return {ref.read(postableRepositoryProvider), ref.read(galleryRepositoryProvider),
            ref.read(followRepositoryProvider), ref.read(commentRepositoryProvider),
            ref.read(spaceFeedEnrichmentBreadcrumbsProvider)};
}

Future<PostablePage> enrichedPage(Services s, Future<PostablePage> pending) {
    PostablePage page = co_await std::move(pending);
    auto enriching = enrichSpaceFeed(std::move(page.postables), s.comments, s.follows, s.gallery, s.crumbs);
    page.postables = co_await std::move(enriching);
    co_return page;
}

// The posts of `fresh` whose ids are neither in `shown` nor in `alsoShown`.
std::vector<PostablePtr> newOnly(const std::vector<PostablePtr>& shown, const std::vector<PostablePtr>& fresh,
                                 const std::vector<std::string>& alsoShown = {}) {
    std::unordered_set<std::string> seen(alsoShown.begin(), alsoShown.end());
    for (const auto& p : shown) seen.insert(p->id());
    std::vector<PostablePtr> out;
    for (const auto& p : fresh) {
        if (seen.insert(p->id()).second) out.push_back(p);
    }
    return out;
}

template <class T>
Future<T> logged(Future<T> pending, std::string concern, std::size_t idCount, EnrichmentBreadcrumbs crumbs) {
    std::exception_ptr failure;
    try {
        T value = co_await std::move(pending);
        co_return value;
    } catch (...) {
        failure = std::current_exception();
    }
    const std::string type = runtimeTypeNameOf(failure);
    if (crumbs) crumbs(spaceFeedEnrichmentBreadcrumb(concern, idCount, type));
    platform::DeveloperLines::write("enrichSpaceFeed fallback concern=" + concern +
                                    " idCount=" + std::to_string(idCount) + " type=" + type);
    co_return T{};
}

template <class T>
Future<T> started(const std::function<Future<T>()>& call) {
    try {
        return call();
    } catch (...) {
        return Future<T>::failed(std::current_exception());
    }
}

}  // namespace

// ---------------------------------------------------------------------------

FilteredFeedState FilteredFeedState::copyWith(bool paginating, std::optional<std::vector<PostablePtr>> newItems,
                                              std::optional<int> newNextPage, std::optional<bool> more) const {
    FilteredFeedState s = *this;
    s.isPaginating = paginating;
    if (newItems) s.items = std::move(*newItems);
    if (newNextPage) s.nextPage = *newNextPage;
    if (more) s.hasMore = *more;
    return s;
}

Future<FilteredFeedState> FilteredFeed::build() {
    auto self = shared_from_this();
    Services s = watchServices(ref());
    const PostableFeedFilter filter = filter_;
    try {
        auto pending = enrichedPage(s, s.posts->getFilteredPostables(filter, 1));
        PostablePage page = co_await std::move(pending);
        co_return FilteredFeedState{std::move(page.postables), page.page + 1, page.hasMore, false, true};
    } catch (const FilteredFeedUnavailable&) {
        // The filter has no feed of its own: the fallback state says so.
        platform::noteIgnoredFailure("filtered feed", std::current_exception());
    }
    co_return FilteredFeedState::fallback();
}

Future<void> FilteredFeed::fetchNextPage() {
    auto self = shared_from_this();
    const FilteredFeedState* current = state().valueOrNull();
    if (current == nullptr || !current->serverFiltered || current->isPaginating || !current->hasMore) co_return;
    Services s = readServices(ref());
    const int generation = generation_;
    const int asked = current->nextPage;
    setValue(current->copyWith(true));
    std::exception_ptr failure;
    try {
        auto pending = enrichedPage(s, s.posts->getFilteredPostables(filter_, asked));
        PostablePage page = co_await std::move(pending);
        if (!mounted() || generation != generation_ || state().valueOrNull() == nullptr) co_return;
        const FilteredFeedState now = *state().valueOrNull();
        std::vector<PostablePtr> kept = newOnly(now.items, page.postables);
        std::vector<PostablePtr> items = now.items;
        items.insert(items.end(), kept.begin(), kept.end());
        setValue(now.copyWith(false, std::move(items), page.page + 1, page.hasMore && !kept.empty()));
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (mounted() && generation == generation_ && state().valueOrNull() != nullptr) {
        setValue(state().valueOrNull()->copyWith(false));
    }
}

Future<FilteredFeedRefresh> FilteredFeed::refreshFeed() {
    auto self = shared_from_this();
    Services s = readServices(ref());
    const int generation = ++generation_;
    std::exception_ptr failure;
    try {
        auto pending = enrichedPage(s, s.posts->getFilteredPostables(filter_, 1));
        PostablePage page = co_await std::move(pending);
        if (mounted() && generation == generation_) {
            setValue(FilteredFeedState{std::move(page.postables), page.page + 1, page.hasMore, false, true});
        }
        co_return FilteredFeedRefresh::refreshed;
    } catch (const FilteredFeedUnavailable&) {
        if (mounted() && generation == generation_) setValue(FilteredFeedState::fallback());
        co_return FilteredFeedRefresh::unsupported;
    } catch (...) {
        failure = std::current_exception();
    }
    platform::sentry::Hint hint = reportHint("FilteredFeed", "refreshFeed()");
    hint.set("filter", std::string(postableFeedFilterName(filter_)));
    SentryService::instance().captureException(failure, std::move(hint));
    if (mounted() && generation == generation_) {
        if (const FilteredFeedState* now = state().valueOrNull(); now && now->isPaginating) {
            setValue(now->copyWith(false));
        }
    }
    co_return FilteredFeedRefresh::failed;
}

void FilteredFeed::patchItem(const std::string& id, const std::function<PostablePtr(const PostablePtr&)>& patch) {
    const FilteredFeedState* now = state().valueOrNull();
    if (now == nullptr || !now->serverFiltered) return;
    std::vector<PostablePtr> items = now->items;
    bool changed = false;
    for (auto& p : items) {
        if (!p || p->id() != id) continue;
        PostablePtr next = patch(p);
        if (!next || next == p) continue;
        p = std::move(next);
        changed = true;
    }
    if (changed) setValue(now->copyWith(now->isPaginating, std::move(items)));
}

const platform::AsyncNotifierProviderFamily<FilteredFeed, PostableFeedFilter> filteredFeedProvider(
    "filteredFeedProvider");

void patchFilteredFeeds(platform::ProviderContainer& container, const std::string& id,
                        const std::function<PostablePtr(const PostablePtr&)>& patch) {
    for (PostableFeedFilter filter :
         {PostableFeedFilter::all, PostableFeedFilter::personal, PostableFeedFilter::favorites, PostableFeedFilter::following}) {
        if (!platform::exists(container, filteredFeedProvider(filter))) continue;
        platform::notifier(container, filteredFeedProvider(filter))->patchItem(id, patch);
    }
}

// ---------------------------------------------------------------------------

SpaceFeedPagerState SpaceFeedPagerState::copyWith(bool paginating, std::optional<std::vector<PostablePtr>> newItems,
                                                  std::optional<int> newNextPage, std::optional<bool> more) const {
    SpaceFeedPagerState s = *this;
    s.isPaginating = paginating;
    if (newItems) s.items = std::move(*newItems);
    if (newNextPage) s.nextPage = *newNextPage;
    if (more) s.hasMore = *more;
    return s;
}

void SpaceFeedPager::recordFirstPage(const PostablePage& page) {
    firstPageIds_.clear();
    for (const auto& p : page.postables) firstPageIds_.push_back(p->id());
    setState(SpaceFeedPagerState{{}, page.page + 1, page.hasMore, false});
}

Future<void> SpaceFeedPager::fetchNextPage() {
    auto self = shared_from_this();
    if (!mounted() || state().isPaginating || !state().hasMore) co_return;
    Services s = readServices(ref());
    const int asked = state().nextPage;
    setState(state().copyWith(true));
    std::exception_ptr failure;
    try {
        auto pending = enrichedPage(s, s.posts->getSpacePostables(spaceId_, asked));
        PostablePage page = co_await std::move(pending);
        if (!mounted()) co_return;
        const SpaceFeedPagerState now = state();
        std::vector<PostablePtr> kept = newOnly(now.items, page.postables, firstPageIds_);
        std::vector<PostablePtr> items = now.items;
        items.insert(items.end(), kept.begin(), kept.end());
        setState(now.copyWith(false, std::move(items), page.page + 1, page.hasMore && !kept.empty()));
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    if (mounted()) setState(state().copyWith(false));
}

const platform::NotifierProviderFamily<SpaceFeedPager, std::string> spaceFeedPagerProvider("spaceFeedPagerProvider");

std::optional<SpaceFeedCache::Entry> SpaceFeedCache::lookup(const std::string& spaceId) {
    auto it = entries_.find(spaceId);
    if (it == entries_.end()) return std::nullopt;
    const auto age = clock_->now().microsecondsSinceEpoch() - it->second.fetchedAt.microsecondsSinceEpoch();
    if (age < std::chrono::duration_cast<std::chrono::microseconds>(kFreshFor).count()) return it->second;
    entries_.erase(it);
    return std::nullopt;
}

void SpaceFeedCache::store(const std::string& spaceId, std::vector<PostablePtr> items, PostablePage page) {
    entries_[spaceId] = Entry{clock_->now(), std::move(items), std::move(page)};
}

const platform::Provider<std::shared_ptr<SpaceFeedCache>> spaceFeedCacheProvider(
    "spaceFeedCacheProvider",
    [](platform::Ref ref) {
        return std::make_shared<SpaceFeedCache>(std::make_shared<platform::LoopClock>(ref.container().loop()));
    },
    platform::Lifetime::kept);

const platform::FutureProviderFamily<std::vector<PostablePtr>, std::string> spacePostablesProvider(
    "spacePostablesProvider", [](platform::Ref ref, std::string spaceId) -> Future<std::vector<PostablePtr>> {
        // Read, not watched: invalidateSpaceFeeds drops the page and the cache
        // together, and a watch would load the page a second time.
        std::shared_ptr<SpaceFeedCache> cache = ref.read(spaceFeedCacheProvider);
        if (auto entry = cache->lookup(spaceId)) {
            // One turn of the loop first, so watchers see the load begin.
            auto turn = platform::delay(platform::Duration::zero());
            co_await std::move(turn);
            if (ref.mounted()) ref.notifier(spaceFeedPagerProvider(spaceId))->recordFirstPage(entry->page);
            co_return entry->items;
        }
        Services s = watchServices(ref);
        auto pendingPage = s.posts->getSpacePostables(spaceId, 1);
        PostablePage page = co_await std::move(pendingPage);
        if (ref.mounted()) ref.notifier(spaceFeedPagerProvider(spaceId))->recordFirstPage(page);
        auto enriching = enrichSpaceFeed(page.postables, s.comments, s.follows, s.gallery, s.crumbs);
        std::vector<PostablePtr> items = co_await std::move(enriching);
        cache->store(spaceId, items, page);
        co_return items;
    });

// ---------------------------------------------------------------------------

const platform::Provider<EnrichmentBreadcrumbs> spaceFeedEnrichmentBreadcrumbsProvider(
    "spaceFeedEnrichmentBreadcrumbsProvider",
    [](platform::Ref) -> EnrichmentBreadcrumbs {
        return [](platform::sentry::Breadcrumb crumb) { platform::sentry::Sentry::addBreadcrumb(std::move(crumb)); };
    },
    platform::Lifetime::kept);

platform::sentry::Breadcrumb spaceFeedEnrichmentBreadcrumb(const std::string& concern, std::size_t idCount,
                                                           const std::string& typeName) {
    platform::sentry::Breadcrumb crumb;
    crumb.message = "enrichSpaceFeed fallback";
    crumb.category = "provider.enrichSpaceFeed";
    crumb.level = platform::sentry::Level::warning;
    platform::sentry::ValueMap data;
    data.set("concern", concern);
    data.set("idCount", static_cast<long long>(idCount));
    data.set("type", typeName);
    crumb.data = std::move(data);
    crumb.timestamp = std::chrono::time_point_cast<platform::Duration>(std::chrono::system_clock::now());
    return crumb;
}

Future<std::vector<PostablePtr>> enrichSpaceFeed(std::vector<PostablePtr> posts,
                                                 std::shared_ptr<CommentRepository> comments,
                                                 std::shared_ptr<FollowRepository> follows,
                                                 std::shared_ptr<GalleryRepository> gallery,
                                                 EnrichmentBreadcrumbs crumbs) {
    if (posts.empty()) co_return posts;
    std::vector<std::string> photoIds;
    std::vector<std::string> activityIds;
    for (const auto& p : posts) {
        if (p->postKind() == PostKind::cases && static_cast<const CaseModel&>(*p).photos().empty()) {
            photoIds.push_back(p->id());
        }
        if (!p->commentCount() || p->favoriteUserIds().empty()) activityIds.push_back(p->id());
    }
    Future<PhotosById> photos =
        photoIds.empty() ? Future<PhotosById>::ready({})
                         : logged(started<PhotosById>([&] {
                                      return gallery->getPhotosByParentBatch(
                                          photoIds, std::vector<ImageTier>{ImageTier::thumb, ImageTier::medium});
                                  }),
                                  "photos", photoIds.size(), crumbs);
    Future<LikesById> likes =
        activityIds.empty()
            ? Future<LikesById>::ready({})
            : logged(started<LikesById>([&] { return follows->getFollowersBatch(activityIds, FollowKind::post, FollowerTargetKind::postable); }),
                     "follows", activityIds.size(), crumbs);
    Future<CountsById> counts =
        activityIds.empty()
            ? Future<CountsById>::ready({})
            : logged(started<CountsById>([&] { return comments->getCommentCountsBatch(activityIds); }), "comments",
                     activityIds.size(), crumbs);
    PhotosById photoMap = co_await std::move(photos);
    LikesById likeMap = co_await std::move(likes);
    CountsById countMap = co_await std::move(counts);
    co_return applySpaceFeedEnrichment(posts, countMap, likeMap, photoMap);
}

std::vector<PostablePtr> applySpaceFeedEnrichment(const std::vector<PostablePtr>& posts, const CountsById& counts,
                                                  const LikesById& likes, const PhotosById& photos) {
    std::vector<PostablePtr> out;
    out.reserve(posts.size());
    for (const auto& p : posts) {
        std::optional<std::vector<FollowModel>> liked;
        if (auto it = likes.find(p->id()); it != likes.end()) liked = it->second;
        std::optional<int> count;
        if (auto it = counts.find(p->id()); it != counts.end()) count = it->second;
        switch (p->postKind()) {
            case PostKind::cases: {
                const auto& c = static_cast<const CaseModel&>(*p);
                std::optional<std::vector<PhotoModel>> fetched;
                if (c.photos().empty()) {
                    auto it = photos.find(p->id());
                    fetched = it != photos.end() ? it->second : std::vector<PhotoModel>{};
                }
                out.push_back(std::make_shared<CaseModel>(c.copyWith(
                    {.commentCount = count, .isCaseDetailsFetched = true, .likes = liked, .photos = fetched})));
                break;
            }
            case PostKind::articles:
                out.push_back(std::make_shared<ArticleModel>(
                    static_cast<const ArticleModel&>(*p).copyWith({.commentCount = count, .likes = liked})));
                break;
            case PostKind::text:
                out.push_back(liked ? std::make_shared<TextPostModel>(
                                          static_cast<const TextPostModel&>(*p).copyWith({.likes = liked}))
                                    : p);
                break;
            default:
                out.push_back(p);
        }
    }
    return out;
}

// ---------------------------------------------------------------------------

Invalidate invalidatorOf(platform::ProviderContainer& container) {
    return [&container](const platform::ProviderDefBase& def) { container.invalidate(def); };
}

void invalidateSpaceFeeds(const Invalidate& invalidate, const std::vector<std::optional<std::string>>& spaceIds) {
    std::set<std::string> seen;
    for (const auto& id : spaceIds) {
        if (!id || id->empty() || !seen.insert(*id).second) continue;
        invalidate(spacePostablesProvider(*id).def());
        invalidate(spaceFeedPagerProvider(*id).def());
    }
    if (!seen.empty()) invalidate(spaceFeedCacheProvider.def());
}

void invalidatePersonalFeed(const Invalidate& invalidate) {
    invalidate(filteredFeedProvider(PostableFeedFilter::personal).def());
}

// ---------------------------------------------------------------------------

namespace {
const char* failureText(PostableFetchFailure f) {
    switch (f) {
        case PostableFetchFailure::forbidden: return "post fetch failed: forbidden";
        case PostableFetchFailure::notFound: return "post fetch failed: not found";
        case PostableFetchFailure::unavailable: return "post fetch failed: unavailable";
    }
    return "post fetch failed";
}
}  // namespace

PostableFetchException::PostableFetchException(PostableFetchFailure f) : std::runtime_error(failureText(f)), failure(f) {}

const platform::FutureProviderFamily<PostablePtr, std::string> postableFetchProvider(
    "postableFetchProvider", [](platform::Ref ref, std::string id) -> Future<PostablePtr> {
        std::shared_ptr<PostableRepository> posts = ref.watch(postableRepositoryProvider);
        PostableFetchResult result = PostableFetchFailure::unavailable;
        try {
            auto pending = posts->fetchPostableById(id);
            result = co_await std::move(pending);
        } catch (...) {
            throw PostableFetchException(PostableFetchFailure::unavailable);
        }
        if (auto* post = std::get_if<PostablePtr>(&result); post && *post) co_return *post;
        if (auto* failure = std::get_if<PostableFetchFailure>(&result)) throw PostableFetchException(*failure);
        throw PostableFetchException(PostableFetchFailure::notFound);
    },
    platform::Lifetime::autoDispose, nullptr);

// ---------------------------------------------------------------------------

int FeedUtils::getCrossAxisCount(std::string_view windowBreakpoint, double width) {
    if (windowBreakpoint == "DESKTOP") {
        width -= 260;
    } else if (windowBreakpoint == "TABLET") {
        width -= 100;
    }
    if (width < 550) return 1;
    if (width < 1000) return 2;
    if (width < 1300) return 3;
    return 4;
}

}  // namespace quorvane
