#pragma once
// The network map's six product events, handed to the events client, which
// filters, queues and sends them; nothing is awaited.
#include <memory>
#include <string>

#include "app/views/map/models/network_map.h"
#include "platform/state/provider_types.h"

namespace quorvane {

class ProductEventsClient;

class MapAnalytics {
public:
    explicit MapAnalytics(std::shared_ptr<ProductEventsClient> client) : client_(std::move(client)) {}

    // `presentation` is "map" or "list".
    void viewed(const std::string& presentation, int layersOn) const;
    void pinTapped(MapLayer layer, MapCardKind kind) const;
    void actionTapped(MapLayer layer, MapActionType action) const;
    void layerToggled(MapLayer layer, bool on) const;
    void viewSwitched(const std::string& presentation) const;
    // "new_user", "viewport" or "no_location".
    void emptyShown(const std::string& reason) const;

private:
    std::shared_ptr<ProductEventsClient> client_;
};

extern const platform::Provider<std::shared_ptr<MapAnalytics>> mapAnalyticsProvider;

}  // namespace quorvane
