#pragma once
// The list form of the network map: the features of the enabled layers,
// grouped by layer and nearest first, and the texts the list and the
// markers share.
#include <gtkmm/box.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/views/map/models/network_map.h"

namespace quorvane {

// "under a mile" below 0.5, else the whole miles, "1 mile" at 1 or less.
std::string mapMilesText(double miles);
// "12 jobs in this area", "Fewer than 3 colleagues nearby", a pin's label.
std::optional<std::string> mapFeatureTitle(const MapFeature& feature);
// What a marker or a list row is announced as.
std::optional<std::string> mapFeatureSemantics(const MapFeature& feature, double miles, bool zoomsIn = false);

class MapListView : public Gtk::Box {
public:
    struct Params {
        std::vector<MapFeature> features;
        MapPoint centre;
        std::function<void(const MapFeature&)> onTap;
        // Shown first (the empty-area message), managed; may be null.
        Gtk::Widget* head = nullptr;
    };
    explicit MapListView(Params params);

    // The row widget of that feature key, for tests and focus.
    Gtk::Widget* row(const std::string& key) const;

private:
    std::vector<std::pair<std::string, Gtk::Widget*>> rows_;
};

}  // namespace quorvane
