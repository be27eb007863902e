#include "app/views/feed/feed_rows.h"

#include <algorithm>

namespace quorvane {

std::vector<int> inlineFeedRows(int postCount, int moduleCount) {
    std::vector<int> rows;
    rows.reserve(static_cast<std::size_t>(std::max(0, postCount) + std::max(0, moduleCount)));
    int next = 0;
    for (int i = 0; i < postCount; ++i) {
        if (next < moduleCount && i == 5 * next + 3) {
            rows.push_back(~next);
            ++next;
        }
        rows.push_back(i);
    }
    return rows;
}

bool feedShowsGrid(double width, bool listOnly) { return !listOnly && width >= kFeedGridMinWidth; }

staggered_grid::StaggeredTile feedGridTile(const std::vector<PostablePtr>& posts, int index, int crossAxisCount,
                                           FeedType type) {
    const int count = static_cast<int>(posts.size());
    if (index >= count) return staggered_grid::StaggeredTile::extent(crossAxisCount, kFeedLoadingTileHeight);
    const auto& post = posts[static_cast<std::size_t>(index)];
    if (post && post->postKind() == PostKind::poll) return staggered_grid::StaggeredTile::fit(crossAxisCount);
    if (type == FeedType::space && count == 1) return staggered_grid::StaggeredTile::fit(crossAxisCount);
    return staggered_grid::StaggeredTile::fit(1);
}

std::vector<PhotoModel> feedThumbsAfter(const std::vector<PostablePtr>& posts, int index,
                                        std::vector<std::string>& seen) {
    std::vector<PhotoModel> out;
    const int end = std::min(static_cast<int>(posts.size()), index + 7);
    for (int j = index + 1; j < end; ++j) {
        const auto& post = posts[static_cast<std::size_t>(j)];
        if (!post) continue;
        auto cover = post->postImage();
        if (!cover || cover->id.empty()) continue;
        if (std::find(seen.begin(), seen.end(), cover->id) != seen.end()) continue;
        seen.push_back(cover->id);
        out.push_back(*cover);
    }
    return out;
}

}  // namespace quorvane
