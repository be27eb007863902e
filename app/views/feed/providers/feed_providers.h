#pragma once
// The feeds the screens watch: the server-filtered feeds with their signal
// to filter on the device instead, the paged space feeds with their
// first-page cache, the enrichment every feed page gets, the invalidation
// after a change, the single-post fetch and the feeds' column count.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "app/models/follow/follow_model.h"
#include "app/models/photo/photo_model.h"
#include "app/repositories/postable/postable_repository.h"
#include "platform/sentry/event.h"
#include "platform/state/async_notifier_provider.h"
#include "platform/state/notifier_provider.h"
#include "platform/time/clock.h"

namespace quorvane {

class CommentRepository;
class FollowRepository;
class GalleryRepository;

// ---------------------------------------------------------------------------
// Server-filtered feeds

struct FilteredFeedState {
    std::vector<PostablePtr> items;
    int nextPage = 2;
    bool hasMore = false;
    bool isPaginating = false;
    // False in the fallback state: the device filters the loaded posts.
    bool serverFiltered = false;

    static FilteredFeedState fallback() { return {}; }
    FilteredFeedState copyWith(bool paginating, std::optional<std::vector<PostablePtr>> newItems = {},
                               std::optional<int> newNextPage = {}, std::optional<bool> more = {}) const;
    bool operator==(const FilteredFeedState&) const = default;
};

enum class FilteredFeedRefresh { refreshed, unsupported, failed };

class FilteredFeed : public platform::AsyncNotifier<FilteredFeedState>,
                     public std::enable_shared_from_this<FilteredFeed> {
public:
    explicit FilteredFeed(PostableFeedFilter filter) : filter_(filter) {}
    platform::Future<FilteredFeedState> build() override;
    platform::Future<void> fetchNextPage();
    platform::Future<FilteredFeedRefresh> refreshFeed();
    // The listed post of that id as `patch` gives it back (a like taken, a
    // comment counted); nothing when the feed does not list it.
    void patchItem(const std::string& id, const std::function<PostablePtr(const PostablePtr&)>& patch);

private:
    PostableFeedFilter filter_;
    int generation_ = 0;
};

extern const platform::AsyncNotifierProviderFamily<FilteredFeed, PostableFeedFilter> filteredFeedProvider;

// `patch` applied to the post of that id in every server-filtered feed
// `container` holds; a feed not yet built is left alone.
void patchFilteredFeeds(platform::ProviderContainer& container, const std::string& id,
                        const std::function<PostablePtr(const PostablePtr&)>& patch);

// ---------------------------------------------------------------------------
// Space feeds

// Pages 2 and later of a space; the first page is spacePostablesProvider's.
struct SpaceFeedPagerState {
    std::vector<PostablePtr> items;
    int nextPage = 2;
    bool hasMore = false;
    bool isPaginating = false;
    SpaceFeedPagerState copyWith(bool paginating, std::optional<std::vector<PostablePtr>> newItems = {},
                                 std::optional<int> newNextPage = {}, std::optional<bool> more = {}) const;
    bool operator==(const SpaceFeedPagerState&) const = default;
};

class SpaceFeedPager : public platform::Notifier<SpaceFeedPagerState>,
                       public std::enable_shared_from_this<SpaceFeedPager> {
public:
    explicit SpaceFeedPager(std::string spaceId) : spaceId_(std::move(spaceId)) {}
    SpaceFeedPagerState build() override { return {}; }
    platform::Future<void> fetchNextPage();
    // Sets the pager from the space's first page. Later pages leave out the
    // first page's posts as well as their own, so no post shows twice.
    void recordFirstPage(const PostablePage& page);

private:
    std::string spaceId_;
    std::vector<std::string> firstPageIds_;
};

extern const platform::NotifierProviderFamily<SpaceFeedPager, std::string> spaceFeedPagerProvider;

// The enriched first pages of space feeds, fresh for 180 seconds.
class SpaceFeedCache {
public:
    struct Entry {
        platform::DateTime fetchedAt;
        std::vector<PostablePtr> items;
        PostablePage page;
    };
    static constexpr std::chrono::seconds kFreshFor{180};

    explicit SpaceFeedCache(std::shared_ptr<const platform::Clock> clock) : clock_(std::move(clock)) {}
    // A fresh entry; an older one is removed.
    std::optional<Entry> lookup(const std::string& spaceId);
    void store(const std::string& spaceId, std::vector<PostablePtr> items, PostablePage page);
    const platform::Clock& clock() const { return *clock_; }

private:
    std::shared_ptr<const platform::Clock> clock_;
    std::map<std::string, Entry> entries_;
};

extern const platform::Provider<std::shared_ptr<SpaceFeedCache>> spaceFeedCacheProvider;
// A space's first page, enriched: from the cache when fresh, else fetched.
extern const platform::FutureProviderFamily<std::vector<PostablePtr>, std::string> spacePostablesProvider;

// ---------------------------------------------------------------------------
// Enrichment of a feed page

using PhotosById = std::map<std::string, std::vector<PhotoModel>>;
using LikesById = std::map<std::string, std::vector<FollowModel>>;
using CountsById = std::map<std::string, int>;

// Where the enrichment's fallback breadcrumbs go.
using EnrichmentBreadcrumbs = std::function<void(platform::sentry::Breadcrumb)>;
// Kept; the error-reporting client's breadcrumbs unless overridden.
extern const platform::Provider<EnrichmentBreadcrumbs> spaceFeedEnrichmentBreadcrumbsProvider;

// Photos of the cases without photos, likes and comment counts of the posts
// without them, in three batch requests at once; a failed request leaves
// one breadcrumb in `crumbs` and the page without that concern.
platform::Future<std::vector<PostablePtr>> enrichSpaceFeed(std::vector<PostablePtr> posts,
                                                           std::shared_ptr<CommentRepository> comments,
                                                           std::shared_ptr<FollowRepository> follows,
                                                           std::shared_ptr<GalleryRepository> gallery,
                                                           EnrichmentBreadcrumbs crumbs);
std::vector<PostablePtr> applySpaceFeedEnrichment(const std::vector<PostablePtr>& posts, const CountsById& counts,
                                                  const LikesById& likes, const PhotosById& photos);

platform::sentry::Breadcrumb spaceFeedEnrichmentBreadcrumb(const std::string& concern, std::size_t idCount,
                                                           const std::string& typeName);

// ---------------------------------------------------------------------------
// Invalidation

using Invalidate = std::function<void(const platform::ProviderDefBase&)>;
Invalidate invalidatorOf(platform::ProviderContainer& container);

// Each new, non-empty id once: its first page and its pager; then the cache
// when any id was taken.
void invalidateSpaceFeeds(const Invalidate& invalidate, const std::vector<std::optional<std::string>>& spaceIds);
void invalidatePersonalFeed(const Invalidate& invalidate);

// ---------------------------------------------------------------------------
// One post by id

class PostableFetchException : public std::runtime_error {
public:
    explicit PostableFetchException(PostableFetchFailure failure);
    PostableFetchFailure failure;
};

// Never retried.
extern const platform::FutureProviderFamily<PostablePtr, std::string> postableFetchProvider;

// ---------------------------------------------------------------------------

struct FeedUtils {
    // Columns of a feed grid, 1 to 4, for a width inside a window of the
    // given breakpoint ("MOBILE", "TABLET", "DESKTOP").
    static int getCrossAxisCount(std::string_view windowBreakpoint, double width);
};

}  // namespace quorvane
