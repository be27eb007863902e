#pragma once
// The chat feature's one door to the backend: rooms, their members, their
// messages and the list of a member's rooms. The room list and one room by
// id may come over vorn.v1.ChatService, by the transport mode of the area
// `chat`; everything else is REST.
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/models/chat/chat_records.h"
#include "platform/async/future.h"

namespace vorn::v1 {
class ListChatRoomsRequest;
class ListChatRoomsResponse;
class GetChatRoomResponse;
}  // namespace vorn::v1

namespace quorvane {

class RestFallback;
class VexoInstance;

using ChatList = std::vector<Chat>;
using LastMessages = std::map<std::string, std::optional<Message>>;
// The caller's REST road to the member's room list with members and last
// messages.
using ChatRestLoader = std::function<platform::Future<ChatList>()>;

class ChatRepository {
public:
    virtual ~ChatRepository() = default;

    // Reported failures give an empty list.
    virtual platform::Future<ChatList> getChats(std::string userId) = 0;
    // The same read with its failure passed on (reported first), for a
    // loader that must tell "no rooms" from "could not read".
    virtual platform::Future<ChatList> readChats(std::string userId) = 0;
    // Over gRPC or the loader, by the area's mode; failures are passed on.
    virtual platform::Future<ChatList> getChatSummaries(ChatRestLoader restLoader, std::string currentUserId) = 0;
    virtual platform::Future<std::optional<Chat>> getChatById(std::string chatId) = 0;
    virtual platform::Future<std::optional<ChatComposite>> getChatComposite(std::string chatId,
                                                                           std::vector<std::string> includes) = 0;
    // Failures are reported and passed on.
    virtual platform::Future<std::vector<Message>> getMessages(std::string chatId, int limit,
                                                               std::optional<std::string> before) = 0;
    virtual platform::Future<std::optional<Message>> getLastMessage(std::string chatId) = 0;
    // Reported failures give an empty map.
    virtual platform::Future<LastMessages> getLastMessagesBatch(std::vector<std::string> chatIds) = 0;
    // The same read with its failure passed on (reported first).
    virtual platform::Future<LastMessages> readLastMessagesBatch(std::vector<std::string> chatIds) = 0;
    // Failures are reported and passed on.
    virtual platform::Future<void> createChat(Chat chat) = 0;
    // Whether the server took it; failures are reported.
    virtual platform::Future<bool> updateChat(Chat chat) = 0;
    virtual platform::Future<bool> deleteChat(std::string chatId) = 0;
    virtual platform::Future<ChatMemberChangeResult> addMember(std::string chatId, std::string userId) = 0;
    virtual platform::Future<ChatMemberChangeResult> removeMember(std::string chatId, std::string userId) = 0;
    virtual platform::Future<MessageCreateResult> createMessageDetailed(Message message) = 0;
    virtual platform::Future<bool> createMessage(Message message) = 0;
    virtual platform::Future<bool> deleteMessage(std::string messageId) = 0;
    virtual platform::Future<bool> deleteMessages(std::string chatId) = 0;
};

class ChatRepositoryImpl final : public ChatRepository {
public:
    using ListRoomsCall = std::function<platform::Future<vorn::v1::ListChatRoomsResponse>(vorn::v1::ListChatRoomsRequest)>;
    using GetRoomCall = std::function<platform::Future<vorn::v1::GetChatRoomResponse>(std::string chatId)>;
    using SignedInUser = std::function<std::optional<std::string>()>;

    ChatRepositoryImpl(std::shared_ptr<VexoInstance> api, std::shared_ptr<RestFallback> dispatch, ListRoomsCall listRooms,
                       GetRoomCall getRoom, SignedInUser signedInUser, const platform::Clock& clock = platform::Clock::system());

    platform::Future<ChatList> getChats(std::string userId) override;
    platform::Future<ChatList> readChats(std::string userId) override;
    platform::Future<ChatList> getChatSummaries(ChatRestLoader restLoader, std::string currentUserId) override;
    platform::Future<std::optional<Chat>> getChatById(std::string chatId) override;
    platform::Future<std::optional<ChatComposite>> getChatComposite(std::string chatId,
                                                                   std::vector<std::string> includes) override;
    platform::Future<std::vector<Message>> getMessages(std::string chatId, int limit,
                                                       std::optional<std::string> before) override;
    platform::Future<std::optional<Message>> getLastMessage(std::string chatId) override;
    platform::Future<LastMessages> getLastMessagesBatch(std::vector<std::string> chatIds) override;
    platform::Future<LastMessages> readLastMessagesBatch(std::vector<std::string> chatIds) override;
    platform::Future<void> createChat(Chat chat) override;
    platform::Future<bool> updateChat(Chat chat) override;
    platform::Future<bool> deleteChat(std::string chatId) override;
    platform::Future<ChatMemberChangeResult> addMember(std::string chatId, std::string userId) override;
    platform::Future<ChatMemberChangeResult> removeMember(std::string chatId, std::string userId) override;
    platform::Future<MessageCreateResult> createMessageDetailed(Message message) override;
    platform::Future<bool> createMessage(Message message) override;
    platform::Future<bool> deleteMessage(std::string messageId) override;
    platform::Future<bool> deleteMessages(std::string chatId) override;

private:
    std::shared_ptr<VexoInstance> api_;
    std::shared_ptr<RestFallback> dispatch_;
    ListRoomsCall listRooms_;
    GetRoomCall getRoom_;
    SignedInUser signedInUser_;
    const platform::Clock& clock_;
};

// An id the backend could have made (letters, digits, "-" and "_", at most
// 128): anything else is refused before a request is sent.
bool looksLikeChatId(const std::string& id);

// The gRPC room list read into rooms (members and last messages set), for
// the repository and its tests. Throws what the repository's dispatcher
// sees: in-band errors as gRPC errors, unusable answers as the errors the
// REST road may answer for.
platform::Future<ChatList> listChatRoomSummaries(ChatRepositoryImpl::ListRoomsCall call, std::string currentUserId,
                                                 const platform::Clock& clock);

// Whether `error` is one of the unusable-answer errors of the gRPC list.
bool isChatSummaryIncompatibility(const std::exception_ptr& error);

// The two lists hold the same rooms, by the fields both roads fill.
bool sameLogicalSummaries(const ChatList& rest, const ChatList& grpc);

}  // namespace quorvane
