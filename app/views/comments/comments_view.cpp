#include "app/views/comments/comments_view.h"

#include <gtkmm/image.h>
#include <gtkmm/popover.h>
#include <gtkmm/separator.h>
#include <gtkmm/stylecontext.h>

#include <algorithm>
#include <set>
#include <string_view>
#include <unordered_set>

#include "app/config/router/records/cases.h"
#include "app/models/enums/state_status.h"
#include "app/providers/user/user_lookups.h"
#include "app/providers/user/visible_users_tracker.h"
#include "app/services/error_reporting/sentry_service.h"
#include "app/utils/date_utils.h"
#include "app/views/cases/add_comment/add_comment_dialog.h"
#include "app/views/cases/add_comment/shared_to_spaces_provider.h"
#include "app/views/comments/comments_controller.h"
#include "app/views/comments/image_comment_view.h"
#include "app/views/comments/inline_comment_composer.h"
#include "app/views/shared/images/cached_image.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "app/widgets/shared/confirm_delete_dialog.h"
#include "platform/base/ascii.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/ui/discard_child.h"
#include "platform/ui/provider_binding.h"
#include "platform/ui/virtual_list.h"

namespace quorvane {

namespace {

Gtk::Label* commentsLabel(const std::string& text, const char* name = nullptr, bool dim = false) {
    auto* l = Gtk::make_managed<Gtk::Label>(text);
    l->set_halign(Gtk::ALIGN_START);
    l->set_xalign(0);
    if (name) l->set_name(name);
    if (dim) l->get_style_context()->add_class("dim-label");
    return l;
}

Gtk::Button* commentsTextButton(const std::string& text, const std::string& name) {
    auto* b = Gtk::make_managed<Gtk::Button>(text);
    b->set_relief(Gtk::RELIEF_NONE);
    b->set_name(name);
    b->set_halign(Gtk::ALIGN_START);
    return b;
}

void clearChildren(Gtk::Box& box) {
    for (Gtk::Widget* child : box.get_children()) platform::discardChild(box, *child);
}

void uiEvent(const char* name) { SentryService::instance().captureUIEvent(name); }

// The author's avatar: the profile photo, else the initials on a seeded disc.
Gtk::Widget* authorAvatar(const std::optional<UserModel>& author, const std::string& creatorId, double radius,
                          bool heldBytesOnly) {
    CachedImageParams p;
    if (author) {
        p = memberAvatarParams(*author, radius);
        if (heldBytesOnly && !(p.photo && p.photo->body && !p.photo->body->empty())) {
            p.photo.reset();
            p.imageUrl.reset();
        }
    } else {
        p.radius = radius;
        p.avatarSeed = creatorId;
        p.avatarInitials = "";
        p.excludeFromSemantics = true;
    }
    return Gtk::make_managed<CachedImage>(std::move(p));
}

// The member's own comments get a menu whose one item deletes.
Gtk::MenuButton* deleteMenu(const std::string& name, Gtk::Widget& context, std::function<void()> onDelete) {
    auto* menu = Gtk::make_managed<Gtk::MenuButton>();
    menu->set_name(name);
    menu->set_relief(Gtk::RELIEF_NONE);
    menu->add(*Gtk::make_managed<MIcon>("more_vert", 18));
    a11y::setName(*menu, "Comment options");
    auto* pop = Gtk::make_managed<Gtk::Popover>(*menu);
    auto* item = Gtk::make_managed<Gtk::Button>("Delete");
    item->set_name(name + "-delete");
    item->set_relief(Gtk::RELIEF_NONE);
    item->signal_clicked().connect([pop, &context, onDelete] {
        pop->popdown();
        uiEvent("DeleteCommentDialogOpened");
        ConfirmDeleteDialog::show(context, "Comment", onDelete).ignore();
    });
    pop->add(*item);
    item->show();
    menu->set_popover(*pop);
    return menu;
}

void deleteVia(const CommentTileContext& context, const Comment& comment) {
    uiEvent("DeleteCommentConfirmButtonPressed");
    if (!context.container) return;
    auto controller = platform::notifier(*context.container, commentsControllerProvider(context.postId));
    controller->deleteComment(comment.id, comment.commentType, context.postCreatorId, comment.postableId, context.postKind)
        .ignore();
}

platform::ProviderSubscription listenToAuthor(const CommentTileContext& context, const std::string& creatorId,
                                              platform::WidgetLifetime& lifetime, std::optional<UserModel>& author,
                                              std::function<void()> redraw) {
    if (!context.container) return {};
    auto alive = lifetime.token();
    auto subscription = platform::listen(*context.container, userByIdProvider(creatorId),
                                         [alive, &author, redraw](const auto*, const std::optional<UserModel>& next) {
                                             if (!alive) return;
                                             author = next;
                                             redraw();
                                         });
    author = platform::read(*context.container, userByIdProvider(creatorId));
    return subscription;
}

}  // namespace

std::string commentRepliesLabel(int count) {
    if (count < 1) return "";
    if (count == 1) return "1 reply";
    return std::to_string(count) + " replies";
}

// ---------------------------------------------------------------------------

CommentReplyBar::CommentReplyBar(std::string commentId, std::function<void()> onToggle, std::function<void()> onReply)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 4) {
    replies_ = commentsTextButton("", "comment-replies-" + commentId);
    replies_->signal_clicked().connect(onToggle);
    separator_ = commentsLabel("·", nullptr, true);
    reply_ = commentsTextButton("Reply", "comment-reply-" + commentId);
    reply_->signal_clicked().connect(onReply);
    pack_start(*replies_, Gtk::PACK_SHRINK);
    pack_start(*separator_, Gtk::PACK_SHRINK);
    pack_start(*reply_, Gtk::PACK_SHRINK);
    show_all();
    setReplies(0);
}

void CommentReplyBar::setCommentId(const std::string& commentId) {
    replies_->set_name("comment-replies-" + commentId);
    reply_->set_name("comment-reply-" + commentId);
}

void CommentReplyBar::setReplies(int count) {
    const bool any = count > 0;
    replies_->set_label(commentRepliesLabel(count));
    replies_->set_visible(any);
    separator_->set_visible(any);
}

// ---------------------------------------------------------------------------

NestedCommentTile::NestedCommentTile(Comment comment, const CommentTileContext& context)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 2), comment_(std::move(comment)), context_(context) {
    set_name("nested-comment-" + comment_.id);
    set_margin_start(40);
    if (auto watch = listenToAuthor(context_, comment_.creatorId, lifetime_, author_, [this] { redraw(); });
        watch.isActive())
        platform::ProviderBinding::keep(*this, std::move(watch));
    redraw();
}

void NestedCommentTile::update(const Comment& comment, const std::string& memberId) {
    if (comment == comment_ && memberId == context_.memberId) return;
    comment_ = comment;
    context_.memberId = memberId;
    redraw();
}

void NestedCommentTile::redraw() {
    clearChildren(*this);
    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    line->pack_start(*authorAvatar(author_, comment_.creatorId, 12, true), Gtk::PACK_SHRINK);
    line->pack_start(*commentsLabel(author_ ? author_->displayName() : ""), Gtk::PACK_SHRINK);
    line->pack_start(*commentsLabel(formatShortDate(comment_.createdAt), nullptr, true), Gtk::PACK_SHRINK);
    // Known to be the member's own only once the author is loaded.
    if (author_ && author_->id && !context_.memberId.empty() && *author_->id == context_.memberId) {
        const Comment c = comment_;
        const CommentTileContext ctx = context_;
        line->pack_end(*deleteMenu("nested-comment-menu-" + comment_.id, *this, [ctx, c] { deleteVia(ctx, c); }),
                       Gtk::PACK_SHRINK);
    }
    pack_start(*line, Gtk::PACK_SHRINK);
    if (comment_.commentText && !comment_.commentText->empty()) {
        auto* text = commentsLabel(*comment_.commentText);
        text->set_line_wrap(true);
        text->set_selectable(true);
        pack_start(*text, Gtk::PACK_SHRINK);
    }
    show_all();
}

// ---------------------------------------------------------------------------

CommentTile::CommentTile(const CommentTileContext& context)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 4), context_(context) {
    get_style_context()->add_class("comment-tile");
    build();
}

CommentTile::~CommentTile() {
    lifetime_.end();
    authorWatch_.close();
}

void CommentTile::build() {
    card_ = Gtk::make_managed<Gtk::EventBox>();
    card_->set_visible_window(false);
    card_->signal_button_release_event().connect([this](GdkEventButton* e) {
        if (e->button != 1 || !comment_.photoModel) return false;
        openImage();
        return true;
    });
    body_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    card_->add(*body_);
    pack_start(*card_, Gtk::PACK_SHRINK);
    bar_ = Gtk::make_managed<CommentReplyBar>(
        comment_.id, [this] { toggleReplies(); },
        [this] {
            uiEvent("CommentReplyButtonPressed");
            if (!context_.container) return;
            AddCommentDialog::show(*this, *context_.container,
                                   {context_.postId, context_.postCreatorId, comment_.id, context_.postKind,
                                    comment_.spaceId})
                .ignore();
        });
    pack_start(*bar_, Gtk::PACK_SHRINK);
    replyList_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
    // Shown only while the reader has the replies open, whatever shows the tile.
    replyList_->set_no_show_all(true);
    pack_start(*replyList_, Gtk::PACK_SHRINK);
    show_all();
    replyList_->set_visible(false);
}

void CommentTile::watchAuthor() {
    authorWatch_.close();
    author_.reset();
    authorWatch_ = listenToAuthor(context_, comment_.creatorId, lifetime_, author_, [this] { redrawBody(); });
}

void CommentTile::bind(const Comment& comment, const std::vector<Comment>& replies, const std::string& memberId,
                       bool repliesShown) {
    if (bound_ && comment.id == comment_.id) {
        update(comment, replies, memberId);
        if (repliesShown != repliesShown_) setRepliesShown(repliesShown);
        return;
    }
    // Another comment: everything is drawn for it.
    bound_ = true;
    const bool sameAuthor = !comment_.creatorId.empty() && comment.creatorId == comment_.creatorId;
    comment_ = comment;
    replies_ = replies;
    context_.memberId = memberId;
    set_name("comment-tile-" + comment_.id);
    bar_->setCommentId(comment_.id);
    if (!sameAuthor || !authorWatch_.isActive()) watchAuthor();
    redrawBody();
    bar_->setReplies(static_cast<int>(replies_.size()));
    repliesShown_ = repliesShown && !replies_.empty();
    redrawReplies();
}

void CommentTile::update(const Comment& comment, const std::vector<Comment>& replies, const std::string& memberId) {
    const bool bodyChanged = !(comment == comment_) || memberId != context_.memberId;
    const bool repliesChanged = replies != replies_;
    if (!bodyChanged && !repliesChanged) return;
    // Only the likes differ: the like button is redrawn, not the body.
    const bool likesOnly = bodyChanged && !repliesChanged && memberId == context_.memberId && like_ &&
                           comment.likedUserIds != comment_.likedUserIds &&
                           comment.copyWith(std::nullopt, std::nullopt, comment_.likedUserIds) == comment_;
    comment_ = comment;
    context_.memberId = memberId;
    if (likesOnly) {
        redrawLike();
        return;
    }
    if (bodyChanged) redrawBody();
    if (repliesChanged || bodyChanged) {
        replies_ = replies;
        bar_->setReplies(static_cast<int>(replies_.size()));
        redrawReplies();
    }
}

std::string CommentTile::nameText() const { return author_ ? author_->displayName() : ""; }

void CommentTile::toggleReplies() {
    if (replies_.empty()) return;
    setRepliesShown(!repliesShown_);
    if (onRepliesToggled_) onRepliesToggled_(comment_.id, repliesShown_);
}

void CommentTile::setRepliesShown(bool shown) {
    repliesShown_ = shown;
    replyList_->set_visible(repliesShown_);
    a11y::setExpanded(*bar_->repliesButton(), repliesShown_);
}

void CommentTile::pressLike() {
    if (!context_.container) return;
    auto controller = platform::notifier(*context_.container, commentsControllerProvider(context_.postId));
    if (comment_.isLikedBy(context_.memberId)) {
        uiEvent("UnlikeCommentButtonPressed");
        controller->unlike(comment_).ignore();
    } else {
        uiEvent("LikeCommentButtonPressed");
        controller->like(comment_).ignore();
    }
}

void CommentTile::openImage() {
    if (!comment_.photoModel) return;
    platform::Router* router = platform::routerOf(*this);
    if (!router) return;
    ImageCommentViewArguments args{comment_, author_};
    ImageCommentViewRoute route;
    route.caseId = comment_.postableId;
    route.arguments = args;
    route.push(*router).ignore();
}

void CommentTile::redrawBody() {
    clearChildren(*body_);
    auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    line->pack_start(*authorAvatar(author_, comment_.creatorId, 16, false), Gtk::PACK_SHRINK);
    auto* name = commentsLabel(author_ ? author_->displayName() : "");
    name->set_name("comment-author-" + comment_.id);
    line->pack_start(*name, Gtk::PACK_SHRINK);
    line->pack_start(*commentsLabel(formatShortDate(comment_.createdAt), nullptr, true), Gtk::PACK_SHRINK);
    if (!context_.memberId.empty() && comment_.creatorId == context_.memberId) {
        const Comment c = comment_;
        const CommentTileContext ctx = context_;
        line->pack_end(*deleteMenu("comment-menu-" + comment_.id, *this, [ctx, c] { deleteVia(ctx, c); }),
                       Gtk::PACK_SHRINK);
    }
    body_->pack_start(*line, Gtk::PACK_SHRINK);

    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    auto* content = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 4);
    if (comment_.photoModel) {
        CachedImageParams thumb;
        thumb.photo = comment_.photoModel;
        thumb.radius = 31;
        thumb.shape = ImageShape::rectangle;
        thumb.tier = ImageTier::thumb;
        thumb.brokenImageFallback = true;
        thumb.semanticLabel = "Comment image";
        auto* image = Gtk::make_managed<CachedImage>(std::move(thumb));
        image->set_name("comment-image-" + comment_.id);
        image->set_halign(Gtk::ALIGN_START);
        content->pack_start(*image, Gtk::PACK_SHRINK);
        a11y::setDescription(*card_, "Opens the comment's image");
    }
    if (comment_.commentText && !comment_.commentText->empty()) {
        auto* text = commentsLabel(*comment_.commentText);
        text->set_name("comment-text-" + comment_.id);
        text->set_line_wrap(true);
        text->set_selectable(true);
        content->pack_start(*text, Gtk::PACK_SHRINK);
    }
    row->pack_start(*content, Gtk::PACK_EXPAND_WIDGET);
    auto* like = Gtk::make_managed<Gtk::Button>();
    like->set_name("comment-like-" + comment_.id);
    like->set_relief(Gtk::RELIEF_NONE);
    auto* likeRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
    likeIcon_ = Gtk::make_managed<MIcon>("favorite_border", 18);
    likeRow->pack_start(*likeIcon_, Gtk::PACK_SHRINK);
    likeCount_ = Gtk::make_managed<Gtk::Label>("");
    // Room for four digits: a count that grows keeps the button's width.
    likeCount_->set_width_chars(4);
    likeCount_->set_xalign(0);
    likeRow->pack_start(*likeCount_, Gtk::PACK_SHRINK);
    like->add(*likeRow);
    like->signal_clicked().connect([this] { pressLike(); });
    like->set_valign(Gtk::ALIGN_START);
    like_ = like;
    redrawLike();
    row->pack_end(*like, Gtk::PACK_SHRINK);
    body_->pack_start(*row, Gtk::PACK_SHRINK);
    body_->show_all();
}

void CommentTile::redrawLike() {
    const bool liked = comment_.isLikedBy(context_.memberId);
    const std::size_t count = comment_.likedUserIds.size();
    likeIcon_->setIcon(liked ? "favorite" : "favorite_border");
    likeCount_->set_text(std::to_string(count));
    a11y::setName(*like_, std::string(liked ? "Liked" : "Like") + ", " + std::to_string(count) +
                              (count == 1 ? " like" : " likes"));
    a11y::setChecked(*like_, liked);
}

void CommentTile::redrawReplies() {
    clearChildren(*replyList_);
    for (const Comment& r : replies_) {
        auto* nested = Gtk::make_managed<NestedCommentTile>(r, context_);
        replyList_->pack_start(*nested, Gtk::PACK_SHRINK);
        nested->show_all();
    }
    replyList_->set_visible(repliesShown_);
    a11y::setExpanded(*bar_->repliesButton(), repliesShown_);
}

// ---------------------------------------------------------------------------

CommentsListView::CommentsListView(const CommentTileContext& context)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 0), context_(context) {
    set_name("comments-list");
    platform::VirtualList::RowBuilder rows;
    rows.create = [this](int) -> Gtk::Widget* {
        auto* tile = Gtk::make_managed<CommentTile>(context_);
        // The gap the thread keeps between its comments.
        tile->set_margin_bottom(12);
        tile->setOnRepliesToggled([this](const std::string& id, bool shown) {
            if (shown) expanded_.insert(id);
            else expanded_.erase(id);
            if (list_) list_->update(id);
        });
        return tile;
    };
    rows.bind = [this](Gtk::Widget& row, const std::string& key) {
        auto it = entries_.find(key);
        if (it == entries_.end()) return;
        static_cast<CommentTile&>(row).bind(*it->second.comment, it->second.replies, context_.memberId,
                                            expanded_.count(key) > 0);
    };
    rows.estimatedHeight = [](int) { return 96.0; };
    platform::VirtualList::Options options;
    options.inPageScroll = true;
    options.accessibleName = "Comments";
    list_ = platform::VirtualList::create(std::move(rows), std::move(options));
    pack_start(list_->widget(), Gtk::PACK_SHRINK);
    list_->widget().show();
}

std::size_t CommentsListView::commentCount() const { return list_->keys().size(); }
const std::vector<std::string>& CommentsListView::commentIds() const { return list_->keys(); }
std::size_t CommentsListView::builtCount() const { return list_->builtCount(); }

CommentTile* CommentsListView::tileOf(const std::string& id) const {
    return dynamic_cast<CommentTile*>(list_->rowContent(id));
}

CommentTile* CommentsListView::bringIntoView(const std::string& id) {
    if (!entries_.count(id)) return nullptr;
    list_->scrollToKey(id, 0.5);
    return tileOf(id);
}

void CommentsListView::setComments(const std::vector<CommentList::Item>& comments,
                                   const std::map<std::string, std::vector<Comment>>& repliesOf,
                                   const std::string& memberId) {
    static const std::vector<Comment> none;
    const bool memberChanged = memberId != context_.memberId;
    context_.memberId = memberId;
    auto repliesFor = [&](const Comment& c) -> const std::vector<Comment>& {
        if (repliesOf.empty()) return none;
        auto r = repliesOf.find(c.id);
        return r == repliesOf.end() ? none : r->second;
    };
    // Whether the entry still holds the comment as given.
    auto unchanged = [&](const Entry& e, const CommentList::Item& c, const std::vector<Comment>& replies) {
        return (e.comment == c || *e.comment == *c) && e.replies == replies;
    };
    std::vector<std::string> changed;
    const std::vector<std::string>& shown = list_->keys();
    bool sameOrder = shown.size() == comments.size();
    for (std::size_t i = 0; sameOrder && i < comments.size(); ++i) sameOrder = shown[i] == comments[i]->id;
    if (sameOrder) {
        // The common case (a like, a reply): entries change in place.
        for (const CommentList::Item& c : comments) {
            Entry& e = entries_.at(c->id);
            const std::vector<Comment>& replies = repliesFor(*c);
            if (unchanged(e, c, replies)) {
                e.comment = c;
                if (memberChanged) changed.push_back(c->id);
                continue;
            }
            e.comment = c;
            e.replies = replies;
            changed.push_back(c->id);
        }
        for (const std::string& id : changed) list_->update(id);
        return;
    }
    std::vector<std::string> keys;
    keys.reserve(comments.size());
    std::unordered_map<std::string, Entry> next;
    next.reserve(comments.size());
    for (const CommentList::Item& c : comments) {
        const std::vector<Comment>& replies = repliesFor(*c);
        keys.push_back(c->id);
        auto old = entries_.find(c->id);
        const bool same = old != entries_.end() && unchanged(old->second, c, replies);
        if (!same || memberChanged) changed.push_back(c->id);
        if (same) {
            old->second.comment = c;
            next.emplace(c->id, std::move(old->second));
        } else {
            next.emplace(c->id, Entry{c, replies});
        }
    }
    entries_ = std::move(next);
    for (auto it = expanded_.begin(); it != expanded_.end();) {
        if (entries_.count(*it)) ++it;
        else it = expanded_.erase(it);
    }
    list_->setKeys(std::move(keys));
    for (const std::string& id : changed) list_->update(id);
}

// ---------------------------------------------------------------------------

CommentsSpaceSection::CommentsSpaceSection(std::string spaceId, const CommentTileContext& context)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8), spaceId_(std::move(spaceId)), context_(context) {
    set_name("comments-space-" + spaceId_);
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    row->pack_start(*Gtk::make_managed<MIcon>("groups", 18), Gtk::PACK_SHRINK);
    title_ = commentsLabel("");
    title_->set_name("comments-space-title-" + spaceId_);
    title_->set_ellipsize(Pango::ELLIPSIZE_END);
    row->pack_start(*title_, Gtk::PACK_EXPAND_WIDGET);
    auto* add = Gtk::make_managed<Gtk::Button>();
    add->set_name("comments-space-add-" + spaceId_);
    add->set_relief(Gtk::RELIEF_NONE);
    auto* addRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
    addRow->pack_start(*Gtk::make_managed<MIcon>("reply", 16), Gtk::PACK_SHRINK);
    addRow->pack_start(*Gtk::make_managed<Gtk::Label>("Add comment"), Gtk::PACK_SHRINK);
    add->add(*addRow);
    add->signal_clicked().connect([this] {
        if (!context_.container) return;
        AddCommentDialog::show(*this, *context_.container,
                               {context_.postId, context_.postCreatorId, std::nullopt, context_.postKind, spaceId_})
            .ignore();
    });
    row->pack_end(*add, Gtk::PACK_SHRINK);
    pack_start(*row, Gtk::PACK_SHRINK);
    empty_ = commentsLabel("No comments in this space yet.", nullptr, true);
    empty_->set_name("comments-space-empty-" + spaceId_);
    pack_start(*empty_, Gtk::PACK_SHRINK);
    list_ = Gtk::make_managed<CommentsListView>(context_);
    pack_start(*list_, Gtk::PACK_SHRINK);
    show_all();
}

CommentsListView* CommentsSpaceSection::list() const { return list_; }

void CommentsSpaceSection::set(const std::string& title, const std::vector<CommentList::Item>& comments,
                               const std::map<std::string, std::vector<Comment>>& repliesOf,
                               const std::string& memberId) {
    title_->set_text(title);
    a11y::setName(*this, "Space " + title);
    list_->setComments(comments, repliesOf, memberId);
    empty_->set_visible(comments.empty());
    list_->set_visible(!comments.empty());
}

// ---------------------------------------------------------------------------

OlderCommentsFooter::OlderCommentsFooter(std::function<void()> onLoad) : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 0) {
    set_name("comments-older-footer");
    set_halign(Gtk::ALIGN_CENTER);
    spinner_ = Gtk::make_managed<Gtk::Spinner>();
    spinner_->set_name("comments-older-loading");
    a11y::setName(*spinner_, "Loading older comments");
    button_ = commentsTextButton("Show older comments", "comments-older");
    button_->signal_clicked().connect(onLoad);
    pack_start(*spinner_, Gtk::PACK_SHRINK);
    pack_start(*button_, Gtk::PACK_SHRINK);
    show_all();
}

void OlderCommentsFooter::set(bool isLoadingOlder, bool olderFailed) {
    spinner_->set_visible(isLoadingOlder);
    if (isLoadingOlder) spinner_->start();
    else spinner_->stop();
    button_->set_visible(!isLoadingOlder);
    // A label set again builds the button's child again.
    const Glib::ustring label = olderFailed ? "Couldn't load older comments. Try again" : "Show older comments";
    if (button_->get_label() != label) button_->set_label(label);
}

// ---------------------------------------------------------------------------

CommentsView::CommentsView(Params params)
    : Glib::ObjectBase("QuorvaneCommentsView"), Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12), params_(std::move(params)) {
    set_name("comments-view");
    context_.postId = params_.postId;
    context_.postCreatorId = params_.postCreatorId;
    context_.postKind = params_.postKind;

    header_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
    header_->set_name("comments-view-header");
    if (params_.likeCount) {
        auto* like = Gtk::make_managed<Gtk::Button>();
        like->set_name("comments-view-like");
        like->set_relief(Gtk::RELIEF_NONE);
        auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
        auto* heart = Gtk::make_managed<MIcon>(params_.isLiked ? "favorite" : "favorite_border", 18);
        if (params_.isLiked) heart->get_style_context()->add_class("error");
        row->pack_start(*heart, Gtk::PACK_SHRINK);
        row->pack_start(*Gtk::make_managed<Gtk::Label>("Likes: " + std::to_string(*params_.likeCount)), Gtk::PACK_SHRINK);
        like->add(*row);
        const int n = *params_.likeCount;
        a11y::setName(*like, std::string(params_.isLiked ? "Liked" : "Like") + ", " + std::to_string(n) +
                                 (n == 1 ? " like" : " likes"));
        a11y::setChecked(*like, params_.isLiked);
        like->signal_clicked().connect([this] {
            if (params_.onLikeTap) params_.onLikeTap();
        });
        header_->pack_start(*like, Gtk::PACK_SHRINK);
    }
    auto* label = Gtk::make_managed<Gtk::Button>();
    label->set_name("comments-view-label");
    label->set_relief(Gtk::RELIEF_NONE);
    auto* labelRow = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 4);
    labelRow->pack_start(*Gtk::make_managed<MIcon>("chat_bubble_outline", 18), Gtk::PACK_SHRINK);
    headerText_ = Gtk::make_managed<Gtk::Label>("Comments: 0");
    headerText_->set_name("comments-view-count");
    labelRow->pack_start(*headerText_, Gtk::PACK_SHRINK);
    label->add(*labelRow);
    label->signal_clicked().connect([this] {
        if (params_.onCommentsTap) params_.onCommentsTap();
    });
    header_->pack_start(*label, Gtk::PACK_SHRINK);
    pack_start(*header_, Gtk::PACK_SHRINK);
    pack_start(*Gtk::make_managed<Gtk::Separator>(), Gtk::PACK_SHRINK);
    if (params_.composer) pack_start(*params_.composer, Gtk::PACK_SHRINK);

    status_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 8);
    status_->set_name("comments-status");
    pack_start(*status_, Gtk::PACK_SHRINK);
    lists_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
    postList_ = Gtk::make_managed<CommentsListView>(context_);
    lists_->pack_start(*postList_, Gtk::PACK_SHRINK);
    sections_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 16);
    lists_->pack_start(*sections_, Gtk::PACK_SHRINK);
    pack_start(*lists_, Gtk::PACK_SHRINK);
    footer_ = Gtk::make_managed<OlderCommentsFooter>([this] {
        if (container_) platform::notifier(*container_, commentsControllerProvider(params_.postId))->loadOlder().ignore();
    });
    pack_start(*footer_, Gtk::PACK_SHRINK);
    show_all();
    lists_->set_visible(false);
    footer_->set_visible(false);
    setBody("loading");

    signal_hierarchy_changed().connect([this](Gtk::Widget*) { startWatching(); });
    signal_map().connect([this] { startWatching(); });
    startWatching();
}

CommentsView::~CommentsView() { lifetime_.end(); }

std::string CommentsView::headerLabel() const { return headerText_->get_text(); }

CommentTile* CommentsView::tileOf(const std::string& commentId) const {
    if (CommentTile* t = postList_->tileOf(commentId)) return t;
    for (const auto& [id, section] : sectionWidgets_) {
        (void)id;
        if (CommentTile* t = section->list()->tileOf(commentId)) return t;
    }
    return nullptr;
}

CommentTile* CommentsView::bringIntoView(const std::string& commentId) {
    if (CommentTile* t = postList_->bringIntoView(commentId)) return t;
    for (const auto& [id, section] : sectionWidgets_) {
        (void)id;
        if (CommentTile* t = section->list()->bringIntoView(commentId)) return t;
    }
    return nullptr;
}

void CommentsView::startWatching() {
    if (watching_) return;
    platform::ProviderContainer* c = platform::ProviderScope::of(*this);
    if (!c) return;
    watching_ = true;
    container_ = c;
    context_.container = c;
    postList_->setContainer(c);
    auto alive = lifetime_.token();
    const auto provider = commentsControllerProvider(params_.postId);
    platform::ProviderBinding::keep(*this, platform::listen(*c, provider, [this, alive](const auto*, const auto& v) {
                                        if (alive) showState(v.valueOrNull(), v.hasError() && !v.valueOrNull());
                                    }));
    const auto spaces = sharedToSpacesProvider(params_.postId);
    platform::ProviderBinding::keep(*this, platform::listen(*c, spaces, [this, alive](const auto*, const auto& v) {
                                        if (!alive) return;
                                        if (v.valueOrNull()) spaces_ = *v.valueOrNull();
                                        const auto now = platform::read(*container_, commentsControllerProvider(params_.postId));
                                        showState(now.valueOrNull(), now.hasError() && !now.valueOrNull());
                                    }));
    if (auto s = platform::read(*c, spaces); s.valueOrNull()) spaces_ = *s.valueOrNull();
    const auto now = platform::read(*c, provider);
    showState(now.valueOrNull(), now.hasError() && !now.valueOrNull());
}

void CommentsView::setBody(const std::string& which) {
    if (which == shownStatus_) return;
    shownStatus_ = which;
    clearChildren(*status_);
    if (which == "loading") {
        auto* spinner = Gtk::make_managed<Gtk::Spinner>();
        spinner->set_name("comments-loading");
        a11y::setName(*spinner, "Loading comments");
        spinner->start();
        status_->pack_start(*spinner, Gtk::PACK_SHRINK);
    } else if (which == "failed") {
        auto* text = Gtk::make_managed<Gtk::Label>("Failed to load comments");
        text->set_name("comments-load-failed");
        status_->pack_start(*text, Gtk::PACK_SHRINK);
        auto* again = Gtk::make_managed<Gtk::Button>("Try again");
        again->set_name("comments-retry");
        again->set_halign(Gtk::ALIGN_CENTER);
        again->signal_clicked().connect([this] { retry(); });
        status_->pack_start(*again, Gtk::PACK_SHRINK);
    } else if (which == "empty") {
        auto* text = Gtk::make_managed<Gtk::Label>("No Comments");
        text->set_name("comments-empty");
        status_->pack_start(*text, Gtk::PACK_SHRINK);
    }
    status_->show_all();
    status_->set_visible(which != "none");
}

void CommentsView::retry() {
    if (container_) platform::invalidate(*container_, commentsControllerProvider(params_.postId));
}

void CommentsView::showState(const CommentsState* state, bool failedProvider) {
    if (state == nullptr || state->status == StateStatus::loading || state->status == StateStatus::idle) {
        headerText_->set_text("Comments: 0");
        setBody(failedProvider ? "failed" : "loading");
        lists_->set_visible(false);
        footer_->set_visible(false);
        return;
    }
    if (state->status == StateStatus::error) {
        headerText_->set_text("Comments: 0");
        setBody("failed");
        lists_->set_visible(false);
        footer_->set_visible(false);
        return;
    }
    const std::string memberId =
        platform::notifier(*container_, commentsControllerProvider(params_.postId))->memberId();
    context_.memberId = memberId;

    std::vector<CommentList::Item> topLevel;
    std::map<std::string, std::vector<Comment>> repliesOf;
    std::unordered_set<std::string_view> ids;
    std::set<std::string> authors;
    // Only replies need their parent looked up.
    if (std::any_of(state->comments.begin(), state->comments.end(), [](const Comment& c) { return c.parentId; })) {
        ids.reserve(state->comments.size());
        for (const Comment& c : state->comments) ids.insert(c.id);
    }
    const std::string* lastAuthor = nullptr;
    for (const CommentList::Item& item : state->comments.items()) {
        const Comment& c = *item;
        // Runs of one author are common: each is looked up once.
        if (!lastAuthor || *lastAuthor != c.creatorId) authors.insert(c.creatorId);
        lastAuthor = &c.creatorId;
        if (!c.parentId) topLevel.push_back(item);
        else if (ids.count(*c.parentId)) repliesOf[*c.parentId].push_back(c);
    }
    std::optional<std::string> origin;
    std::map<std::string, std::string> names;
    std::vector<std::string> sectionIds;
    if (spaces_) {
        for (const PostableSpace& s : *spaces_) {
            if (s.isOrigin && !origin) origin = s.spaceId;
            names[s.spaceId] = s.spaceName;
        }
        for (const PostableSpace& s : *spaces_)
            if (!s.isOrigin && std::find(sectionIds.begin(), sectionIds.end(), s.spaceId) == sectionIds.end())
                sectionIds.push_back(s.spaceId);
    }
    for (const CommentList::Item& c : topLevel) {
        if (!c->spaceId || (origin && *c->spaceId == *origin)) continue;
        if (std::find(sectionIds.begin(), sectionIds.end(), *c->spaceId) == sectionIds.end())
            sectionIds.push_back(*c->spaceId);
    }
    auto sortKey = [&](const std::string& id) {
        auto it = names.find(id);
        return platform::asciiLower(it == names.end() ? id : it->second);
    };
    std::stable_sort(sectionIds.begin(), sectionIds.end(),
                     [&](const std::string& a, const std::string& b) { return sortKey(a) < sortKey(b); });
    std::vector<CommentList::Item> postLevel;
    std::map<std::string, std::vector<CommentList::Item>> bySpace;
    for (const CommentList::Item& c : topLevel) {
        if (!c->spaceId || (origin && *c->spaceId == *origin)) postLevel.push_back(c);
        else bySpace[*c->spaceId].push_back(c);
    }
    headerText_->set_text("Comments: " + std::to_string(topLevel.size()) + (state->hasOlder ? "+" : ""));

    if (container_) {
        authors.erase("");
        if (!authors.empty()) platform::notifier(*container_, visibleUsersTrackerProvider)->addVisibleUsers(authors);
    }
    const bool anything = !topLevel.empty() || !sectionIds.empty();
    if (!anything) {
        setBody(params_.composer ? "none" : "empty");
        lists_->set_visible(false);
    } else {
        setBody("none");
        lists_->set_visible(true);
        postList_->setComments(postLevel, repliesOf, memberId);
        postList_->set_visible(!postLevel.empty());
        std::map<std::string, CommentsSpaceSection*> keep;
        for (const std::string& id : sectionIds) {
            auto it = sectionWidgets_.find(id);
            CommentsSpaceSection* section = nullptr;
            if (it != sectionWidgets_.end()) {
                section = it->second;
                sectionWidgets_.erase(it);
            } else {
                section = Gtk::make_managed<CommentsSpaceSection>(id, context_);
                sections_->pack_start(*section, Gtk::PACK_SHRINK);
            }
            auto name = names.find(id);
            section->set(name == names.end() ? "Space" : name->second, bySpace[id], repliesOf, memberId);
            keep[id] = section;
        }
        for (auto& [id, gone] : sectionWidgets_) platform::discardChild(*sections_, *gone);
        sectionWidgets_ = std::move(keep);
        for (std::size_t i = 0; i < sectionIds.size(); ++i)
            sections_->reorder_child(*sectionWidgets_[sectionIds[i]], static_cast<int>(i));
        sectionOrder_ = sectionIds;
    }
    footer_->set_visible(state->hasOlder);
    footer_->set(state->isLoadingOlder, state->olderFailed);
}

}  // namespace quorvane
