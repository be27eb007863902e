#include "app/config/di/feature_wiring.h"

#include "app/config/router/records/cases.h"
#include "app/config/router/router_hooks.h"
#include "app/services/auth/session/session_hooks.h"
#include "app/services/realtime/realtime_event_sink.h"
#include "app/views/auth/primer/notification_primer.h"
#include "app/views/feed/feed_page.h"
#include "app/views/feed/providers/feed_providers.h"
#include "app/views/main/main_page.h"
#include "app/views/postable/create_menu.h"
#include "app/views/postable/postable_controller.h"
#include "app/views/profile_photo/profile_photo_prompt.h"
#include "app/views/search/search_field.h"
#include "app/views/search/search_result_view.h"
#include "app/views/shared/deep_link/deep_link_recovery_screen.h"
#include "app/views/shared/tiles/tile_rules.h"
#include "app/views/spaces/widgets/space_tile.h"
#include "app/widgets/quorvane/theme_toggle_button.h"
#include "platform/router/route.h"

namespace quorvane {

// The posts' seams: both Create buttons open the create menu once the
// member may post, the image-comment route reached by a link offers the
// case, the realtime stream's feed events drop the space feeds, and the
// first feed counts as loaded once the post controller holds posts.
void wireFeed(FeatureWiring& wiring) {
    // The image-comment route's page: the view with the comment handed
    // over, the entry that offers the case without it.
    platform::PageBuilder withComment = wiring.router.pages[ImageCommentViewRoute::kName];
    wiring.router.pages[ImageCommentViewRoute::kName] = [withComment](platform::RouteContext& ctx,
                                                                      const platform::RouterState& s) -> Gtk::Widget* {
        if (s.extra.has_value()) return withComment ? withComment(ctx, s) : nullptr;
        return ImageCommentRouteEntry::buildPage(ctx, s);
    };

    // The tiles' text of the member's posts goes with the member.
    wiring.sessionSteps.purge.clearTileTextCache = [] { clearPostableMarkdownCache(); };

    wiring.mainPageSlots.desktopCreate = [](Gtk::Widget& context) {
        CreateButtonActions actions;
        actions.ensureProfilePhotoForPosting = [&context] { return ensureProfilePhotoForPosting(context); };
        actions.openCreateMenu = [&context] { openCreateMenu(context, defaultCreateMenuOptions(), true); };
        return actions;
    };
    wiring.mainPageSlots.mobileCreateButton = []() -> Gtk::Widget* { return Gtk::make_managed<MobileCreateButton>(); };

    // The home feed and the member's own posts on their tabs; the search
    // in both top bars, its results over the content.
    wiring.mainPageSlots.feedTabPage = [](platform::ProviderContainer* c) -> Gtk::Widget* {
        return Gtk::make_managed<FeedPage>(c);
    };
    wiring.mainPageSlots.personalTabPage = [](platform::ProviderContainer* c) -> Gtk::Widget* {
        return Gtk::make_managed<PersonalFeedPage>(c);
    };
    wiring.mainPageSlots.searchField = [](Gtk::Widget& context, bool phone,
                                          platform::ProviderContainer* c) -> Gtk::Widget* {
        SearchField::Params p;
        p.hint = phone ? "Search or ask Veska" : "Search";
        if (phone)
            p.ask = [&context, c](const std::optional<std::string>& text) {
                if (const MobileAskVeska ask = mainPageSlotsOf(c).mobileAskVeska) ask(context, "/", text.value_or(""));
            };
        return Gtk::make_managed<SearchField>(std::move(p), c);
    };
    wiring.mainPageSlots.searchResults = [](Gtk::Box& host, platform::ProviderContainer* c) {
        fillSearchResultsHost(host, c, [](const SpaceModel& space) -> Gtk::Widget* {
            return Gtk::make_managed<SpaceTile>(space);
        });
    };

    wiring.overrides.push_back(realtimeSpaceFeedsChangedProvider.overrideWith([](platform::Ref ref) {
        platform::ProviderContainer* container = &ref.container();
        return std::function<void(const std::vector<std::string>&)>([container](const std::vector<std::string>& ids) {
            std::vector<std::optional<std::string>> spaces(ids.begin(), ids.end());
            invalidateSpaceFeeds(invalidatorOf(*container), spaces);
        });
    }));
    wiring.overrides.push_back(firstFeedLoadedProvider.overrideWith([] {
        return std::make_shared<platform::StateController<bool>>(
            [](platform::Ref ref) { return ref.watch(postableControllerProvider).hasValue(); });
    }));
}

}  // namespace quorvane
