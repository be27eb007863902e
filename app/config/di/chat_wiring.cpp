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
    // Until the room page lands, a development page shows one room.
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
