// vorn.v1.ChatService: the caller's rooms page by page and one room, with
// failures in-band; the test_chat area's faults make ListChatRooms answer
// what a client must not trust.
#include "devserver/areas/chat/chat_api.h"
#include "devserver/areas/follow/follow_store.h"
#include "devserver/areas/photo/photo_store.h"
#include "devserver/server/grpc_services.h"
#include "devserver/server/store.h"
#include "vorn/v1/chat_service.grpc.pb.h"

#include <grpcpp/server_context.h>

namespace quorvane::devserver {
namespace {

using Json = nlohmann::ordered_json;
namespace v1 = ::vorn::v1;
using namespace chat_methods;

void setChatTime(google::protobuf::Timestamp* ts, std::int64_t micros) {
    ts->set_seconds(micros / 1000000);
    ts->set_nanos(static_cast<std::int32_t>((micros % 1000000) * 1000));
}

class ChatService final : public v1::ChatService::Service {
public:
    ChatService(const GrpcServices& services, Store& store)
        : services_(services), chats_(store.part<ChatStore>()), follows_(store.part<FollowStore>()),
          photos_(store.part<PhotoStore>()) {}

    grpc::Status ListChatRooms(grpc::ServerContext* context, const v1::ListChatRoomsRequest* request,
                               v1::ListChatRoomsResponse* response) override {
        return services_.run(context, kListChatRooms, {}, [&](const GrpcCall& call) {
            const std::string fault = chats_.listFault.get();
            std::size_t offset = 0;
            const std::string& token = request->page_token();
            if (fault == "repeatedToken" && !token.empty()) {
                offset = 0;
            } else if (!token.empty()) {
                try {
                    offset = static_cast<std::size_t>(std::stoul(token));
                } catch (const std::exception&) {
                    response->set_error("invalid_argument:page_token");
                    return grpc::Status::OK;
                }
            }
            const int asked = request->page_size();
            const std::size_t size = static_cast<std::size_t>(asked <= 0 ? 50 : std::min(asked, 200));
            const auto rooms = chatRoomsOf(chats_, follows_, call.memberId);
            for (std::size_t i = offset; i < rooms.size() && i < offset + size; ++i)
                summaryOf(*rooms[i], call.memberId, fault, response->add_rooms());
            if (fault == "repeatedToken") {
                // The next page is named by the token just sent (or one that repeats after it).
                response->set_next_page_token(token.empty() ? "again" : token);
            } else if (offset + size < rooms.size()) {
                response->set_next_page_token(std::to_string(offset + size));
            }
            return grpc::Status::OK;
        });
    }

    grpc::Status GetChatRoom(grpc::ServerContext* context, const v1::GetChatRoomRequest* request,
                             v1::GetChatRoomResponse* response) override {
        return services_.run(context, kGetChatRoom, {}, [&](const GrpcCall& call) {
            const std::string& id = request->chat_id();
            if (id.empty()) {
                response->set_error("invalid_argument:chat_id");
                return grpc::Status::OK;
            }
            const Json* room = chats_.room(id);
            // Not a member: as if the room did not exist.
            if (room == nullptr || !isChatMember(follows_, id, call.memberId)) {
                response->set_error("not_found");
                return grpc::Status::OK;
            }
            summaryOf(*room, call.memberId, "", response->mutable_room());
            for (const std::string& member : chatMembersOf(follows_, id)) {
                v1::ChatRoomMemberInfo* info = response->add_members();
                info->set_user_id(member);
                info->set_is_admin(room->value("adminId", "") == member);
            }
            return grpc::Status::OK;
        });
    }

private:
    void summaryOf(const Json& room, const std::string& caller, const std::string& fault, v1::ChatRoomSummary* out) const {
        const std::string id = room.value("id", "");
        v1::ChatRoom* r = out->mutable_room();
        r->set_id(id);
        if (room["roomName"].is_string()) r->set_room_name(room["roomName"].get<std::string>());
        r->set_room_type(room.value("roomType", ""));
        r->set_admin_id(room.value("adminId", ""));
        setChatTime(r->mutable_created_at(), room.value("createdAtMicros", std::int64_t{0}));
        for (const std::string& member : chatMembersOf(follows_, id)) {
            if (fault == "foreignMembers" && member == caller) continue;
            out->add_member_user_ids(member);
        }
        if (const StoredChatMessage* last = lastChatMessage(chats_, id)) {
            v1::ChatMessage* cm = out->mutable_last_message();
            v1::Message* m = cm->mutable_message();
            const Json& record = last->record;
            m->set_id(record.value("id", ""));
            setChatTime(m->mutable_created_at(), last->at);
            m->set_chat_id(id);
            m->set_creator_id(record.value("creatorId", ""));
            m->set_message(record.value("message", ""));
            m->set_message_type(record.value("messageType", ""));
            m->set_status(fault == "badStatus" ? "delivered" : record.value("status", "sent"));
            if (record.contains("caption") && record["caption"].is_string())
                cm->set_caption(record["caption"].get<std::string>());
            for (const StoredPhoto* photo : photos_.ofParent(record.value("id", "")))
                cm->add_attachments()->set_photo_id(photo->id);
        }
    }

    const GrpcServices& services_;
    const ChatStore& chats_;
    const FollowStore& follows_;
    const PhotoStore& photos_;
};

}  // namespace

const GrpcServiceRegistration kChatServiceRegistration(
    chat_methods::kChatService,
    [](const GrpcServices& services, Store& store, const Clock&) { return std::make_shared<ChatService>(services, store); });

}  // namespace quorvane::devserver
