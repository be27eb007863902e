#include "app/config/router/chats_routes.h"

#include "app/config/router/feature_routes.h"
#include "app/widgets/shared/placeholder_page.h"
#include "app/config/router/route_builders.h"
#include "app/config/router/route_loading_page.h"
#include "app/config/router/router_hooks.h"
#include "app/widgets/quorvane/m_states.h"
#include "platform/router/router.h"

namespace quorvane {

using namespace platform;

MessagesPageRoute MessagesPageRoute::fromState(const RouterState& s) {
    MessagesPageRoute r;
    r.chatId = pathParam(s, "chatId");
    return r;
}

std::string MessagesPageRoute::location() const { return LocationBuilder().path("/chat").segment(chatId).build(); }

Gtk::Widget* MessagesPageRoute::build(RouteContext& ctx, const RouterState& s) const {
    return arrivedOrPlaceholder(ctx, s, "MessagesPage", {{"chatId", chatId}, {"standalone", "true"}});
}

ChatDetailsRoute ChatDetailsRoute::fromState(const RouterState& s) {
    ChatDetailsRoute r;
    r.chatId = pathParam(s, "chatId");
    r.messages = s.extra;
    return r;
}

std::string ChatDetailsRoute::location() const {
    return LocationBuilder().path("/chat").segment(chatId).path("/details").build();
}

Gtk::Widget* ChatDetailsRoute::build(RouteContext& ctx, const RouterState& s) const {
    return arrivedOrPlaceholder(ctx, s, "ChatDetailsPage", {{"chatId", chatId}, {"messages", messages.has_value() ? "given" : "(none)"}});
}

EditChatPageRoute EditChatPageRoute::fromState(const RouterState& s) {
    EditChatPageRoute r;
    r.chatId = pathParam(s, "chatId");
    return r;
}

std::string EditChatPageRoute::location() const {
    return LocationBuilder().path("/chat").segment(chatId).path("/edit").build();
}

Gtk::Widget* EditChatPageRoute::build(RouteContext& ctx, const RouterState& s) const {
    return arrivedOrPlaceholder(ctx, s, "EditChatPage", {{"chatId", chatId}});
}

CreateChatRoute CreateChatRoute::fromState(const RouterState& s) {
    CreateChatRoute r;
    r.uid = queryText(s, "uid");
    r.members = s.extra;
    return r;
}

std::string CreateChatRoute::location() const { return LocationBuilder().path("/create-chat").query("uid", uid).build(); }

Gtk::Widget* CreateChatRoute::build(RouteContext& ctx, const RouterState& s) const {
    return arrivedOrPlaceholder(ctx, s, "CreateChatPage",
                                {{"members", members.has_value() ? "given" : "(none)"}, {"uid", orNone(uid)}});
}

namespace {


// The chat's photos: the messages the navigation brought, else the chat's own.
Gtk::Widget* chatMediaRouteEntry(RouteContext& ctx, const std::string& chatId,
                                 const std::optional<ChatMediaMessages>& given) {
    auto mediaPage = [chatId, seams = featureRouteSeamsOf(ctx)](const ChatMediaMessages& messages) -> Gtk::Widget* {
        if (seams->chatMediaPage) return seams->chatMediaPage(chatId, messages);
        return placeholderPage("ChatMediaPage", {{"chatId", chatId}, {"messages", std::to_string(messages.size())}});
    };
    if (given) return mediaPage(*given);
    std::weak_ptr<Router> router = ctx.router().weak_from_this();
    auto load = [chatId, seams = featureRouteSeamsOf(ctx)] {
        const auto& seam = seams->chatMessages;
        return seam ? seam(chatId) : makeReadyFuture(ChatMediaMessages{});
    };
    auto error = [router, chatId](std::exception_ptr) {
        MErrorState::Params p;
        p.title = "Unable to load photos";
        p.icon = "error_outline";
        MButton::Params back;
        back.label = "Back";
        back.variant = MButtonVariant::secondary;
        back.key = "chat-media-back";
        back.onPressed = [router, chatId] {
            auto r = router.lock();
            if (!r) return;
            if (r->canPop())
                r->pop();
            else
                r->go("/chat/" + encodeComponent(chatId));
        };
        p.secondaryAction = back;
        return p;
    };
    // The chat's photos page has its own bar with Back.
    auto* page = Gtk::make_managed<LoadingRoutePage<ChatMediaMessages>>("Photos", load, mediaPage, error,
                                                                         bool(featureRouteSeamsOf(ctx)->chatMediaPage));
    page->set_name("chat-media-route");
    return page;
}

}  // namespace

std::vector<GoRoute> chatMediaRoutes() {
    GoRoute g;
    g.path = "/chat/:chatId/media";
    g.name = ChatRouteNames::media;
    g.builder = [](RouteContext& ctx, const RouterState& s) -> Gtk::Widget* {
        if (Gtk::Widget* page = arrivedPage(ctx, s, ChatRouteNames::media)) return page;
        return chatMediaRouteEntry(ctx, routeParam(s, "chatId"), extraIf<ChatMediaMessages>(s));
    };
    return {g};
}

}  // namespace quorvane
