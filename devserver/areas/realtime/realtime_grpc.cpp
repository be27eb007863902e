// The realtime stream services of the local backend: each call checks its
// method's policy, opens the member's stream in the hub under the store's
// lock (snapshot or replay first, live frames after) and lasts until the
// client goes, the hub ends it or the server stops.
#include "devserver/areas/realtime/realtime_api.h"
#include "devserver/areas/realtime/realtime_events.h"
#include "devserver/areas/realtime/realtime_hub.h"
#include "devserver/server/grpc_streams.h"
#include "vorn/v1/realtime.grpc.pb.h"

#include <set>

namespace quorvane::devserver {

namespace {

namespace v1 = vorn::v1;
using namespace realtime_methods;

std::optional<std::string> cursorOf(bool has, const std::string& cursor) {
    if (!has || cursor.empty()) return std::nullopt;
    return cursor;
}

std::vector<std::string> idsOf(const google::protobuf::RepeatedPtrField<std::string>& ids) {
    return {ids.begin(), ids.end()};
}

// The chat id a chat events frame is about ("" for a snapshot).
std::string chatIdOf(const ChatFrame& f) {
    switch (f.frame_case()) {
        case ChatFrame::kMessageCreated: return f.message_created().chat_id();
        case ChatFrame::kMessageEdited: return f.message_edited().chat_id();
        case ChatFrame::kMessageDeleted: return f.message_deleted().chat_id();
        case ChatFrame::kMessagesRead: return f.messages_read().chat_id();
        case ChatFrame::kTyping: return f.typing().chat_id();
        case ChatFrame::kRoomJoined: return f.room_joined().room().id();
        case ChatFrame::kRoomLeft: return f.room_left().chat_id();
        case ChatFrame::kRoomUpdated: return f.room_updated().chat_id();
        default: return "";
    }
}

std::string spaceIdOf(const FeedFrame& f) {
    switch (f.frame_case()) {
        case FeedFrame::kPostableCreated: return f.postable_created().space_id();
        case FeedFrame::kPostableRemoved: return f.postable_removed().space_id();
        default: return "";
    }
}

class ChatStreamService final : public v1::ChatStreamService::Service {
public:
    ChatStreamService(const GrpcServices& services, Store& store) : services_(services), store_(store) {}

    grpc::Status StreamChatEvents(grpc::ServerContext* context, const v1::StreamChatEventsRequest* request,
                                  grpc::ServerWriter<ChatFrame>* writer) override {
        return serveStream<ChatFrame>(
            services_, context, kStreamChatEvents, {}, writer,
            [&](const GrpcCall& call, const std::shared_ptr<ServerStream<ChatFrame>>& stream) {
                const bool typing = request->include_typing();
                // Rooms named by the request narrow the stream; others' rooms never widen it.
                std::optional<std::set<std::string>> rooms;
                if (request->chat_ids_size() > 0) {
                    const auto mine = realtimeRoomsOf(store_, call.memberId, idsOf(request->chat_ids()));
                    rooms.emplace(mine.begin(), mine.end());
                }
                RealtimeHub::Filter<ChatFrame> filter = [typing, rooms](const ChatFrame& f) {
                    if (f.has_typing() && !typing) return false;
                    if (!rooms) return true;
                    const std::string id = chatIdOf(f);
                    return id.empty() || rooms->count(id) != 0;
                };
                realtimeHubOf(store_).open(call.memberId, stream, cursorOf(request->has_cursor(), request->cursor()),
                                           [&] { return narrowed(chatSnapshot(store_, call.memberId), rooms); },
                                           std::move(filter));
                return grpc::Status::OK;
            },
            kRealtimeQueue, &realtimeSlotsOf(store_));
    }

    grpc::Status StreamUnreadCounts(grpc::ServerContext* context, const v1::StreamUnreadCountsRequest*,
                                    grpc::ServerWriter<UnreadFrame>* writer) override {
        return serveStream<UnreadFrame>(
            services_, context, kStreamUnreadCounts, {}, writer,
            [&](const GrpcCall& call, const std::shared_ptr<ServerStream<UnreadFrame>>& stream) {
                realtimeHubOf(store_).open(call.memberId, stream, [&] { return unreadSnapshot(store_, call.memberId); });
                return grpc::Status::OK;
            },
            kRealtimeQueue, &realtimeSlotsOf(store_));
    }

private:
    static ChatFrame narrowed(ChatFrame frame, const std::optional<std::set<std::string>>& rooms) {
        if (!rooms) return frame;
        auto* list = frame.mutable_snapshot()->mutable_rooms();
        for (int i = list->size() - 1; i >= 0; --i) {
            if (!rooms->count(list->Get(i).chat_id())) list->DeleteSubrange(i, 1);
        }
        return frame;
    }

    const GrpcServices& services_;
    Store& store_;
};

class NotificationStreamService final : public v1::NotificationStreamService::Service {
public:
    NotificationStreamService(const GrpcServices& services, Store& store) : services_(services), store_(store) {}

    grpc::Status StreamNotifications(grpc::ServerContext* context, const v1::StreamNotificationsRequest* request,
                                     grpc::ServerWriter<NotificationsFrame>* writer) override {
        return serveStream<NotificationsFrame>(
            services_, context, kStreamNotifications, {}, writer,
            [&](const GrpcCall& call, const std::shared_ptr<ServerStream<NotificationsFrame>>& stream) {
                realtimeHubOf(store_).open(call.memberId, stream, cursorOf(request->has_cursor(), request->cursor()),
                                           [&] { return notificationsSnapshot(store_, call.memberId); });
                return grpc::Status::OK;
            },
            kRealtimeQueue, &realtimeSlotsOf(store_));
    }

private:
    const GrpcServices& services_;
    Store& store_;
};

class FeedStreamService final : public v1::FeedStreamService::Service {
public:
    FeedStreamService(const GrpcServices& services, Store& store) : services_(services), store_(store) {}

    grpc::Status StreamFeedEvents(grpc::ServerContext* context, const v1::StreamFeedEventsRequest* request,
                                  grpc::ServerWriter<FeedFrame>* writer) override {
        return serveStream<FeedFrame>(
            services_, context, kStreamFeedEvents, {}, writer,
            [&](const GrpcCall& call, const std::shared_ptr<ServerStream<FeedFrame>>& stream) {
                std::optional<std::set<std::string>> spaces;
                if (request->space_ids_size() > 0) {
                    const auto mine = realtimeSpacesOf(store_, call.memberId, idsOf(request->space_ids()));
                    spaces.emplace(mine.begin(), mine.end());
                }
                RealtimeHub::Filter<FeedFrame> filter;
                if (spaces) {
                    filter = [spaces](const FeedFrame& f) {
                        const std::string id = spaceIdOf(f);
                        return id.empty() || spaces->count(id) != 0;
                    };
                }
                realtimeHubOf(store_).open(
                    call.memberId, stream, cursorOf(request->has_cursor(), request->cursor()),
                    [&] {
                        FeedFrame frame = feedSnapshot(store_, call.memberId);
                        if (!spaces) return frame;
                        auto* list = frame.mutable_snapshot()->mutable_spaces();
                        for (int i = list->size() - 1; i >= 0; --i) {
                            if (!spaces->count(list->Get(i).space_id())) list->DeleteSubrange(i, 1);
                        }
                        return frame;
                    },
                    std::move(filter));
                return grpc::Status::OK;
            },
            kRealtimeQueue, &realtimeSlotsOf(store_));
    }

private:
    const GrpcServices& services_;
    Store& store_;
};

}  // namespace

const GrpcServiceRegistration kChatStreamServiceRegistration(
    kChatStreamService, [](const GrpcServices& services, Store& store, const Clock&) {
        return std::make_shared<ChatStreamService>(services, store);
    });
const GrpcServiceRegistration kNotificationStreamServiceRegistration(
    kNotificationStreamService, [](const GrpcServices& services, Store& store, const Clock&) {
        return std::make_shared<NotificationStreamService>(services, store);
    });
const GrpcServiceRegistration kFeedStreamServiceRegistration(
    kFeedStreamService, [](const GrpcServices& services, Store& store, const Clock&) {
        return std::make_shared<FeedStreamService>(services, store);
    });

}  // namespace quorvane::devserver
