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

Gtk::Widget* textPostTile(const TextPostModel& post) {
    auto* box = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 6);
    box->set_border_width(12);
    box->get_style_context()->add_class("text-post-tile");
    TextPostAuthorHeader::Params header;
    header.ownerId = post.ownerId();
    header.createdAt = post.createdAt();
    header.editedAt = post.fields().editedAt;
    box->pack_start(*Gtk::make_managed<TextPostAuthorHeader>(header), Gtk::PACK_SHRINK);
    auto* text = Gtk::make_managed<Gtk::Label>(post.content());
    text->set_xalign(0);
    text->set_line_wrap(true);
    text->set_selectable(false);
    box->pack_start(*text, Gtk::PACK_SHRINK);
    if (post.referencedPostId()) {
        box->set_name("shared-post-" + post.id());
        box->get_style_context()->add_class("shared-post-bubble");
        text->set_text("Shared a post");
    } else {
        box->set_name("text-post-" + post.id());
        // A tap (or Enter) shows the whole post.
        auto* row = Gtk::make_managed<Gtk::Button>();
        row->set_name("text-post-row-" + post.id());
        row->set_relief(Gtk::RELIEF_NONE);
        row->get_style_context()->add_class("text-post-row");
        row->add(*box);
        a11y::setName(*row, post.content().empty() ? std::string("Text post") : post.content());
        row->signal_clicked().connect([row, post] { TextPostDetailDialog::show(*row, post).ignore(); });
        return row;
    }
    return box;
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
        tile = textPostTile(*text);
    else {
        PostableTile::Options options;
        if (container) options.onLike = postableLikeAction(*container, post);
        // The comments: a case's page scrolled to them, an article's page.
        auto self = std::make_shared<Gtk::Widget*>(nullptr);
        options.onComment = [self, post] {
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
        tile = Gtk::make_managed<PostableTile>(post, currentUserId, options);
        *self = tile;
    }
    tile->show_all();
    return tile;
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
