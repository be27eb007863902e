#pragma once
// Everything the network map shows that comes from the backend. Viewport
// reports are debounced (300 ms on the loop's timers); only the answer of
// the latest request is applied; a layer switched on is fetched alone, with
// the layers still loading.
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/views/map/map_api.h"
#include "app/views/map/map_regions.h"
#include "app/views/map/models/network_map.h"
#include "platform/async/cancel_token.h"
#include "platform/async/event_loop.h"
#include "platform/async/future.h"
#include "platform/state/future_provider.h"
#include "platform/state/notifier_provider.h"
#include "platform/state/provider_family.h"
#include "platform/time/date_time.h"

namespace quorvane {

struct NetworkMapState {
    MapViewport viewport;
    // Switched on, in the order they were switched on.
    std::vector<MapLayer> enabled;
    std::optional<MapRegion> region;
    std::map<MapLayer, std::vector<MapFeature>> features;
    std::map<MapLayer, std::optional<std::int64_t>> counts;
    std::map<MapLayer, std::int64_t> fewerThan;
    std::set<MapLayer> failed;
    std::set<MapLayer> loading;
    bool hasLoaded = false;
    bool offline = false;
    bool truncated = false;
    std::optional<platform::DateTime> fetchedAt;

    bool isEnabled(MapLayer layer) const;
    // The enabled layers' features in layer order.
    std::vector<MapFeature> visible() const;
    bool isLoading() const { return !loading.empty(); }
    bool viewportEmpty() const;
};

class NetworkMapController : public platform::Notifier<NetworkMapState>,
                             public std::enable_shared_from_this<NetworkMapController> {
public:
    static constexpr platform::Duration kDebounce = std::chrono::milliseconds(300);

    NetworkMapState build() override;
    void onMapReady(MapViewport viewport);
    void onViewportChanged(MapViewport viewport);
    platform::Future<void> load();
    platform::Future<void> retry(std::vector<MapLayer> layers);
    void toggle(MapLayer layer);
    // The home region's centre, none without one.
    std::optional<MapPoint> anchor() const;

    std::uint64_t generation() const { return generation_; }

private:
    platform::Future<void> _fetch(std::vector<MapLayer> layers);
    void _failed(const std::vector<MapLayer>& layers);
    std::shared_ptr<NetworkMapApi> _api();

    platform::TimerHandle debounce_;
    std::optional<platform::CancelToken> inFlight_;
    std::uint64_t generation_ = 0;
    std::optional<MapRegion> region_;
};

// Kept while unwatched, but it ends with the member's session: the next
// member starts from their own region.
extern const platform::NotifierProvider<NetworkMapController> networkMapControllerProvider;

// The detail of one feature as opened at one map position.
struct MapPinRef {
    MapLayer layer = MapLayer::jobs;
    std::string key;
    MapPoint anchor;
    friend bool operator==(const MapPinRef& a, const MapPinRef& b) {
        return a.layer == b.layer && a.key == b.key && a.anchor == b.anchor;
    }
    friend bool operator<(const MapPinRef& a, const MapPinRef& b);
};

std::size_t hashOf(const MapPinRef& ref);
std::string toProviderArgText(const MapPinRef& ref);

// Auto-disposed; disposal cancels the request.
extern const platform::FutureProviderFamily<MapPinDetail, MapPinRef> mapPinDetailProvider;

}  // namespace quorvane

template <>
struct std::hash<quorvane::MapPinRef> {
    std::size_t operator()(const quorvane::MapPinRef& r) const noexcept { return quorvane::hashOf(r); }
};
