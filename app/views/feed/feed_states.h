#pragma once
// The pieces a feed view shows besides its rows: the tile of one post by
// kind, the placeholder while the first page loads, the error with its
// retry and the empty view of each feed.
#include <gtkmm/box.h>

#include <functional>
#include <optional>
#include <string>

#include "app/models/postable/postable.h"
#include "app/views/feed/providers/feed_postables.h"

namespace platform {
class ProviderContainer;
}

namespace quorvane {

// The tile of one post: a shared post, a poll card ("poll-card-" and the
// post's id), a text post, or the post tile of a case or an article. The
// first one built marks the start-up journey's feed rows. With a container
// the post tile's like goes to the post controller.
Gtk::Widget* makePostableFeedTile(const PostablePtr& post, const std::string& currentUserId, FeedType type,
                                  const std::optional<std::string>& spaceId,
                                  platform::ProviderContainer* container = nullptr);

// The kinds of feed tile; a kept tile shows another post of its kind.
enum class FeedTileKind { postTile, textPost, sharedPost, poll };
FeedTileKind feedTileKindOf(const Postable& post);
// Shows `post` in a tile made by makePostableFeedTile for another post of
// the same kind; false (nothing changed) for a tile of another kind or a
// poll card with a request under way.
bool rebindPostableFeedTile(Gtk::Widget& tile, const PostablePtr& post, const std::string& currentUserId,
                            platform::ProviderContainer* container = nullptr);

// Titles, messages and actions of each feed's empty view.
struct EmptyFeedText {
    std::string title;
    std::string message;
    std::vector<std::pair<std::string, std::string>> actions;  // label, location
};
EmptyFeedText emptyFeedTextOf(FeedType type);

class EmptyFeedActionView : public Gtk::Box {
public:
    explicit EmptyFeedActionView(FeedType type);
};

// At widths of 550 and more a grid of 8 placeholder tiles in `columns`
// columns; narrower a list of 5.
class PostableShimmerFeedView : public Gtk::Box {
public:
    PostableShimmerFeedView(double width, int columns);
    int tileCount() const { return tiles_; }
    bool isGrid() const { return grid_; }

private:
    int tiles_ = 0;
    bool grid_ = false;
};

// "Could not load the feed." with a "Retry" button; releases the deferred
// start-up work when shown.
class FeedLoadErrorView : public Gtk::Box {
public:
    explicit FeedLoadErrorView(std::function<void()> onRetry);
};

// Retry of a failed feed: the space's feeds, or the filtered feed and the
// post controller.
void retryFeed(platform::ProviderContainer& container, FeedType type, const std::optional<std::string>& spaceId);

}  // namespace quorvane
