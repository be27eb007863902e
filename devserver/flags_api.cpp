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

FlagsApi::FlagsApi(AreaContext& context) : map_(context.store.part<RemoteFlagMap>()) {}

void FlagsApi::seed(const SeedOptions& options) {
    // Features add their switches here as they land.
    for (const auto& area : grpcFlagAreas()) {
        const bool on = std::find(options.grpcAreasOn.begin(), options.grpcAreasOn.end(), area) !=
                        options.grpcAreasOn.end();
        map_.flags["grpc_" + area] = on ? "on" : "off";
    }
    map_.flags["product_events"] = "on";
    map_.flags["map_network"] = options.mapNetworkOn ? "on" : "off";
}

void FlagsApi::addRoutes(Router& router) {
    router.add("GET", "/app/flags", Access::member(), [this](ApiRequest&) { return jsonReply({{"flags", map_.flags}}); });
}

}  // namespace quorvane::devserver
