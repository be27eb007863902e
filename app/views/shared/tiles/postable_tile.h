#pragma once
// The tile of a case or an article in a feed: the author header, the
// cover photo, the title and the like and comment counts. Tapping it opens
// the post's page.
#include <gtkmm/button.h>

#include <functional>
#include <optional>
#include <string>

#include "app/models/postable/postable.h"

namespace quorvane {

class PostableTile : public Gtk::Button {
public:
    struct Options {
        // Marked in the title and description when not empty.
        std::string highlightText;
        // Runs instead of opening the post's page; none with a null tap
        // (the tile then takes no clicks).
        std::optional<std::function<void()>> onTap;
        // The comment count shown (the post's own when unset).
        std::optional<int> commentCount;
        bool hideActionRow = false;
        bool showDescription = false;
    };
    PostableTile(PostablePtr post, std::string currentUserId);
    PostableTile(PostablePtr post, std::string currentUserId, Options options);
    const PostablePtr& post() const { return post_; }
    // The title shown ("Untitled" for none).
    static std::string titleOf(const Postable& post);
    // The page the tile opens.
    static std::string locationOf(const Postable& post);

protected:
    void on_clicked() override;

private:
    PostablePtr post_;
    std::string currentUserId_;
    Options options_;
};

}  // namespace quorvane
