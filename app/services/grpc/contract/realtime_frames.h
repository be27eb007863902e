#pragma once
// Reading the frames of the realtime streams: which kind a frame is, which
// cursor it leaves behind, and the requests that open the streams.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "vorn/v1/realtime.pb.h"

namespace quorvane {

enum class FrameKind {
    error,  // `error` present, whatever member is set
    snapshot,
    resumed,
    heartbeat,
    event,    // any other known member
    unknown,  // no member set, or one this client does not know
};

FrameKind classifyFrame(const vorn::v1::StreamChatEventsResponse& frame);
FrameKind classifyFrame(const vorn::v1::StreamNotificationsResponse& frame);
FrameKind classifyFrame(const vorn::v1::StreamFeedEventsResponse& frame);
// The unread-count stream: snapshot, update (an event) and heartbeat.
FrameKind classifyFrame(const vorn::v1::StreamUnreadCountsResponse& frame);

// The resume point a frame leaves: its non-empty cursor, on every frame that
// is not an error frame.
std::optional<std::string> frameCursor(const vorn::v1::StreamChatEventsResponse& frame);
std::optional<std::string> frameCursor(const vorn::v1::StreamNotificationsResponse& frame);
std::optional<std::string> frameCursor(const vorn::v1::StreamFeedEventsResponse& frame);

// An error frame reading exactly "invalid_argument" makes the client forget
// the stream's stored cursor before it reconnects.
bool errorFrameClearsCursor(std::string_view error);

// Unread counts by room: entries with an empty `chatId` are skipped, a later
// entry for the same room replaces an earlier one.
std::map<std::string, int> unreadCountsByRoom(const vorn::v1::ChatUnreadCounts& counts);

// The requests the realtime layer sends: the cursor only when it has one,
// no room or space restriction.
vorn::v1::StreamChatEventsRequest makeStreamChatEventsRequest(const std::optional<std::string>& cursor,
                                                              bool includeTyping);
vorn::v1::StreamNotificationsRequest makeStreamNotificationsRequest(const std::optional<std::string>& cursor);
vorn::v1::StreamFeedEventsRequest makeStreamFeedEventsRequest(const std::optional<std::string>& cursor);

}  // namespace quorvane
