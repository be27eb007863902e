#pragma once
// The realtime area (area "realtime"): vorn.v1.ChatStreamService
// (StreamChatEvents, StreamUnreadCounts), NotificationStreamService and
// FeedStreamService as gRPC server streams of what the chat, posts, spaces
// and notifications areas write (realtime_events.h, realtime_hub.h), each
// for the member of the call's token alone: its rooms, its unread counts,
// its notifications, the posts of its spaces. The setting "realtime"
// (on, off) is what the remote flag "realtime_streams" reads; the streams
// are served either way. "realtime-heartbeat" sets the heartbeat interval.
#include "devserver/server/area.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace quorvane::devserver {

class RealtimeHub;

namespace realtime_methods {
inline constexpr const char* kChatStreamService = "vorn.v1.ChatStreamService";
inline constexpr const char* kNotificationStreamService = "vorn.v1.NotificationStreamService";
inline constexpr const char* kFeedStreamService = "vorn.v1.FeedStreamService";
inline constexpr const char* kStreamChatEvents = "/vorn.v1.ChatStreamService/StreamChatEvents";
inline constexpr const char* kStreamUnreadCounts = "/vorn.v1.ChatStreamService/StreamUnreadCounts";
inline constexpr const char* kStreamNotifications = "/vorn.v1.NotificationStreamService/StreamNotifications";
inline constexpr const char* kStreamFeedEvents = "/vorn.v1.FeedStreamService/StreamFeedEvents";
}  // namespace realtime_methods

class RealtimeApi : public Area {
public:
    explicit RealtimeApi(AreaContext& context);
    static std::vector<AreaSetting> settings();
    std::string name() const override { return "realtime"; }
    void addGrpc(GrpcServices& services) override;

private:
    std::shared_ptr<RealtimeHub> hub_;
};

// A member typing, which no client sends yet (open route, under
// --test-faults or added by a test): POST "/test/realtime/typing"
// {"chatId", "userId", "typing"} tells the room's other members that a
// member of the room started or stopped typing there; GET
// "/test/realtime/streams/:uid" answers {"open"}, how many realtime streams
// the member has open.
class RealtimeControlsArea : public Area {
public:
    explicit RealtimeControlsArea(AreaContext& context) : store_(context.store) {}
    std::string name() const override { return "test_realtime"; }
    void addRoutes(Router& router) override;

private:
    Store& store_;
};

}  // namespace quorvane::devserver
