#include "app/config/di/feature_wiring.h"

#include <optional>
#include <vector>

#include "app/config/quorvane_app/session_services.h"
#include "app/views/chat/controller/chat_controller.h"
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

}  // namespace

void wireChat(FeatureWiring& wiring) {
    provideSessionService(wiring.sessionServices, "chatControllerProvider", chatControllerProvider);
    wiring.overrides.push_back(chatRoomsSeamProvider.overrideWith(roomsForMemberViews));
}

}  // namespace quorvane
