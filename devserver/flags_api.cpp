#include "devserver/flags_api.h"

#include "devserver/store.h"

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

FlagsApi::FlagsApi(AreaContext& context) : map_(context.store.part<RemoteFlagMap>()) {}

void FlagsApi::seed(const SeedOptions& options) {
    // Features add their switches here as they land.
    for (const auto& area : grpcFlagAreas()) map_.flags["grpc_" + area] = "off";
    for (const auto& entry : options.grpcAreasOn) {
        const GrpcAreaSetting setting = parseGrpcAreaSetting(entry);
        if (map_.flags.contains("grpc_" + setting.area)) map_.flags["grpc_" + setting.area] = setting.mode;
    }
    map_.flags["product_events"] = "on";
    map_.flags["map_network"] = options.mapNetworkOn ? "on" : "off";
}

void FlagsApi::addRoutes(Router& router) {
    router.add("GET", "/app/flags", Access::member(), [this](ApiRequest&) { return jsonReply({{"flags", map_.flags}}); });
}

}  // namespace quorvane::devserver
