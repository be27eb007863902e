#include "app/services/grpc/contract/realtime_frames.h"

namespace quorvane {

namespace {
template <class Frame>
std::optional<std::string> cursorOf(const Frame& frame) {
    if (frame.has_error()) return std::nullopt;
    if (!frame.has_cursor() || frame.cursor().empty()) return std::nullopt;
    return frame.cursor();
}
}  // namespace

FrameKind classifyFrame(const vorn::v1::StreamChatEventsResponse& frame) {
    using F = vorn::v1::StreamChatEventsResponse;
    if (frame.has_error()) return FrameKind::error;
    switch (frame.frame_case()) {
        case F::kSnapshot:
            return FrameKind::snapshot;
        case F::kResumed:
            return FrameKind::resumed;
        case F::kHeartbeat:
            return FrameKind::heartbeat;
        case F::kMessageCreated:
        case F::kMessageEdited:
        case F::kMessageDeleted:
        case F::kMessagesRead:
        case F::kTyping:
        case F::kRoomJoined:
        case F::kRoomLeft:
        case F::kRoomUpdated:
            return FrameKind::event;
        case F::FRAME_NOT_SET:
            break;
    }
    return FrameKind::unknown;
}

FrameKind classifyFrame(const vorn::v1::StreamNotificationsResponse& frame) {
    using F = vorn::v1::StreamNotificationsResponse;
    if (frame.has_error()) return FrameKind::error;
    switch (frame.frame_case()) {
        case F::kSnapshot:
            return FrameKind::snapshot;
        case F::kResumed:
            return FrameKind::resumed;
        case F::kHeartbeat:
            return FrameKind::heartbeat;
        case F::kCreated:
        case F::kRead:
        case F::kDeleted:
            return FrameKind::event;
        case F::FRAME_NOT_SET:
            break;
    }
    return FrameKind::unknown;
}

FrameKind classifyFrame(const vorn::v1::StreamFeedEventsResponse& frame) {
    using F = vorn::v1::StreamFeedEventsResponse;
    if (frame.has_error()) return FrameKind::error;
    switch (frame.frame_case()) {
        case F::kSnapshot:
            return FrameKind::snapshot;
        case F::kResumed:
            return FrameKind::resumed;
        case F::kHeartbeat:
            return FrameKind::heartbeat;
        case F::kPostableCreated:
        case F::kPostableRemoved:
            return FrameKind::event;
        case F::FRAME_NOT_SET:
            break;
    }
    return FrameKind::unknown;
}

FrameKind classifyFrame(const vorn::v1::StreamUnreadCountsResponse& frame) {
    using F = vorn::v1::StreamUnreadCountsResponse;
    if (frame.has_error()) return FrameKind::error;
    switch (frame.frame_case()) {
        case F::kSnapshot:
            return FrameKind::snapshot;
        case F::kUpdate:
            return FrameKind::event;
        case F::kHeartbeat:
            return FrameKind::heartbeat;
        case F::FRAME_NOT_SET:
            break;
    }
    return FrameKind::unknown;
}

std::optional<std::string> frameCursor(const vorn::v1::StreamChatEventsResponse& frame) { return cursorOf(frame); }
std::optional<std::string> frameCursor(const vorn::v1::StreamNotificationsResponse& frame) { return cursorOf(frame); }
std::optional<std::string> frameCursor(const vorn::v1::StreamFeedEventsResponse& frame) { return cursorOf(frame); }

bool errorFrameClearsCursor(std::string_view error) { return error == "invalid_argument"; }

std::map<std::string, int> unreadCountsByRoom(const vorn::v1::ChatUnreadCounts& counts) {
    std::map<std::string, int> out;
    for (const auto& room : counts.rooms()) {
        if (room.chat_id().empty()) continue;
        out[room.chat_id()] = room.unread_count();
    }
    return out;
}

vorn::v1::StreamChatEventsRequest makeStreamChatEventsRequest(const std::optional<std::string>& cursor,
                                                              bool includeTyping) {
    vorn::v1::StreamChatEventsRequest request;
    if (cursor) request.set_cursor(*cursor);
    request.set_include_typing(includeTyping);
    return request;
}

vorn::v1::StreamNotificationsRequest makeStreamNotificationsRequest(const std::optional<std::string>& cursor) {
    vorn::v1::StreamNotificationsRequest request;
    if (cursor) request.set_cursor(*cursor);
    return request;
}

vorn::v1::StreamFeedEventsRequest makeStreamFeedEventsRequest(const std::optional<std::string>& cursor) {
    vorn::v1::StreamFeedEventsRequest request;
    if (cursor) request.set_cursor(*cursor);
    return request;
}

}  // namespace quorvane
