#pragma once
// The network map over REST: GET "/map/network" answers the acting member's
// layers inside a viewport, clustered per zoom (colleagues only as metros),
// and GET "/map/network/pins/:layer/:key" the detail of one pin, cluster or
// metro with its actions. The setting "map-layer-errors" names layers that
// are answered in "errors" instead.
#include "devserver/areas/ce_offerings/ce_offerings_api.h"
#include "devserver/areas/dental_schools/dental_schools_api.h"
#include "devserver/areas/follow/follow_store.h"
#include "devserver/areas/jobs/job_board.h"
#include "devserver/areas/network_map/map_grid.h"
#include "devserver/areas/spaces/space_store.h"
#include "devserver/areas/user/member_store.h"
#include "devserver/server/area.h"
#include "devserver/server/router.h"

#include <set>

namespace quorvane::devserver {

// Above this many features a layer is cut and the answer says "truncated".
inline constexpr std::size_t kMapLayerFeatureCap = 500;
// Colleague numbers below this are never given.
inline constexpr std::size_t kMapColleagueFloor = 3;

class NetworkMapApi : public Area {
public:
    explicit NetworkMapApi(AreaContext& context);
    static std::vector<AreaSetting> settings();
    std::string name() const override { return "network_map"; }
    void seed(const SeedOptions& options) override;
    void addRoutes(Router& router) override;

    // One placed thing of a layer, as the acting member may see it.
    struct Placed {
        MapGridPoint point;
        std::string subtitle;
        nlohmann::ordered_json facts = nlohmann::ordered_json::object();
        nlohmann::ordered_json actions = nlohmann::ordered_json::array();
    };
    // A metro of the member's colleagues.
    struct Metro {
        std::string key;  // "metro/<city>/<state>"
        std::string label;
        double lat = 0;
        double lng = 0;
        std::string city;
        std::string state;
        std::size_t count = 0;
    };

private:
    ApiReply map(const ApiRequest& request) const;
    ApiReply pin(const ApiRequest& request) const;
    std::vector<Placed> placed(const ApiRequest& request, const std::string& layer) const;
    std::vector<Metro> metros(const std::string& memberId) const;
    std::optional<std::pair<double, double>> spacePosition(const StoredSpace& space) const;

    const MemberStore& members_;
    FollowStore& follows_;
    const JobStore& jobs_;
    const SpaceStore& spaces_;
    const DentalSchoolStore& schools_;
    const CeOfferingStore& offerings_;
    Clock clock_;
    std::set<std::string> failing_;
};

}  // namespace quorvane::devserver
