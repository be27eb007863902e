#pragma once
// The flags area: GET "/app/flags", the remote flag map of the signed-in
// member. Every backend area reads "off" (REST) unless the server was
// started with it switched to gRPC.
#include "devserver/server/area.h"
#include "devserver/server/store.h"
#include "devserver/server/router.h"

#include <nlohmann/json.hpp>

namespace quorvane::devserver {

// The flags area's part of the store.
struct RemoteFlagMap {
    RecordedValue<nlohmann::ordered_json> flags{nlohmann::ordered_json::object()};

    void recordChangesIn(UndoLog& undo) { flags.recordChangesIn(undo); }
};

// The backend areas that have a "grpc_" flag.
const std::vector<std::string>& grpcFlagAreas();

// One entry of the gRPC area setting: "users" (mode on) or "users:shadow".
struct GrpcAreaSetting {
    std::string area;
    std::string mode;
};
GrpcAreaSetting parseGrpcAreaSetting(const std::string& entry);
// The entries of a "users,chat:shadow" list, blanks left out.
std::vector<std::string> grpcAreaEntries(const std::string& list);

class FlagsApi : public Area {
public:
    explicit FlagsApi(AreaContext& context);
    // "grpc-areas" (the areas whose flag says gRPC), "map-network",
    // "this-week-card", "feed-thumb-tiers", "ce-front-door", "drop-inbox", "onboarding-v2"
    // "share-referrals" and "referral-network".
    static std::vector<AreaSetting> settings();
    std::string name() const override { return "flags"; }
    void seed(const SeedOptions& options) override;
    void addRoutes(Router& router) override;

private:
    RemoteFlagMap& map_;
    std::vector<std::string> grpcAreasOn_;
    bool mapNetworkOn_ = false;
    bool thisWeekCardOn_ = true;
    bool feedThumbTiersOn_ = false;
    bool ceFrontDoorOn_ = false;
    bool dropInboxOn_ = false;
    std::string practiceSetupUrl_;
    bool onboardingV2On_ = false;
    bool instagramV2On_ = false;
    bool shareReferralsOn_ = false;
    bool referralNetworkOn_ = false;
    bool mcpConnectOn_ = true;
    bool weeklyDigestOn_ = true;
    // The realtime area's setting "realtime".
    bool realtimeOn_ = true;
};

}  // namespace quorvane::devserver
