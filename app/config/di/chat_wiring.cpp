#include "app/config/di/feature_wiring.h"

#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "app/config/quorvane_app/session_services.h"
#include "app/config/router/records/development.h"
#include "app/config/router/router_hooks.h"
#include "app/flavors.h"
#include "app/providers/chat/total_unread_count.h"
#include "app/services/realtime/realtime_event_sink.h"
#include "app/views/chat/controller/chat_controller.h"
#include "app/views/chat/controller/unified_message_polling_controller.h"
#include "app/views/chat/controller/unread_messages_controller.h"
#include "app/views/chat/pages/chat_room_dev_page.h"
#include "app/views/chat/pages/chat_details_form.h"
#include "app/views/chat/pages/chat_details_page.h"
#include "app/views/chat/pages/chats_page.h"
#include "app/views/chat/pages/messages_page.h"
#include "app/views/main/main_page.h"
#include "app/config/router/feature_routes.h"
#include "app/config/router/route_builders.h"
#include "app/config/router/records/chats.h"
#include "app/views/chat/providers/chat_composite_providers.h"
#include "app/views/shared/user/user_view_seams.h"
#include "platform/state/providers.h"

namespace quorvane {

namespace {

// The rooms as the member views need them: none until the list has a value
// (loading or failed), then each room with its type and members.
std::optional<std::vector<DirectMessageRoom>> roomsForMemberViews(platform::Ref ref) {
    const platform::AsyncValue<std::vector<Chat>> shown = ref.watch(chatsProvider);
    const std::vector<Chat>* chats = shown.valueOrNull();
    if (!chats) return std::nullopt;
    std::vector<DirectMessageRoom> rooms;
    rooms.reserve(chats->size());
    for (const Chat& chat : *chats) {
        DirectMessageRoom room;
        room.id = chat.id;
        room.type = chat.roomType.value_or(ChatType::oneToOne);
        room.memberIds = chat.memberUIDs;
        rooms.push_back(std::move(room));
    }
    return rooms;
}

// The realtime layer's way into the message poll of the session signed in
// at the time of each call.
class ControllerRealtimeChatRefresh final : public RealtimeChatRefresh {
public:
    explicit ControllerRealtimeChatRefresh(platform::ProviderContainer& container) : container_(&container) {}
    std::optional<std::string> activeChatId() override {
        if (!platform::exists(*container_, unifiedMessagePollingControllerProvider)) return std::nullopt;
        return platform::notifier(*container_, unifiedMessagePollingControllerProvider)->activeChatId();
    }
    platform::Future<void> refreshActiveChat(const std::string& chatId) override {
        return platform::notifier(*container_, unifiedMessagePollingControllerProvider)->refreshActiveChatFromRealtime(chatId);
    }
    platform::Future<void> refreshChatList(bool refreshUnread) override {
        return platform::notifier(*container_, unifiedMessagePollingControllerProvider)
            ->refreshChatListFromRealtime(refreshUnread);
    }

private:
    platform::ProviderContainer* container_;
};

void applyPushedUnreadCounts(platform::ProviderContainer& container, const RealtimeUnreadCounts& counts) {
    if (!platform::exists(container, unreadMessagesControllerProvider)) return;
    std::map<std::string, std::int64_t> rooms(counts.rooms.begin(), counts.rooms.end());
    platform::notifier(container, unreadMessagesControllerProvider)
        ->applyRealtimeCounts(counts.removedChatIds, rooms, counts.snapshot, counts.total);
}

}  // namespace

void wireChat(FeatureWiring& wiring) {
    provideSessionService(wiring.sessionServices, "chatControllerProvider", chatControllerProvider);
    provideSessionService(wiring.sessionServices, "unreadMessagesControllerProvider", unreadMessagesControllerProvider);
    wiring.overrides.push_back(chatPollingStarterProvider.overrideWithValue([](const platform::Ref& ref) {
        ref.notifier(unifiedMessagePollingControllerProvider)->startPolling();
    }));
    wiring.overrides.push_back(
        totalUnreadCountProvider.overrideWith([](platform::Ref ref) { return ref.watch(unreadTotalOfControllerProvider); }));
    wiring.overrides.push_back(realtimeChatRefreshProvider.overrideWith([](platform::Ref ref) -> std::shared_ptr<RealtimeChatRefresh> {
        return std::make_shared<ControllerRealtimeChatRefresh>(ref.container());
    }));
    wiring.overrides.push_back(realtimeUnreadCountsSinkProvider.overrideWith([](platform::Ref ref) {
        platform::ProviderContainer* container = &ref.container();
        return std::function<void(const RealtimeUnreadCounts&)>(
            [container](const RealtimeUnreadCounts& counts) { applyPushedUnreadCounts(*container, counts); });
    }));
    wiring.overrides.push_back(realtimeActiveChatIdProvider.overrideWith([](platform::Ref ref) {
        return ref.watch(unifiedMessagePollingControllerProvider.select(
            [](const UnifiedMessagePollingState& s) { return s.activeChatId; }));
    }));
    // The messages tab and a room's own page.
    wiring.mainPageSlots.chatsTabPage = [](platform::ProviderContainer*) -> Gtk::Widget* {
        return Gtk::make_managed<ChatsPage>();
    };
    wiring.router.pages[MessagesPageRoute::kName] = [](platform::RouteContext&,
                                                       const platform::RouterState& s) -> Gtk::Widget* {
        return Gtk::make_managed<MessagesPage>(MessagesPageRoute::fromState(s).chatId, true);
    };
    // The room's details and its editor; a new room, from the chats page or
    // a member's "Message".
    wiring.router.pages[ChatDetailsRoute::kName] = [](platform::RouteContext& ctx,
                                                      const platform::RouterState& s) -> Gtk::Widget* {
        if (!ctx.hasContainer()) return nullptr;
        return Gtk::make_managed<ChatDetailsPage>(ctx.container(), ChatDetailsRoute::fromState(s).chatId,
                                                  extraIf<std::vector<Message>>(s));
    };
    wiring.router.pages[EditChatPageRoute::kName] = [](platform::RouteContext& ctx,
                                                       const platform::RouterState& s) -> Gtk::Widget* {
        if (!ctx.hasContainer()) return nullptr;
        return Gtk::make_managed<EditChatPage>(ctx.container(), EditChatPageRoute::fromState(s).chatId);
    };
    wiring.router.pages[CreateChatRoute::kName] = [](platform::RouteContext& ctx,
                                                     const platform::RouterState& s) -> Gtk::Widget* {
        if (!ctx.hasContainer()) return nullptr;
        const CreateChatRoute route = CreateChatRoute::fromState(s);
        std::vector<UserModel> members = extraIf<std::vector<UserModel>>(s).value_or(std::vector<UserModel>{});
        return Gtk::make_managed<CreateChatPage>(ctx.container(), std::move(members), route.uid);
    };
    // The shared photos: the messages the details page brought, else the
    // room's newest page.
    wiring.overrides.push_back(featureRouteSeamsProvider.overrideWith([](platform::Ref ref) {
        auto seams = std::make_shared<FeatureRouteSeams>();
        platform::ProviderContainer* container = &ref.container();
        seams->chatMessages = [container](const std::string& chatId) -> platform::Future<ChatMediaMessages> {
            auto page = platform::readFuture(*container, unifiedChatCompositeProvider(chatId));
            ChatComposite composite = co_await std::move(page);
            co_return composite.messages;
        };
        seams->chatMediaPage = [](const std::string& chatId, const ChatMediaMessages& messages) -> Gtk::Widget* {
            return Gtk::make_managed<ChatMediaPage>(chatId, messages);
        };
        return std::shared_ptr<const FeatureRouteSeams>(std::move(seams));
    }));
    // A development page shows one room as the message list draws it.
    if (F::appFlavor != Flavor::prod) {
        wiring.router.pages[DevelopmentRouteNames::chatRoom] = [](platform::RouteContext& ctx,
                                                                  const platform::RouterState& state) -> Gtk::Widget* {
            return Gtk::make_managed<ChatRoomDevPage>(ctx.hasContainer() ? &ctx.container() : nullptr,
                                                      state.queryParameter("chatId"));
        };
    }
    wiring.overrides.push_back(chatRoomsSeamProvider.overrideWith(roomsForMemberViews));
}

}  // namespace quorvane
