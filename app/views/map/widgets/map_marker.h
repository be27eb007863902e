#pragma once
// A feature on the network map: a focusable button at the feature's point,
// sized by its kind and count, drawing the layer's glyph (cairo paths, a
// soft shadow), each size and state painted once and kept.
#include <cairomm/context.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/widget.h>

#include <cstdint>
#include <functional>
#include <string>

#include "app/views/map/models/network_map.h"
#include "platform/ui/map/map_view.h"

namespace quorvane {

struct MapMarkerSize {
    int box = 48;
    int glyph = 30;
};

// The marker's square box and the glyph inside it.
MapMarkerSize mapMarkerSize(const MapFeature& feature);
// The count a cluster shows: the number below 100, "99+" from 100 on.
std::string mapClusterCountText(std::int64_t count);
// The layer's shape, `size` across, centred at (cx, cy), as the current path.
void mapShapePath(const Cairo::RefPtr<Cairo::Context>& cr, MapLayerShape shape, double cx, double cy, double size);

// The layer's shape in its colour with its icon in the contrast colour.
class MapBadge : public Gtk::DrawingArea {
public:
    MapBadge(MapLayer layer, int size, int iconSize);

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

private:
    MapLayer layer_;
    int size_, iconSize_;
};

// What a marker draws: a bare widget drawing in its marker's window, with
// nothing else to do when the map moves it.
class MapGlyph : public Gtk::Widget {
public:
    MapGlyph(MapFeature feature, bool selected);
    void setSelected(bool selected);
    // The painted surface of that feature's look (kept per size and state).
    static Cairo::RefPtr<Cairo::ImageSurface> paint(const MapFeature& feature, bool selected, int scale = 1);
    static std::size_t cachedLooks();
    // The look centred in the glyph's allocation, on `cr` with the origin at
    // the allocation's top left.
    void paintLook(const Cairo::RefPtr<Cairo::Context>& cr);

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override;

private:
    MapFeature feature_;
    bool selected_;
};

class MapMarker : public Gtk::Button, public platform::map::PlainMarker {
public:
    // `label` is what assistive technology reads (mapFeatureSemantics).
    MapMarker(MapFeature feature, bool selected, std::string label, std::function<void(const MapFeature&)> onTap);
    const MapFeature& feature() const { return feature_; }
    void setSelected(bool selected);
    bool selected() const { return selected_; }
    // Its glyph's look, while the pointer, a press and the focus are away.
    bool paintPlain(const Cairo::RefPtr<Cairo::Context>& cr) override;

private:
    MapFeature feature_;
    bool selected_;
    MapGlyph* glyph_;
};

}  // namespace quorvane
