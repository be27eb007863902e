#pragma once
// The list a feed view shows, by feed: the post controller's posts, the
// server-filtered feeds (or the loaded posts filtered on the device while
// the server has no filter), featured cases and a space's pages.
#include <compare>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/models/postable/postable.h"
#include "app/providers/cases/case_lists.h"
#include "app/repositories/postable/postable_repository.h"
#include "platform/state/async_value.h"
#include "platform/state/provider_types.h"

namespace quorvane {

enum class FeedType { global, following, personal, favorite, featured, personalFeatured, space, other };
const char* feedTypeName(FeedType type);

// The server filter a feed maps to, if any.
std::optional<PostableFeedFilter> feedFilterOf(FeedType type);
// Whether the feed asks for further pages.
bool feedPages(FeedType type, const std::optional<std::string>& spaceId);

struct FeedKey {
    FeedType type = FeedType::global;
    std::optional<std::string> spaceId;
    std::optional<std::string> uid;
    auto operator<=>(const FeedKey&) const = default;
    bool operator==(const FeedKey&) const = default;
};
std::string toProviderArgText(const FeedKey& key);

class FeedLoadException : public std::runtime_error {
public:
    FeedLoadException() : std::runtime_error("Could not load the feed.") {}
};

using FeedList = platform::AsyncValue<std::vector<PostablePtr>>;

// Published or not, whatever the kind.
bool isPublishedPost(const Postable& post);
bool isFeaturedCase(const Postable& post);

// Loading while the controller loads; FeedLoadException when it failed
// with nothing loaded; else the loaded posts.
extern const platform::Provider<FeedList> allPostablesProvider;
// Published posts other than text posts.
extern const platform::Provider<FeedList> publishedPostablesProvider;
extern const platform::Provider<FeedList> personalPostablesProvider;
extern const platform::Provider<FeedList> favoritePostablesProvider;
extern const platform::Provider<FeedList> followingPostablesProvider;
extern const platform::ProviderFamily<FeedList, FeedKey> feedPostablesProvider;
// One post: from the published posts when loaded there, else fetched by id
// (failing with PostableFetchException).
extern const platform::ProviderFamily<platform::AsyncValue<PostablePtr>, std::string> postableProvider;

}  // namespace quorvane
