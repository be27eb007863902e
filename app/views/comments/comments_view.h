#pragma once
// The comments section under a case or an article: a header with the
// post's likes and the number of comments, an optional inline composer, the
// comments on the post itself, one thread per space the post is shared to,
// and a footer that loads older comments. It is laid out inside the page's
// own scrolling; nothing here scrolls by itself. Tiles are kept by comment
// id, so a change of one comment redraws that tile only.
#include <gtkmm/box.h>
#include <gtkmm/button.h>
#include <gtkmm/eventbox.h>
#include <gtkmm/label.h>
#include <gtkmm/menubutton.h>
#include <gtkmm/spinner.h>

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "app/models/comment/comment.h"
#include "app/models/enums/post_kind.h"
#include "app/models/postable/postable_space.h"
#include "app/models/user/user_model.h"
#include "app/views/comments/comments_controller.h"
#include "platform/async/lifetime.h"
#include "platform/state/provider_container.h"

namespace platform {
class ProviderContainer;
class VirtualList;
}

namespace quorvane {

class InlineCommentComposer;
class MIcon;

// "" below 1, "1 reply", "n replies".
std::string commentRepliesLabel(int count);

// What a tile needs of the section around it.
struct CommentTileContext {
    std::string postId;
    std::string postCreatorId;
    PostKind postKind = PostKind::cases;
    platform::ProviderContainer* container = nullptr;
    std::string memberId;
};

class CommentReplyBar : public Gtk::Box {
public:
    CommentReplyBar(std::string commentId, std::function<void()> onToggle, std::function<void()> onReply);
    void setReplies(int count);
    // The buttons' names follow the comment the bar is under.
    void setCommentId(const std::string& commentId);
    Gtk::Button* repliesButton() const { return replies_; }
    Gtk::Button* replyButton() const { return reply_; }

private:
    Gtk::Button* replies_ = nullptr;
    Gtk::Label* separator_ = nullptr;
    Gtk::Button* reply_ = nullptr;
};

class NestedCommentTile : public Gtk::Box {
public:
    NestedCommentTile(Comment comment, const CommentTileContext& context);
    void update(const Comment& comment, const std::string& memberId);

private:
    void redraw();
    Comment comment_;
    CommentTileContext context_;
    std::optional<UserModel> author_;
    platform::WidgetLifetime lifetime_;
};

// One comment with its replies. The list reuses a tile for the comments
// scrolled into view: `bind` draws another comment anew and redraws only
// what changed of the same one.
class CommentTile : public Gtk::Box {
public:
    explicit CommentTile(const CommentTileContext& context);
    ~CommentTile() override;
    void bind(const Comment& comment, const std::vector<Comment>& replies, const std::string& memberId,
              bool repliesShown);
    // Redraws only what changed of the comment shown.
    void update(const Comment& comment, const std::vector<Comment>& replies, const std::string& memberId);
    const Comment& comment() const { return comment_; }
    bool repliesShown() const { return repliesShown_; }
    void toggleReplies();
    // Told when the reader opens or closes the replies.
    void setOnRepliesToggled(std::function<void(const std::string& commentId, bool shown)> f) {
        onRepliesToggled_ = std::move(f);
    }
    // The like button's action, as a click gives it.
    void pressLike();
    std::string nameText() const;

private:
    void build();
    void watchAuthor();
    void redrawBody();
    // The like button alone, for a change of the likes only.
    void redrawLike();
    void redrawReplies();
    void setRepliesShown(bool shown);
    void openImage();

    Comment comment_;
    std::vector<Comment> replies_;
    CommentTileContext context_;
    std::optional<UserModel> author_;
    bool bound_ = false;
    bool repliesShown_ = false;
    std::function<void(const std::string&, bool)> onRepliesToggled_;
    Gtk::EventBox* card_ = nullptr;
    Gtk::Box* body_ = nullptr;
    CommentReplyBar* bar_ = nullptr;
    Gtk::Box* replyList_ = nullptr;
    Gtk::Button* like_ = nullptr;
    MIcon* likeIcon_ = nullptr;
    Gtk::Label* likeCount_ = nullptr;
    platform::ProviderSubscription authorWatch_;
    platform::WidgetLifetime lifetime_;
};

// The comments of a thread in the kit's virtual list, inside the page's own
// scrolling: only the tiles the page shows (and a margin) are built, and a
// change of one comment rebinds that comment's tile alone.
class CommentsListView : public Gtk::Box {
public:
    explicit CommentsListView(const CommentTileContext& context);
    // The comments in order; `repliesOf` gives each comment's replies.
    // Comments whose data and replies are unchanged are not touched.
    void setComments(const std::vector<CommentList::Item>& comments,
                     const std::map<std::string, std::vector<Comment>>& repliesOf, const std::string& memberId);
    // How many comments are listed (built or not).
    std::size_t commentCount() const;
    // The listed comments' ids in order.
    const std::vector<std::string>& commentIds() const;
    // Where the tiles made from now on read the post's controller.
    void setContainer(platform::ProviderContainer* container) { context_.container = container; }
    // The tile showing the comment, when it is built (near the view).
    CommentTile* tileOf(const std::string& id) const;
    // Scrolls the page until the comment shows and gives its tile.
    CommentTile* bringIntoView(const std::string& id);
    std::size_t builtCount() const;

private:
    struct Entry {
        CommentList::Item comment;
        std::vector<Comment> replies;
    };
    CommentTileContext context_;
    platform::VirtualList* list_ = nullptr;
    std::unordered_map<std::string, Entry> entries_;
    // Comments whose replies the reader opened.
    std::unordered_set<std::string> expanded_;
};

class CommentsSpaceSection : public Gtk::Box {
public:
    CommentsSpaceSection(std::string spaceId, const CommentTileContext& context);
    void set(const std::string& title, const std::vector<CommentList::Item>& comments,
             const std::map<std::string, std::vector<Comment>>& repliesOf, const std::string& memberId);
    CommentsListView* list() const;

private:
    std::string spaceId_;
    CommentTileContext context_;
    Gtk::Label* title_ = nullptr;
    Gtk::Label* empty_ = nullptr;
    CommentsListView* list_ = nullptr;
};

class OlderCommentsFooter : public Gtk::Box {
public:
    explicit OlderCommentsFooter(std::function<void()> onLoad);
    void set(bool isLoadingOlder, bool olderFailed);

private:
    Gtk::Spinner* spinner_ = nullptr;
    Gtk::Button* button_ = nullptr;
};

class CommentsView : public Gtk::Box {
public:
    struct Params {
        std::string postId;
        std::string postCreatorId;
        PostKind postKind = PostKind::cases;
        std::optional<int> likeCount;
        bool isLiked = false;
        std::function<void()> onLikeTap;
        std::function<void()> onCommentsTap;
        // Shown under the header; owned by the section.
        InlineCommentComposer* composer = nullptr;
    };
    explicit CommentsView(Params params);
    ~CommentsView() override;

    Gtk::Box* header() const { return header_; }
    std::string headerLabel() const;
    CommentsListView* postLevelList() const { return postList_; }
    // The space sections in the order shown.
    std::vector<std::string> sectionSpaceIds() const { return sectionOrder_; }
    CommentTile* tileOf(const std::string& commentId) const;
    // Scrolls the page to the comment (in any thread) and gives its tile.
    CommentTile* bringIntoView(const std::string& commentId);

private:
    void startWatching();
    void showState(const CommentsState* state, bool failedProvider);
    void setBody(const std::string& which);
    void retry();

    Params params_;
    platform::ProviderContainer* container_ = nullptr;
    CommentTileContext context_;
    std::optional<std::vector<PostableSpace>> spaces_;
    Gtk::Box* header_ = nullptr;
    Gtk::Label* headerText_ = nullptr;
    Gtk::Box* status_ = nullptr;
    Gtk::Box* lists_ = nullptr;
    CommentsListView* postList_ = nullptr;
    Gtk::Box* sections_ = nullptr;
    std::map<std::string, CommentsSpaceSection*> sectionWidgets_;
    std::vector<std::string> sectionOrder_;
    OlderCommentsFooter* footer_ = nullptr;
    std::string shownStatus_;
    bool watching_ = false;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
