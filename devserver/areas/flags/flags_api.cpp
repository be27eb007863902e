#include "devserver/areas/flags/flags_api.h"

#include "devserver/server/store.h"

#include <algorithm>

namespace quorvane::devserver {

const std::vector<std::string>& grpcFlagAreas() {
    static const std::vector<std::string> areas = {
        "chat",          "notifications", "feed",    "posts",     "spaces", "profiles", "users",    "organizations",
        "galleries",     "invites",       "schedules", "jobs",    "cbde",   "locations", "assistant"};
    return areas;
}

GrpcAreaSetting parseGrpcAreaSetting(const std::string& entry) {
    const std::size_t colon = entry.find(':');
    if (colon == std::string::npos) return {entry, "on"};
    return {entry.substr(0, colon), entry.substr(colon + 1)};
}

std::vector<std::string> grpcAreaEntries(const std::string& list) {
    std::vector<std::string> entries;
    std::size_t start = 0;
    while (start <= list.size()) {
        std::size_t comma = list.find(',', start);
        if (comma == std::string::npos) comma = list.size();
        if (comma > start) entries.push_back(list.substr(start, comma - start));
        start = comma + 1;
    }
    return entries;
}

std::vector<AreaSetting> FlagsApi::settings() {
    return {
        {"grpc-areas", "QUORVANE_DEVSERVER_GRPC_AREAS", "",
         "LIST     backend areas the remote flags switch to gRPC, comma-separated\n"
         "                        (area:shadow for shadow mode)\n"
         "                        (users, chat, ...; default none)",
         [](const std::string& value) -> std::string {
             for (const auto& entry : grpcAreaEntries(value)) {
                 const GrpcAreaSetting setting = parseGrpcAreaSetting(entry);
                 if (std::find(grpcFlagAreas().begin(), grpcFlagAreas().end(), setting.area) == grpcFlagAreas().end())
                     return "no backend area is called " + setting.area;
                 if (setting.mode != "on" && setting.mode != "shadow" && setting.mode != "off")
                     return "the mode of " + setting.area + " must be on, shadow or off";
             }
             return "";
         }},
        {"map-network", "QUORVANE_DEVSERVER_MAP_NETWORK", "off", "on|off  the remote flag map_network (default off)",
         [](const std::string& value) -> std::string {
             return value == "on" || value == "off" ? "" : "the map network is on or off";
         }},
        {"this-week-card", "QUORVANE_DEVSERVER_THIS_WEEK_CARD", "on",
         "on|off  the remote flag this_week_card (default on)", [](const std::string& value) -> std::string {
             return value == "on" || value == "off" ? "" : "the this-week card is on or off";
         }},
        {"feed-thumb-tiers", "QUORVANE_DEVSERVER_FEED_THUMB_TIERS", "off",
         "on|off  the remote flag feed_thumb_tiers (default off)", [](const std::string& value) -> std::string {
             return value == "on" || value == "off" ? "" : "the feed thumbnail tiers are on or off";
         }},
        {"ce-front-door", "QUORVANE_DEVSERVER_CE_FRONT_DOOR", "off",
         "on|off  the remote flag ce_front_door (default off)", [](const std::string& value) -> std::string {
             return value == "on" || value == "off" ? "" : "the CE front door is on or off";
         }},
        {"pms-practice-setup-url", "QUORVANE_DEVSERVER_PMS_PRACTICE_SETUP_URL", "https://practice.quorvane.test/setup",
         "URL  the remote flag pms_practice_setup_url, the practice compliance app (an https test address)",
         [](const std::string& value) -> std::string {
             return value.find('\n') == std::string::npos ? "" : "the practice setup address is one line";
         }},
        {"drop-inbox", "QUORVANE_DEVSERVER_DROP_INBOX", "off", "on|off  the remote flag drop_inbox (default off)",
         [](const std::string& value) -> std::string {
             return value == "on" || value == "off" ? "" : "the drop inbox is on or off";
         }},
        {"onboarding-v2", "QUORVANE_DEVSERVER_ONBOARDING_V2", "off",
         "on|off  the remote flag onboarding_v2 (default off)", [](const std::string& value) -> std::string {
             return value == "on" || value == "off" ? "" : "the about-you questions are on or off";
         }},
        {"mcp-connect", "QUORVANE_DEVSERVER_MCP_CONNECT", "on",
         "on|off  the remote flag mcp_connect (default on)", [](const std::string& value) -> std::string {
             return value == "on" || value == "off" ? "" : "the assistant connector card is on or off";
         }},
        {"weekly-digest", "QUORVANE_DEVSERVER_WEEKLY_DIGEST", "on",
         "on|off  the remote flag weekly_digest (default on)", [](const std::string& value) -> std::string {
             return value == "on" || value == "off" ? "" : "the weekly digest is on or off";
         }},
        {"share-referrals", "QUORVANE_DEVSERVER_SHARE_REFERRALS", "off",
         "on|off  the remote flag share_referrals: case shares take the member's own link (default off)",
         [](const std::string& value) -> std::string {
             return value == "on" || value == "off" ? "" : "the share links with referral codes are on or off";
         }},
        {"referral-network", "QUORVANE_DEVSERVER_REFERRAL_NETWORK", "off",
         "on|off  the remote flag referral_network: invite colleagues and the referral pages (default off)",
         [](const std::string& value) -> std::string {
             return value == "on" || value == "off" ? "" : "the referral network is on or off";
         }},
        {"instagram-v2", "QUORVANE_DEVSERVER_INSTAGRAM_V2", "off",
         "on|off  the remote flag instagram_v2 (default off)", [](const std::string& value) -> std::string {
             return value == "on" || value == "off" ? "" : "the Instagram import's second version is on or off";
         }},
    };
}

FlagsApi::FlagsApi(AreaContext& context)
    : map_(context.store.part<RemoteFlagMap>()),
      grpcAreasOn_(grpcAreaEntries(context.settings.value("grpc-areas"))),
      mapNetworkOn_(context.settings.value("map-network") == "on"),
      thisWeekCardOn_(context.settings.value("this-week-card") == "on"),
      feedThumbTiersOn_(context.settings.value("feed-thumb-tiers") == "on"),
      ceFrontDoorOn_(context.settings.value("ce-front-door") == "on"),
      dropInboxOn_(context.settings.value("drop-inbox") == "on"),
      practiceSetupUrl_(context.settings.value("pms-practice-setup-url", "https://practice.quorvane.test/setup")),
      onboardingV2On_(context.settings.value("onboarding-v2") == "on"),
      instagramV2On_(context.settings.value("instagram-v2") == "on"),
      shareReferralsOn_(context.settings.value("share-referrals") == "on"),
      referralNetworkOn_(context.settings.value("referral-network") == "on"),
      mcpConnectOn_(context.settings.value("mcp-connect", "on") == "on"),
      weeklyDigestOn_(context.settings.value("weekly-digest", "on") == "on"),
      realtimeOn_(context.settings.value("realtime", "on") == "on") {}

void FlagsApi::seed(const SeedOptions&) {
    // Features add their switches here as they land.
    auto& flags = map_.flags.edit();
    for (const auto& area : grpcFlagAreas()) flags["grpc_" + area] = "off";
    for (const auto& entry : grpcAreasOn_) {
        const GrpcAreaSetting setting = parseGrpcAreaSetting(entry);
        if (flags.contains("grpc_" + setting.area)) flags["grpc_" + setting.area] = setting.mode;
    }
    flags["product_events"] = "on";
    // The home feed's cards.
    flags["first_week_checklist"] = "on";
    flags["people_suggestions"] = "on";
    flags["map_network"] = mapNetworkOn_ ? "on" : "off";
    flags["this_week_card"] = thisWeekCardOn_ ? "on" : "off";
    flags["feed_thumb_tiers"] = feedThumbTiersOn_ ? "on" : "off";
    flags["ce_front_door"] = ceFrontDoorOn_ ? "on" : "off";
    flags["drop_inbox"] = dropInboxOn_ ? "on" : "off";
    flags["pms_practice_setup_url"] = practiceSetupUrl_;
    flags["onboarding_v2"] = onboardingV2On_ ? "on" : "off";
    flags["instagram_v2"] = instagramV2On_ ? "on" : "off";
    flags["share_referrals"] = shareReferralsOn_ ? "on" : "off";
    flags["referral_network"] = referralNetworkOn_ ? "on" : "off";
    flags["mcp_connect"] = mcpConnectOn_ ? "on" : "off";
    flags["weekly_digest"] = weeklyDigestOn_ ? "on" : "off";
    flags["realtime_streams"] = realtimeOn_ ? "on" : "off";
}

void FlagsApi::addRoutes(Router& router) {
    router.add("GET", "/app/flags", Access::member(), [this](ApiRequest&) { return jsonReply({{"flags", map_.flags.get()}}); });
}

}  // namespace quorvane::devserver
