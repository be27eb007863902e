#pragma once
// The bar above the network map (the map or list switch, one chip per
// layer, the status line) and the two messages that lie over its bottom.
#include <gtkmm/box.h>

#include <functional>
#include <optional>
#include <string>

#include "app/views/map/map_controller.h"
#include "app/views/map/map_regions.h"

namespace quorvane {

enum class MapViewMode;

// "Jobs, 1 result, selected", "Schools, could not load, selected".
std::string mapChipAccessibleName(MapLayer layer, const NetworkMapState& state);

enum class MapStatusLine { none, loading, offline, truncated };
// Loading wins over offline, offline over truncation.
MapStatusLine mapStatusLineOf(const NetworkMapState& state);
// "Could not load the map." or "Offline. Updated 3:04 PM".
std::string mapOfflineText(const NetworkMapState& state);

class MapControls : public Gtk::Box {
public:
    struct Params {
        NetworkMapState state;
        MapViewMode mode;
        std::function<void(MapViewMode)> onMode;
        std::function<void(MapLayer)> onToggle;
        std::function<void(MapLayer)> onRetryLayer;
        std::function<void()> onRetry;
    };
    explicit MapControls(Params params);
    // Redraws the chips and the status line for `state`.
    void update(const NetworkMapState& state, MapViewMode mode);

private:
    void rebuild();
    Params params_;
    Gtk::Box* chips_ = nullptr;
    Gtk::Box* status_ = nullptr;
    Gtk::Widget* switch_ = nullptr;
};

class MapEmptyMessage : public Gtk::Box {
public:
    MapEmptyMessage(std::optional<MapRegion> region, std::function<void()> onZoomOut, std::function<void()> onGoToRegion);
};

class MapNewUserPrompt : public Gtk::Box {
public:
    explicit MapNewUserPrompt(std::function<void()> onFindColleagues);
};

}  // namespace quorvane
