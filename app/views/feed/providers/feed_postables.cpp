#include "app/views/feed/providers/feed_postables.h"

#include <algorithm>

#include "app/models/cases/case_model.h"
#include "app/models/postable/article_model.h"
#include "app/models/postable/text_post_model.h"
#include "app/providers/user/current_uid_provider.h"
#include "app/providers/user/user_lookups.h"
#include "app/views/feed/providers/feed_providers.h"
#include "app/views/postable/postable_controller.h"
#include "platform/state/providers.h"

namespace quorvane {

using platform::Ref;

const char* feedTypeName(FeedType type) {
    switch (type) {
        case FeedType::global: return "global";
        case FeedType::following: return "following";
        case FeedType::personal: return "personal";
        case FeedType::favorite: return "favorite";
        case FeedType::featured: return "featured";
        case FeedType::personalFeatured: return "personalFeatured";
        case FeedType::space: return "space";
        case FeedType::other: return "other";
    }
    return "other";
}

std::optional<PostableFeedFilter> feedFilterOf(FeedType type) {
    switch (type) {
        case FeedType::personal: return PostableFeedFilter::personal;
        case FeedType::favorite: return PostableFeedFilter::favorites;
        case FeedType::following: return PostableFeedFilter::following;
        default: return std::nullopt;
    }
}

bool feedPages(FeedType type, const std::optional<std::string>& spaceId) {
    if (type == FeedType::global) return true;
    if (type == FeedType::space) return spaceId && !spaceId->empty();
    return feedFilterOf(type).has_value();
}

std::string toProviderArgText(const FeedKey& key) {
    return std::string(feedTypeName(key.type)) + "," + key.spaceId.value_or("null") + "," + key.uid.value_or("null");
}

bool isPublishedPost(const Postable& post) {
    if (auto* c = dynamic_cast<const CaseModel*>(&post)) return c->fields().published;
    if (auto* a = dynamic_cast<const ArticleModel*>(&post)) return a->fields().published;
    if (auto* t = dynamic_cast<const TextPostModel*>(&post)) return t->fields().published;
    return true;
}

bool isFeaturedCase(const Postable& post) {
    auto* c = dynamic_cast<const CaseModel*>(&post);
    return c && c->fields().featured;
}

namespace {

using Posts = std::vector<PostablePtr>;

template <class Keep>
FeedList keepOf(const FeedList& list, Keep keep) {
    if (!list.hasValue()) return list;
    Posts out;
    for (const auto& p : *list.valueOrNull())
        if (p && keep(*p)) out.push_back(p);
    if (list.hasError()) return FeedList::error(list.error(), out);
    return list.isLoading() ? FeedList::data(out).reloading() : FeedList::data(out);
}

// The filtered feed while it came from the server (its loading and errors
// too); none while the server has no filter, and the device filters.
std::optional<FeedList> serverItems(Ref ref, PostableFeedFilter filter) {
    const auto feed = ref.watch(filteredFeedProvider(filter));
    if (!feed.hasValue()) {
        if (feed.hasError()) return FeedList::error(feed.error());
        return FeedList::loading();
    }
    const FilteredFeedState& state = *feed.valueOrNull();
    if (!state.serverFiltered) return std::nullopt;
    if (feed.hasError()) return FeedList::error(feed.error(), state.items);
    return FeedList::data(state.items);
}

// The loaded posts `keep` takes for the signed-in member, once the member's
// id is known.
template <class Keep>
FeedList localForMember(Ref ref, Keep keep) {
    const auto uid = ref.watch(currentUIDAsyncProvider);
    const std::string* member = uid.valueOrNull();
    if (!member || member->empty()) return FeedList::loading();
    return keepOf(ref.watch(allPostablesProvider), [&](const Postable& p) { return keep(p, *member); });
}

FeedList spaceFeedOf(Ref ref, const std::optional<std::string>& spaceId) {
    if (!spaceId || spaceId->empty()) return FeedList::data({});
    const auto first = ref.watch(spacePostablesProvider(*spaceId));
    const SpaceFeedPagerState pager = ref.watch(spaceFeedPagerProvider(*spaceId));
    if (pager.items.empty()) return first;
    if (!first.hasValue()) return first.hasError() ? FeedList::error(first.error()) : FeedList::loading();
    Posts out = *first.valueOrNull();
    out.insert(out.end(), pager.items.begin(), pager.items.end());
    if (first.hasError()) return FeedList::error(first.error(), out);
    return first.isLoading() ? FeedList::data(out).reloading() : FeedList::data(out);
}

}  // namespace

const platform::Provider<FeedList> allPostablesProvider("allPostablesProvider", [](Ref ref) -> FeedList {
    const auto controller = ref.watch(postableControllerProvider);
    const PostableState* state = controller.valueOrNull();
    if (!state) return controller.hasError() ? FeedList::error(controller.error()) : FeedList::loading();
    if (state->status == StateStatus::loading) return FeedList::loading();
    if (state->status == StateStatus::error && state->postables.empty())
        return FeedList::error(std::make_exception_ptr(FeedLoadException()));
    return FeedList::data(state->postables);
});

const platform::Provider<FeedList> publishedPostablesProvider(
    "publishedPostablesProvider", [](Ref ref) -> FeedList {
        return keepOf(ref.watch(allPostablesProvider),
                      [](const Postable& p) { return isPublishedPost(p) && p.postKind() != PostKind::text; });
    });

const platform::Provider<FeedList> personalPostablesProvider(
    "personalPostablesProvider", [](Ref ref) -> FeedList {
        if (auto server = serverItems(ref, PostableFeedFilter::personal)) return *server;
        return localForMember(ref, [](const Postable& p, const std::string& me) {
            if (p.ownerId() != me) return false;
            return !(p.postKind() == PostKind::text && p.spaceId().has_value());
        });
    });

const platform::Provider<FeedList> favoritePostablesProvider(
    "favoritePostablesProvider", [](Ref ref) -> FeedList {
        if (auto server = serverItems(ref, PostableFeedFilter::favorites)) return *server;
        try {
            return localForMember(ref, [](const Postable& p, const std::string& me) {
                const auto likers = p.favoriteUserIds();
                return std::find(likers.begin(), likers.end(), me) != likers.end();
            });
        } catch (...) {
            return FeedList::error(std::current_exception());
        }
    });

const platform::Provider<FeedList> followingPostablesProvider(
    "followingPostablesProvider", [](Ref ref) -> FeedList {
        if (auto server = serverItems(ref, PostableFeedFilter::following)) return *server;
        // The signed-in member as the member's controller holds it.
        const std::optional<UserModel> user = ref.watch(currentUserProvider);
        if (!user) return FeedList::data({});
        const std::vector<std::string> followed = user->followingUIDs();
        return keepOf(ref.watch(publishedPostablesProvider), [&](const Postable& p) {
            return std::find(followed.begin(), followed.end(), p.ownerId()) != followed.end();
        });
    });

const platform::ProviderFamily<FeedList, FeedKey> feedPostablesProvider(
    "feedPostablesProvider", [](Ref ref, FeedKey key) -> FeedList {
        switch (key.type) {
            case FeedType::global: return ref.watch(publishedPostablesProvider);
            case FeedType::following: return ref.watch(followingPostablesProvider);
            case FeedType::personal: return ref.watch(personalPostablesProvider);
            case FeedType::favorite: return ref.watch(favoritePostablesProvider);
            case FeedType::featured: return ref.watch(featuredCasesProvider(key.uid.value_or("")));
            case FeedType::personalFeatured: return ref.watch(personalFeaturedCasesProvider);
            case FeedType::space: return spaceFeedOf(ref, key.spaceId);
            case FeedType::other: return FeedList::data({});
        }
        return FeedList::data({});
    });

}  // namespace quorvane

namespace quorvane {

const platform::ProviderFamily<platform::AsyncValue<PostablePtr>, std::string> postableProvider(
    "postableProvider", [](Ref ref, std::string id) -> platform::AsyncValue<PostablePtr> {
        const FeedList published = ref.watch(publishedPostablesProvider);
        if (published.isLoading() && !published.hasValue()) return platform::AsyncValue<PostablePtr>::loading();
        if (const auto* posts = published.valueOrNull()) {
            for (const auto& p : *posts)
                if (p && p->id() == id) return platform::AsyncValue<PostablePtr>::data(p);
        }
        return ref.watch(postableFetchProvider(id));
    });

}  // namespace quorvane
