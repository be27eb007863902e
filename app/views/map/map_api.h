#pragma once
// The network map's backend: one map request per viewport and one detail
// request per feature, over the shared REST client of the API base. A
// cancelled request fails with the client's own cancellation, unchanged;
// every other request failure is a NetworkMapException.
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/views/map/models/network_map.h"
#include "platform/async/cancel_token.h"
#include "platform/async/future.h"
#include "platform/http/request_options.h"
#include "platform/state/provider_types.h"

namespace quorvane {

class VexoInstance;

class NetworkMapApi {
public:
    virtual ~NetworkMapApi() = default;
    // `layers` in the order they are asked for.
    virtual platform::Future<NetworkMapResponse> fetch(MapViewport viewport, std::vector<MapLayer> layers,
                                                       std::optional<MapPoint> anchor = {},
                                                       std::optional<platform::CancelToken> cancelToken = {}) = 0;
    virtual platform::Future<MapPinDetail> pinDetail(MapLayer layer, std::string key, MapPoint anchor,
                                                     std::optional<platform::CancelToken> cancelToken = {}) = 0;
};

class VexoNetworkMapApi final : public NetworkMapApi {
public:
    explicit VexoNetworkMapApi(std::shared_ptr<VexoInstance> api) : api_(std::move(api)) {}

    platform::Future<NetworkMapResponse> fetch(MapViewport viewport, std::vector<MapLayer> layers,
                                               std::optional<MapPoint> anchor = {},
                                               std::optional<platform::CancelToken> cancelToken = {}) override;
    platform::Future<MapPinDetail> pinDetail(MapLayer layer, std::string key, MapPoint anchor,
                                             std::optional<platform::CancelToken> cancelToken = {}) override;

    // The query of a map request, in wire order.
    static platform::QueryParameters _mapQuery(const MapViewport& viewport, const std::vector<MapLayer>& layers,
                                               const std::optional<MapPoint>& anchor);
    // "/map/network/pins/<layer>/<key as one segment>"
    static std::string _pinPath(MapLayer layer, const std::string& key);

private:
    std::shared_ptr<VexoInstance> api_;
};

extern const platform::Provider<std::shared_ptr<NetworkMapApi>> networkMapApiProvider;

}  // namespace quorvane
