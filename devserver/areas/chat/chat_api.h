#pragma once
// The chat area: members' rooms and their messages over REST under
// "/chat/chat_rooms" and "/chat/messages", the unread counts and marking a
// room read, and vorn.v1.ChatService ListChatRooms and GetChatRoom over
// gRPC. A room is read by its members only (404 to anyone else); a path's
// user id must be the caller. Membership is a follow of kind "chat". The
// settings "chat-unread-batch" (on, 404, 405) and "chat-caption" (on,
// dropped) play older servers; the "test_chat" area (under --test-faults,
// or added by a test) makes ListChatRooms answer what a client must not
// trust.
#include "devserver/areas/chat/chat_store.h"
#include "devserver/server/area.h"
#include "devserver/server/router.h"

#include <string>
#include <vector>

namespace quorvane::devserver {

class FollowStore;
class MemberStore;
struct NotificationStore;
struct PhotoStore;

namespace chat_methods {
inline constexpr const char* kChatService = "vorn.v1.ChatService";
inline constexpr const char* kListChatRooms = "/vorn.v1.ChatService/ListChatRooms";
inline constexpr const char* kGetChatRoom = "/vorn.v1.ChatService/GetChatRoom";
}  // namespace chat_methods

// The id of a seeded room ("dana-marcus", "implant-planning", "study-trio",
// "dana-sam").
std::string demoChatRoomId(std::string_view name);

// The room as the REST routes answer it, with "memberUIDs".
nlohmann::ordered_json chatRoomWithMembers(const nlohmann::ordered_json& room, const FollowStore& follows);
// The newest message of a room, if any.
const StoredChatMessage* lastChatMessage(const ChatStore& chats, const std::string& roomId);
// The member's unread messages in the room (others' messages after what it
// read through, deleted ones left out).
std::int64_t chatUnreadIn(const ChatStore& chats, const std::string& roomId, const std::string& memberId);
// The rooms the member belongs to, newest activity first.
std::vector<const nlohmann::ordered_json*> chatRoomsOf(const ChatStore& chats, const FollowStore& follows,
                                                        const std::string& memberId);

class ChatApi : public Area {
public:
    explicit ChatApi(AreaContext& context);
    static std::vector<AreaSetting> settings();
    std::string name() const override { return "chat"; }
    void seed(const SeedOptions& options) override;
    void addRoleResolvers(AccessGate& gate) override;
    void addRoutes(Router& router) override;
    void addGrpc(GrpcServices& services) override;
    std::vector<std::string> requestHeaders() const override { return {"if-none-match"}; }

private:
    ApiReply roomsOfUser(const ApiRequest& request) const;
    ApiReply oneRoom(const ApiRequest& request) const;
    ApiReply createRoom(const ApiRequest& request);
    ApiReply renameRoom(const ApiRequest& request);
    ApiReply deleteRoom(const ApiRequest& request);
    ApiReply addMember(const ApiRequest& request);
    ApiReply removeMember(const ApiRequest& request);
    ApiReply messagesOfRoom(const ApiRequest& request) const;
    ApiReply lastMessage(const ApiRequest& request) const;
    ApiReply lastMessages(const ApiRequest& request) const;
    ApiReply createMessage(const ApiRequest& request);
    ApiReply deleteMessage(const ApiRequest& request);
    ApiReply deleteMessagesOfRoom(const ApiRequest& request);
    ApiReply unreadTotal(const ApiRequest& request) const;
    ApiReply unreadOfRoom(const ApiRequest& request) const;
    ApiReply unreadBatch(const ApiRequest& request) const;
    ApiReply markRead(const ApiRequest& request);
    ApiReply messagesOfMember(const ApiRequest& request) const;

    std::int64_t unreadIn(const std::string& roomId, const std::string& memberId) const;
    void removePhotosOf(const std::string& messageId);
    // The room's messages and their photos; how many messages went.
    std::size_t removeMessagesOf(const std::string& roomId);
    std::int64_t nowMicros() const;

    Store& store_;
    ChatStore& chats_;
    FollowStore& follows_;
    MemberStore& members_;
    PhotoStore& photos_;
    NotificationStore& notifications_;
    Clock clock_;
    std::string unreadBatch_;
    bool keepsCaptions_ = true;
    // "chat-long-room": messages of the seeded long room with Grace Liu (0: none).
    int longRoomMessages_ = 0;
};

// ListChatRooms answers to test a client with (open routes): POST
// "/test/chat" {"listFault": "repeatedToken" | "foreignMembers" |
// "badStatus" | ""}; and another member writing: POST
// "/test/chat/messages" {"chatId", "senderId", "message"} stores a text
// message from that member of the room.
class ChatFaultsArea : public Area {
public:
    explicit ChatFaultsArea(AreaContext& context);
    std::string name() const override { return "test_chat"; }
    void addRoutes(Router& router) override;

private:
    ApiReply postAsMember(const ApiRequest& request);

    Store& store_;
    ChatStore& chats_;
    FollowStore& follows_;
    Clock clock_;
};

}  // namespace quorvane::devserver
