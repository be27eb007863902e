#include "app/views/map/map_analytics.h"

#include <nlohmann/json.hpp>

#include "app/services/product_events/product_events_client.h"
#include "app/services/product_events/product_events_providers.h"
#include "platform/state/providers.h"

namespace quorvane {

using Json = nlohmann::ordered_json;

namespace {

void sendMapEvent(const std::shared_ptr<ProductEventsClient>& client, const char* name, Json props) {
    if (client) client->track(name, props);
}

}  // namespace

void MapAnalytics::viewed(const std::string& presentation, int layersOn) const {
    sendMapEvent(client_, "map_viewed", Json{{"view", presentation}, {"layers_on", layersOn}});
}

void MapAnalytics::pinTapped(MapLayer layer, MapCardKind kind) const {
    sendMapEvent(client_, "map_pin_tapped",
                 Json{{"layer", std::string(mapLayerWire(layer))}, {"kind", std::string(mapCardKindName(kind))}});
}

void MapAnalytics::actionTapped(MapLayer layer, MapActionType action) const {
    sendMapEvent(client_, "map_action_tapped",
                 Json{{"layer", std::string(mapLayerWire(layer))}, {"action", std::string(mapActionWire(action))}});
}

void MapAnalytics::layerToggled(MapLayer layer, bool on) const {
    sendMapEvent(client_, "map_layer_toggled", Json{{"layer", std::string(mapLayerWire(layer))}, {"on", on}});
}

void MapAnalytics::viewSwitched(const std::string& presentation) const {
    sendMapEvent(client_, "map_view_switched", Json{{"to", presentation}});
}

void MapAnalytics::emptyShown(const std::string& reason) const {
    sendMapEvent(client_, "map_empty_shown", Json{{"reason", reason}});
}

const platform::Provider<std::shared_ptr<MapAnalytics>> mapAnalyticsProvider(
    "mapAnalyticsProvider",
    [](platform::Ref ref) { return std::make_shared<MapAnalytics>(ref.read(productEventsClientProvider)); },
    platform::Lifetime::kept);

}  // namespace quorvane
