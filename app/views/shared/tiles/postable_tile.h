#pragma once
// The tile of a case or an article in a feed: the author header, the
// cover photo, the title and the like and comment counts. Tapping it opens
// the post's page.
#include <gtkmm/button.h>

#include <string>

#include "app/models/postable/postable.h"

namespace quorvane {

class PostableTile : public Gtk::Button {
public:
    PostableTile(PostablePtr post, std::string currentUserId);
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
};

}  // namespace quorvane
