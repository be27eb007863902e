#include "devserver/areas/realtime/realtime_api.h"

#include "devserver/areas/chat/chat_store.h"
#include "devserver/areas/follow/follow_store.h"
#include "devserver/areas/realtime/realtime_events.h"
#include "devserver/areas/realtime/realtime_hub.h"
#include "devserver/server/grpc_services.h"
#include "devserver/server/router.h"

#include <cstdlib>

namespace quorvane::devserver {

using namespace realtime_methods;

RealtimeApi::RealtimeApi(AreaContext& context) : hub_(context.store.part<RealtimeHubPart>().hub) {
    hub_->setHeartbeat(std::chrono::milliseconds(std::atoi(context.settings.value("realtime-heartbeat", "30000").c_str())));
}

std::vector<AreaSetting> RealtimeApi::settings() {
    return {{"realtime", "QUORVANE_DEVSERVER_REALTIME", "on",
             "on|off  the remote flag realtime_streams (default on; off: the app polls)",
             [](const std::string& value) -> std::string {
                 return value == "on" || value == "off" ? "" : "the realtime streams are on or off";
             }},
            {"realtime-heartbeat", "QUORVANE_DEVSERVER_REALTIME_HEARTBEAT", "30000",
             "MS      heartbeat of an idle realtime stream (50 to 60000, default 30000)",
             [](const std::string& value) -> std::string {
                 const bool digits = !value.empty() && value.size() <= 5 &&
                                     value.find_first_not_of("0123456789") == std::string::npos;
                 const int ms = digits ? std::atoi(value.c_str()) : 0;
                 return ms >= 50 && ms <= 60000 ? "" : "the heartbeat is 50 to 60000 milliseconds";
             }}};
}

void RealtimeApi::addGrpc(GrpcServices& services) {
    // Reads: each stream is of the caller's own things.
    services.addService(kChatStreamService, {{"StreamChatEvents", Access::member()}, {"StreamUnreadCounts", Access::member()}});
    services.addService(kNotificationStreamService, {{"StreamNotifications", Access::member()}});
    services.addService(kFeedStreamService, {{"StreamFeedEvents", Access::member()}});
}

void RealtimeControlsArea::addRoutes(Router& router) {
    router.add("POST", "/test/realtime/typing", Access::open(), [this](ApiRequest& request) {
        ApiReply error;
        auto body = readJsonObject(request, error);
        if (!body) return error;
        BodyFields fields(*body);
        const std::string chatId = fields.requiredText("chatId", 128);
        const std::string userId = fields.requiredText("userId", 128);
        const auto typing = fields.flag("typing");
        if (!fields.ok()) return fields.refusal();
        if (store_.part<ChatStore>().room(chatId) == nullptr) return notFound("No such room.");
        if (!isChatMember(store_.part<FollowStore>(), chatId, userId))
            return forbidden("Only a member of the room types in it.");
        publishChatTyping(store_, chatId, userId, typing.value_or(true));
        return jsonReply(nlohmann::ordered_json{{"typing", typing.value_or(true)}});
    });
    router.add("GET", "/test/realtime/streams/:uid", Access::open(), [this](ApiRequest& request) {
        const std::size_t open = realtimeHubOf(store_).openStreams(request.param("uid"));
        return jsonReply(nlohmann::ordered_json{{"open", open}});
    });
}

}  // namespace quorvane::devserver
