#include "app/views/feed/feed_states.h"

#include <gtkmm/button.h>
#include <gtkmm/image.h>
#include <gtkmm/label.h>
#include <gtkmm/stylecontext.h>

#include <memory>

#include "app/config/router/records/cases.h"
#include "app/config/router/records/main.h"
#include "app/config/router/records/users.h"
#include "app/core/startup_trace/journey_trace.h"
#include "app/models/postable/poll_post_model.h"
#include "app/models/postable/text_post_model.h"
#include "app/staggered_grid/staggered_grid.h"
#include "app/views/feed/feed_rows.h"
#include "app/views/feed/providers/feed_providers.h"
#include "app/views/postable/postable_controller.h"
#include "app/views/postable/text_post_detail_dialog.h"
#include "app/views/shared/tiles/postable_tile.h"
#include "app/views/shared/user/owner_card.h"
#include "app/views/shared/widgets/small_views.h"
#include "app/views/spaces/polls/poll_card.h"
#include "app/widgets/quorvane/accessibility.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"

namespace quorvane {

namespace {

bool feedRowsMarked = false;

Gtk::Label* feedStateLabel(const std::string& text, const char* name, const char* cssClass) {
    auto* l = Gtk::make_managed<Gtk::Label>(text);
    l->set_name(name);
    l->set_line_wrap(true);
    l->set_justify(Gtk::JUSTIFY_CENTER);
    l->set_max_width_chars(48);
    if (cssClass) l->get_style_context()->add_class(cssClass);
    return l;
}

TextPostAuthorHeader::Params feedTextPostHeader(const TextPostModel& post) {
    TextPostAuthorHeader::Params header;
    header.ownerId = post.ownerId();
    header.createdAt = post.createdAt();
    header.editedAt = post.fields().editedAt;
    return header;
}

// A text post's row: a tap (or Enter) shows the whole post. Kept and shown
// again for the next text post that scrolls in.
class FeedTextPostRow final : public TileButton {
public:
    explicit FeedTextPostRow(const TextPostModel& post) {
        set_relief(Gtk::RELIEF_NONE);
        get_style_context()->add_class("text-post-row");
        box_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
        box_->set_border_width(12);
        box_->get_style_context()->add_class("text-post-tile");
        header_ = Gtk::make_managed<TextPostAuthorHeader>(feedTextPostHeader(post));
        box_->pack_start(*header_, Gtk::PACK_SHRINK);
        text_ = Gtk::make_managed<Gtk::Label>();
        text_->set_xalign(0);
        text_->set_line_wrap(true);
        text_->set_selectable(false);
        box_->pack_start(*text_, Gtk::PACK_SHRINK);
        add(*box_);
        show(post);
        signal_clicked().connect([this] {
            if (post_) TextPostDetailDialog::show(*this, *post_).ignore();
        });
    }
    void rebind(const TextPostModel& post) {
        if (post_ && post_->id() == post.id() && post_->content() == post.content() &&
            post_->ownerId() == post.ownerId() && post_->createdAt() == post.createdAt() &&
            post_->fields().editedAt == post.fields().editedAt)
            return;
        header_->setParams(feedTextPostHeader(post));
        show(post);
    }

private:
    void show(const TextPostModel& post) {
        post_ = std::make_unique<TextPostModel>(post);
        box_->set_name("text-post-" + post.id());
        set_name("text-post-row-" + post.id());
        text_->set_text(post.content());
        a11y::setName(*this, post.content().empty() ? std::string("Text post") : post.content());
    }

    Gtk::Box* box_ = nullptr;
    TextPostAuthorHeader* header_ = nullptr;
    Gtk::Label* text_ = nullptr;
    std::unique_ptr<TextPostModel> post_;
};

// A shared post's bubble: who shared and when. Kept and shown again for the
// next shared post that scrolls in.
class SharedPostBubble final : public Gtk::Box {
public:
    explicit SharedPostBubble(const TextPostModel& post) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6) {
        set_border_width(12);
        get_style_context()->add_class("text-post-tile");
        header_ = Gtk::make_managed<TextPostAuthorHeader>(feedTextPostHeader(post));
        pack_start(*header_, Gtk::PACK_SHRINK);
        auto* text = Gtk::make_managed<Gtk::Label>("Shared a post");
        text->set_xalign(0);
        text->set_line_wrap(true);
        text->set_selectable(false);
        pack_start(*text, Gtk::PACK_SHRINK);
        set_name("shared-post-" + post.id());
        get_style_context()->add_class("shared-post-bubble");
        shown_ = feedTextPostHeader(post);
    }
    void rebind(const TextPostModel& post) {
        set_name("shared-post-" + post.id());
        const TextPostAuthorHeader::Params header = feedTextPostHeader(post);
        if (header.ownerId == shown_.ownerId && header.createdAt == shown_.createdAt &&
            header.editedAt == shown_.editedAt)
            return;
        header_->setParams(header);
        shown_ = header;
    }

private:
    TextPostAuthorHeader* header_ = nullptr;
    TextPostAuthorHeader::Params shown_;
};

// The actions of the tile `*self` shows `post` in. The comments: a case's
// page scrolled to them, an article's page.
PostableTile::Options feedTileOptions(const PostablePtr& post, platform::ProviderContainer* container,
                                      std::shared_ptr<Gtk::Widget*> self) {
    PostableTile::Options options;
    if (container) options.onLike = postableLikeAction(*container, post);
    options.onComment = [self = std::move(self), post] {
        platform::Router* router = *self ? platform::routerOf(**self) : nullptr;
        if (!router) return;
        std::string location = PostableTile::locationOf(*post);
        if (post->postKind() == PostKind::cases) {
            CaseDetailPageRoute r;
            r.caseId = post->id();
            r.scrollToComments = true;
            location = r.location();
        }
        router->push(location).ignore();
    };
    return options;
}

}  // namespace

Gtk::Widget* makePostableFeedTile(const PostablePtr& post, const std::string& currentUserId, FeedType,
                                  const std::optional<std::string>& spaceId, platform::ProviderContainer* container) {
    if (!feedRowsMarked) {
        feedRowsMarked = true;
        JourneyTrace::instance().mark(JourneyMark::feedRows);
    }
    Gtk::Widget* tile = nullptr;
    if (auto* poll = dynamic_cast<const PollPostModel*>(post.get()))
        tile = Gtk::make_managed<PollCard>(PollCard::Params{*poll, spaceId, {}, nullptr});
    else if (auto* text = dynamic_cast<const TextPostModel*>(post.get()))
        tile = text->referencedPostId() ? static_cast<Gtk::Widget*>(Gtk::make_managed<SharedPostBubble>(*text))
                                        : Gtk::make_managed<FeedTextPostRow>(*text);
    else {
        auto self = std::make_shared<Gtk::Widget*>(nullptr);
        tile = Gtk::make_managed<PostableTile>(post, currentUserId, feedTileOptions(post, container, self));
        *self = tile;
    }
    tile->show_all();
    return tile;
}

FeedTileKind feedTileKindOf(const Postable& post) {
    if (dynamic_cast<const PollPostModel*>(&post)) return FeedTileKind::poll;
    if (auto* text = dynamic_cast<const TextPostModel*>(&post))
        return text->referencedPostId() ? FeedTileKind::sharedPost : FeedTileKind::textPost;
    return FeedTileKind::postTile;
}

bool rebindPostableFeedTile(Gtk::Widget& tile, const PostablePtr& post, const std::string& currentUserId,
                            platform::ProviderContainer* container) {
    if (auto* kept = dynamic_cast<PostableTile*>(&tile); kept && feedTileKindOf(*post) == FeedTileKind::postTile) {
        kept->rebind(post, currentUserId, feedTileOptions(post, container, std::make_shared<Gtk::Widget*>(kept)));
        return true;
    }
    auto* text = dynamic_cast<const TextPostModel*>(post.get());
    if (auto* row = dynamic_cast<FeedTextPostRow*>(&tile); row && text && !text->referencedPostId()) {
        row->rebind(*text);
        return true;
    }
    if (auto* bubble = dynamic_cast<SharedPostBubble*>(&tile); bubble && text && text->referencedPostId()) {
        bubble->rebind(*text);
        return true;
    }
    auto* card = dynamic_cast<PollCard*>(&tile);
    auto* poll = dynamic_cast<const PollPostModel*>(post.get());
    return card && poll && card->showPost(*poll);
}

EmptyFeedText emptyFeedTextOf(FeedType type) {
    const std::string create = CreateCasePageRoute{}.location();
    switch (type) {
        case FeedType::global:
            return {"No posts found!",
                    "It looks like currently there are no posts available. Keep checking back to see if any new "
                    "posts have been created.",
                    {{"Create a case", create}}};
        case FeedType::following: {
            MainPageRoute spaces;
            spaces.tab = "spaces";
            return {"No posts found!",
                    "Follow a user, event or join a space to see their posts.",
                    {{"Find colleagues", ColleaguesPageRoute{}.location()}, {"Browse spaces", spaces.location()}}};
        }
        case FeedType::personal:
            return {"No posts found!",
                    "It looks like you haven't created any posts yet. Create a case, article or event to see it here.",
                    {{"Create a case", create}}};
        case FeedType::favorite:
            return {"No posts found!",
                    "It looks like you haven't favorited any posts yet. Tap heart button on a post to favorite it.",
                    {}};
        case FeedType::featured:
            return {"No featured cases found!",
                    "It looks like this user hasn't created any featured cases yet. Keep checking back to see if any "
                    "new featured cases have been created.",
                    {}};
        case FeedType::personalFeatured:
            return {"No featured cases found!",
                    "It looks like you haven't marked any cases as featured yet. Mark a case as featured to see it "
                    "here.",
                    {}};
        case FeedType::space:
            return {"No posts found!", "It looks like this space doesn't have any posts yet.", {}};
        case FeedType::other: break;
    }
    return {"No posts found!",
            "It looks like there are no posts available. Keep checking back to see if any new posts have been "
            "created.",
            {}};
}

EmptyFeedActionView::EmptyFeedActionView(FeedType type) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12) {
    set_name("empty-feed-view");
    set_valign(Gtk::ALIGN_CENTER);
    const EmptyFeedText text = emptyFeedTextOf(type);
    auto* icon = Gtk::make_managed<Gtk::Image>();
    icon->set_from_icon_name("folder-documents-symbolic", Gtk::ICON_SIZE_DIALOG);
    a11y::exclude(*icon);
    pack_start(*icon, Gtk::PACK_SHRINK);
    pack_start(*feedStateLabel(text.title, "empty-feed-title", "title-3"), Gtk::PACK_SHRINK);
    pack_start(*feedStateLabel(text.message, "empty-feed-message", "dim-label"), Gtk::PACK_SHRINK);
    for (const auto& [label, location] : text.actions) {
        auto* b = Gtk::make_managed<Gtk::Button>(label);
        b->set_halign(Gtk::ALIGN_CENTER);
        b->set_name("empty-feed-action");
        b->signal_clicked().connect([b, location = location] {
            if (platform::Router* r = platform::routerOf(*b)) r->push(location).ignore();
        });
        pack_start(*b, Gtk::PACK_SHRINK);
    }
    show_all();
}

PostableShimmerFeedView::PostableShimmerFeedView(double width, int columns) : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
    set_name("postable-shimmer-feed");
    a11y::setName(*this, "Loading posts");
    grid_ = width >= kFeedGridMinWidth;
    if (grid_) {
        tiles_ = 8;
        auto* grid = staggered_grid::StaggeredGrid::countBuilder(
            std::max(1, columns), [](int) -> Gtk::Widget* { return Gtk::make_managed<PostableShimmerTile>(); },
            tiles_, EdgeInsets::all(12), [](int) { return std::optional(staggered_grid::StaggeredTile::fit(1)); });
        pack_start(grid->widget(), Gtk::PACK_EXPAND_WIDGET);
    } else {
        tiles_ = 5;
        // The feed view clips this to the room it is given.
        for (int i = 0; i < tiles_; ++i) pack_start(*Gtk::make_managed<PostableShimmerTile>(), Gtk::PACK_SHRINK);
    }
    show_all();
}

FeedLoadErrorView::FeedLoadErrorView(std::function<void()> onRetry) : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 12) {
    set_name("feed-load-error");
    set_valign(Gtk::ALIGN_CENTER);
    JourneyTrace::instance().releaseStartupWork();
    auto* icon = Gtk::make_managed<Gtk::Image>();
    icon->set_from_icon_name("dialog-error-symbolic", Gtk::ICON_SIZE_DIALOG);
    a11y::exclude(*icon);
    pack_start(*icon, Gtk::PACK_SHRINK);
    pack_start(*feedStateLabel("Could not load the feed.", "feed-load-error-message", nullptr), Gtk::PACK_SHRINK);
    auto* retry = Gtk::make_managed<Gtk::Button>("Retry");
    retry->set_name("feed-load-error-retry");
    retry->set_halign(Gtk::ALIGN_CENTER);
    retry->signal_clicked().connect(std::move(onRetry));
    pack_start(*retry, Gtk::PACK_SHRINK);
    show_all();
}

void retryFeed(platform::ProviderContainer& container, FeedType type, const std::optional<std::string>& spaceId) {
    if (type == FeedType::space) {
        if (spaceId && !spaceId->empty()) invalidateSpaceFeeds(invalidatorOf(container), {spaceId});
        return;
    }
    if (auto filter = feedFilterOf(type)) container.invalidate(filteredFeedProvider(*filter).def());
    container.invalidate(postableControllerProvider.def());
}

}  // namespace quorvane
