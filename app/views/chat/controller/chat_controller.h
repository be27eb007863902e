#pragma once
// The one owner of the signed-in member's chat rooms: the room list, kept
// sorted by latest activity and refreshed by the message poll, and the room
// changes (create, edit, leave, delete), whose progress shows in
// `updateStatus`.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/models/chat/chat_records.h"
#include "app/repositories/chat/chat_repository.h"
#include "app/models/enums/state_status.h"
#include "app/models/photo/picked_file.h"
#include "platform/state/async_notifier_provider.h"
#include "platform/state/provider_container.h"

namespace quorvane {

class ChatRepository;
class FollowRepository;
class GalleryRepository;
class NotificationRepository;

struct ChatState {
    std::vector<Chat> chats;
    StateStatus status = StateStatus::loading;
    StateStatus updateStatus = StateStatus::idle;

    bool operator==(const ChatState&) const = default;
};

// What a new room starts with; see ChatController::createChat.
struct NewChat {
    std::optional<std::string> caption;
    // The picked members followed by the signed-in member.
    std::vector<std::string> memberIds;
    std::optional<std::string> messageText;
    std::optional<PickedFile> image;
    std::optional<MessageType> messageType;
    std::optional<std::string> roomName;
    ChatType roomType = ChatType::group;
};

class ChatController : public platform::AsyncNotifier<ChatState>, public std::enable_shared_from_this<ChatController> {
public:
    platform::Future<ChatState> build() override;

    // Latest activity first (a room's last message, else its creation); the
    // input is left as it was.
    static std::vector<Chat> sortChats(const std::vector<Chat>& chats);

    // Replaces the list only when room ids or last-message ids changed;
    // never fails.
    platform::Future<void> pollForChatListUpdates();
    // The room of the message shows it as its last message, in place.
    void updateLastMessage(const Message& message);

    // The room's id (a one-to-one room with the same member is reused), or
    // none when nothing was stored.
    platform::Future<std::optional<std::string>> createChat(NewChat chat);
    // Success shows once the server took every change; a refusal restores
    // the room.
    platform::Future<void> updateChat(Chat edited, std::vector<std::string> membersToAdd,
                                      std::vector<std::string> membersToRemove);
    platform::Future<void> leaveChat(std::string chatId);
    platform::Future<void> deleteChat(std::string chatId);

    const std::string& currentUserId() const { return currentUserId_; }

private:
    platform::Future<ChatState> fetchChats(ChatState current);
    platform::Future<ChatList> getChatListWithDetails();
    platform::Future<ChatList> fetchLegacyChatListWithDetails();
    std::optional<Chat> findExistingOneToOneChat(const std::vector<std::string>& memberIds) const;
    platform::Future<Message> firstMessage(std::string chatId, const NewChat& chat);
    platform::Future<std::optional<Message>> sendFirstMessage(Message message);
    platform::Future<ChatMemberChangeResult> addRoomMember(std::string chatId, std::string memberId);
    platform::Future<ChatMemberChangeResult> removeRoomMember(std::string chatId, std::string memberId);
    void notifyMembers(const Chat& room, const NewChat& chat, const std::optional<Message>& first);
    void trackVisibleUsers(const std::vector<Chat>& chats);
    // Throws when the session the work began in is over (its scope ended
    // or another member signed in).
    void stopIfOutlived(const std::string& memberId) const;

    ChatState shown() const;
    void publish(const std::function<void(ChatState&)>& change);

    std::shared_ptr<ChatRepository> chatRepository_;
    std::shared_ptr<GalleryRepository> galleryRepository_;
    std::shared_ptr<FollowRepository> followRepository_;
    std::shared_ptr<NotificationRepository> notificationRepository_;
    std::string currentUserId_;
    std::optional<platform::KeepAliveLink> keepAlive_;
};

// Auto-disposed until its first load has run, kept alive from then on.
extern const platform::AsyncNotifierProvider<ChatController> chatControllerProvider;
// The controller's rooms; empty while it has no value.
extern const platform::Provider<std::vector<Chat>> chatListProvider;
// The rooms with at least two members; loading while the list loads; the
// error "Chats failed to load" only when the load failed with no rooms.
extern const platform::Provider<platform::AsyncValue<std::vector<Chat>>> chatsProvider;

// Starts the message polling once the room list has loaded; nothing until
// the open room's polling arrives to fill it.
using ChatPollingStarter = std::function<void(const platform::Ref& ref)>;
extern const platform::Provider<ChatPollingStarter> chatPollingStarterProvider;

// The root messenger's snackbar of a refused membership change.
inline constexpr const char* kMembershipRefusedText = "You don't have permission to change who's in this chat.";

}  // namespace quorvane
