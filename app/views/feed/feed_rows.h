#pragma once
// How a feed lays out its posts: the list's rows with the home modules
// between posts, and the grid's tile of each post.
#include <optional>
#include <vector>

#include "app/models/postable/postable.h"
#include "app/staggered_grid/widgets/staggered_tile.h"
#include "app/views/feed/providers/feed_postables.h"

namespace quorvane {

// Post indexes in order, with module j (as ~j, a negative number) before
// post 5j+3; modules that would follow the last post are dropped.
std::vector<int> inlineFeedRows(int postCount, int moduleCount);

constexpr double kFeedGridMinWidth = 550;
constexpr double kFeedLoadingTileHeight = 56;
constexpr double kFeedListCacheExtent = 600;
constexpr double kFeedNextPageDistance = 300;

bool feedShowsGrid(double width, bool listOnly);

// The grid tile of item `index` of `posts` (the item after the last is the
// loading item).
staggered_grid::StaggeredTile feedGridTile(const std::vector<PostablePtr>& posts, int index, int crossAxisCount,
                                           FeedType type);

// The posts i+1 to i+6 with a cover photo not yet in `seen`; their ids join it.
std::vector<PhotoModel> feedThumbsAfter(const std::vector<PostablePtr>& posts, int index,
                                        std::vector<std::string>& seen);

}  // namespace quorvane
