#include "app/views/map/map_list_view.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/scrolledwindow.h>

#include <algorithm>
#include <cmath>

#include "app/config/theme/color_scheme.h"
#include "app/views/map/map_regions.h"
#include "app/views/map/widgets/map_marker.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"

namespace quorvane {

namespace {

// Halves away from zero.
long long wholeMiles(double miles) { return std::llround(miles); }

}  // namespace

std::string mapMilesText(double miles) {
    if (!(miles >= 0.5)) return "under a mile";
    const long long n = wholeMiles(miles);
    if (n <= 1) return "1 mile";
    return std::to_string(n) + " miles";
}

std::optional<std::string> mapFeatureTitle(const MapFeature& f) {
    switch (f.kind) {
        case MapFeatureKind::pin: return f.label;
        case MapFeatureKind::cluster: return mapLayerCountNoun(f.layer, f.count.value_or(1)) + " in this area";
        case MapFeatureKind::metro:
            if (!f.count) return "Fewer than " + std::to_string(f.fewerThan.value_or(3)) + " colleagues nearby";
            return (*f.count == 1 ? std::string("1 colleague") : std::to_string(*f.count) + " colleagues") + " nearby";
    }
    return std::nullopt;
}

std::optional<std::string> mapFeatureSemantics(const MapFeature& f, double miles, bool zoomsIn) {
    const auto title = mapFeatureTitle(f);
    if (!title) return std::nullopt;
    switch (f.kind) {
        case MapFeatureKind::pin: return f.label + ", " + std::string(mapLayerNoun(f.layer)) + ", " + mapMilesText(miles);
        case MapFeatureKind::cluster: return *title + ", double tap to " + (zoomsIn ? "zoom in" : "see them") + ".";
        case MapFeatureKind::metro: return *title + ", " + mapMilesText(miles);
    }
    return std::nullopt;
}

MapListView::MapListView(Params params) : Gtk::Box(Gtk::ORIENTATION_VERTICAL) {
    a11y::setKey(*this, "map-list");
    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_policy(Gtk::POLICY_NEVER, Gtk::POLICY_AUTOMATIC);
    auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    column->set_margin_bottom(24);
    scroller->add(*column);
    pack_start(*scroller, Gtk::PACK_EXPAND_WIDGET);
    if (params.head) column->pack_start(*params.head, Gtk::PACK_SHRINK);
    auto onTap = std::make_shared<std::function<void(const MapFeature&)>>(std::move(params.onTap));
    for (MapLayer layer : mapLayers()) {
        std::vector<std::pair<double, MapFeature>> ofLayer;
        for (const MapFeature& f : params.features)
            if (f.layer == layer) ofLayer.emplace_back(milesBetween(params.centre, f.position), f);
        if (ofLayer.empty()) continue;
        std::stable_sort(ofLayer.begin(), ofLayer.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        auto* heading = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
        heading->set_margin_top(16);
        heading->set_margin_start(16);
        heading->set_margin_end(16);
        heading->set_margin_bottom(4);
        auto* icon = Gtk::make_managed<MIcon>(std::string(mapLayerIcon(layer)), 18);
        {
            const std::uint32_t c = mapLayerColor(layer, ColorScheme::light().primary.value, ColorScheme::light().onSurface.value);
            Gdk::RGBA rgba;
            rgba.set_rgba(((c >> 16) & 0xFF) / 255.0, ((c >> 8) & 0xFF) / 255.0, (c & 0xFF) / 255.0, 1);
            icon->override_color(rgba);
        }
        heading->pack_start(*icon, Gtk::PACK_SHRINK);
        auto* label = Gtk::make_managed<Gtk::Label>(std::string(mapLayerLabel(layer)));
        label->get_style_context()->add_class("map-card-title");
        label->set_xalign(0);
        heading->pack_start(*label, Gtk::PACK_SHRINK);
        a11y::setRole(*heading, ATK_ROLE_HEADING);
        a11y::setName(*heading, std::string(mapLayerLabel(layer)));
        column->pack_start(*heading, Gtk::PACK_SHRINK);
        for (const auto& [miles, feature] : ofLayer) {
            auto* row = Gtk::make_managed<Gtk::Button>();
            row->set_relief(Gtk::RELIEF_NONE);
            row->get_style_context()->add_class("map-list-row");
            row->set_size_request(-1, 48);
            a11y::setKey(*row, "map-row-" + feature.key);
            auto* line = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 12);
            line->pack_start(*Gtk::make_managed<MapBadge>(layer, 32, 16), Gtk::PACK_SHRINK);
            auto* texts = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
            auto* title = Gtk::make_managed<Gtk::Label>(mapFeatureTitle(feature).value_or(""));
            title->set_xalign(0);
            title->set_ellipsize(Pango::ELLIPSIZE_END);
            texts->pack_start(*title, Gtk::PACK_SHRINK);
            const std::string sub = feature.kind == MapFeatureKind::pin
                                        ? std::string(mapLayerNoun(layer)) + " · " + mapMilesText(miles)
                                        : mapMilesText(miles);
            auto* subtitle = Gtk::make_managed<Gtk::Label>(sub);
            subtitle->set_xalign(0);
            subtitle->get_style_context()->add_class("map-dim");
            texts->pack_start(*subtitle, Gtk::PACK_SHRINK);
            line->pack_start(*texts, Gtk::PACK_EXPAND_WIDGET);
            auto* chevron = Gtk::make_managed<MIcon>("chevron_right", 20);
            line->pack_end(*chevron, Gtk::PACK_SHRINK);
            row->add(*line);
            a11y::merge(*row, mapFeatureSemantics(feature, miles, false).value_or(""));
            const MapFeature tapped = feature;
            row->signal_clicked().connect([onTap, tapped] {
                if (*onTap) (*onTap)(tapped);
            });
            column->pack_start(*row, Gtk::PACK_SHRINK);
            rows_.emplace_back(feature.key, row);
        }
    }
    show_all();
}

Gtk::Widget* MapListView::row(const std::string& key) const {
    for (const auto& [k, w] : rows_)
        if (k == key) return w;
    return nullptr;
}

}  // namespace quorvane
