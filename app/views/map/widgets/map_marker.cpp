#include "app/views/map/widgets/map_marker.h"

#include <gdkmm/general.h>
#include <pangomm/layout.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>
#include <vector>

#include "app/config/theme/color_scheme.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"

namespace quorvane {

namespace {

void sourceOf(const Cairo::RefPtr<Cairo::Context>& cr, std::uint32_t rgb, double alpha = 1) {
    cr->set_source_rgba(((rgb >> 16) & 0xFF) / 255.0, ((rgb >> 8) & 0xFF) / 255.0, (rgb & 0xFF) / 255.0, alpha);
}

std::uint32_t rgbOf(Color c) { return c.value & 0xFFFFFF; }

const ColorScheme& scheme() { return ColorScheme::light(); }

std::uint32_t layerColour(MapLayer layer) {
    return mapLayerColor(layer, rgbOf(scheme().primary), rgbOf(scheme().onSurface));
}

std::uint32_t layerOnColour(MapLayer layer) {
    return mapLayerOnColor(layer, rgbOf(scheme().primary), rgbOf(scheme().onSurface));
}

void polygon(const Cairo::RefPtr<Cairo::Context>& cr, int n, double cx, double cy, double r, double start) {
    for (int i = 0; i < n; ++i) {
        const double a = start + 2 * M_PI * i / n;
        if (i == 0) cr->move_to(cx + r * std::cos(a), cy + r * std::sin(a));
        else cr->line_to(cx + r * std::cos(a), cy + r * std::sin(a));
    }
    cr->close_path();
}

// The glyph of a layer's icon, `size` high, centred.
void drawIcon(const Cairo::RefPtr<Cairo::Context>& cr, MapLayer layer, double cx, double cy, double size) {
    const auto [family, glyph] = MIcon::fontAndGlyph(std::string(mapLayerIcon(layer)));
    auto layout = Pango::Layout::create(cr);
    Pango::FontDescription font(family);
    font.set_absolute_size(size * PANGO_SCALE);
    layout->set_font_description(font);
    layout->set_text(glyph);
    int w = 0, h = 0;
    layout->get_pixel_size(w, h);
    cr->move_to(cx - w / 2.0, cy - h / 2.0);
    layout->show_in_cairo_context(cr);
}

void drawText(const Cairo::RefPtr<Cairo::Context>& cr, const std::string& text, double cx, double cy) {
    auto layout = Pango::Layout::create(cr);
    Pango::FontDescription font("Sans Bold 9");
    layout->set_font_description(font);
    layout->set_text(text);
    int w = 0, h = 0;
    layout->get_pixel_size(w, h);
    cr->move_to(cx - w / 2.0, cy - h / 2.0);
    layout->show_in_cairo_context(cr);
}

// A box blur of radius `r` over an A8 mask, three passes (near Gaussian).
void blurA8(const Cairo::RefPtr<Cairo::ImageSurface>& mask, int r) {
    mask->flush();
    const int w = mask->get_width(), h = mask->get_height(), stride = mask->get_stride();
    unsigned char* data = mask->get_data();
    std::vector<unsigned char> line(static_cast<std::size_t>(std::max(w, h)));
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < h; ++y) {
            unsigned char* row = data + y * stride;
            for (int x = 0; x < w; ++x) {
                int sum = 0, n = 0;
                for (int k = std::max(0, x - r); k <= std::min(w - 1, x + r); ++k) sum += row[k], ++n;
                line[static_cast<std::size_t>(x)] = static_cast<unsigned char>(sum / std::max(1, 2 * r + 1));
                (void)n;
            }
            std::copy(line.begin(), line.begin() + w, row);
        }
        for (int x = 0; x < w; ++x) {
            for (int y = 0; y < h; ++y) {
                int sum = 0;
                for (int k = std::max(0, y - r); k <= std::min(h - 1, y + r); ++k) sum += data[k * stride + x];
                line[static_cast<std::size_t>(y)] = static_cast<unsigned char>(sum / std::max(1, 2 * r + 1));
            }
            for (int y = 0; y < h; ++y) data[y * stride + x] = line[static_cast<std::size_t>(y)];
        }
    }
    mask->mark_dirty();
}

using LookKey = std::tuple<int, int, int, bool, std::string, int>;

std::map<LookKey, Cairo::RefPtr<Cairo::ImageSurface>>& looks() {
    static std::map<LookKey, Cairo::RefPtr<Cairo::ImageSurface>> cache;
    return cache;
}

// A look copied once to the kind of surface it is drawn on (a server side
// pixmap on X), so a frame copies it there instead of uploading it again.
Cairo::RefPtr<Cairo::Surface> lookLike(const Cairo::RefPtr<Cairo::ImageSurface>& look,
                                       const Cairo::RefPtr<Cairo::Surface>& target) {
    if (!target || target->get_type() == Cairo::SURFACE_TYPE_IMAGE) return look;
    static std::map<std::pair<cairo_surface_t*, int>, Cairo::RefPtr<Cairo::Surface>> copies;
    const auto key = std::make_pair(look->cobj(), static_cast<int>(target->get_type()));
    if (auto it = copies.find(key); it != copies.end()) return it->second;
    auto like = Cairo::Surface::create(target, Cairo::CONTENT_COLOR_ALPHA, look->get_width(), look->get_height());
    auto cr = Cairo::Context::create(like);
    cr->set_source(look, 0, 0);
    cr->set_operator(Cairo::OPERATOR_SOURCE);
    cr->paint();
    copies.emplace(key, like);
    return like;
}

}  // namespace

MapMarkerSize mapMarkerSize(const MapFeature& f) {
    switch (f.kind) {
        case MapFeatureKind::pin: return {48, 30};
        case MapFeatureKind::cluster: return {48, 40};
        case MapFeatureKind::metro: {
            const std::int64_t n = f.count.value_or(1);
            if (n < 3) return {48, 36};
            if (n < 10) return {60, 48};
            if (n < 25) return {76, 64};
            return {96, 84};
        }
    }
    return {48, 30};
}

std::string mapClusterCountText(std::int64_t count) { return count >= 100 ? "99+" : std::to_string(count); }

void mapShapePath(const Cairo::RefPtr<Cairo::Context>& cr, MapLayerShape shape, double cx, double cy, double size) {
    const double r = size / 2;
    cr->begin_new_path();
    switch (shape) {
        case MapLayerShape::circle: cr->arc(cx, cy, r, 0, 2 * M_PI); break;
        case MapLayerShape::roundedSquare: {
            const double k = size * 0.25, x = cx - r, y = cy - r;
            cr->arc(x + size - k, y + k, k, -M_PI / 2, 0);
            cr->arc(x + size - k, y + size - k, k, 0, M_PI / 2);
            cr->arc(x + k, y + size - k, k, M_PI / 2, M_PI);
            cr->arc(x + k, y + k, k, M_PI, 3 * M_PI / 2);
            cr->close_path();
            break;
        }
        case MapLayerShape::hexagon: polygon(cr, 6, cx, cy, r, 0); break;
        case MapLayerShape::stadium: {
            const double h = size * 0.7, k = h / 2;
            cr->arc(cx + r - k, cy, k, -M_PI / 2, M_PI / 2);
            cr->arc(cx - r + k, cy, k, M_PI / 2, 3 * M_PI / 2);
            cr->close_path();
            break;
        }
        case MapLayerShape::pentagon: polygon(cr, 5, cx, cy, r, -M_PI / 2); break;
        case MapLayerShape::star: {
            // Ten points, inner radius 0.55; the corners softened by a round join.
            for (int i = 0; i < 10; ++i) {
                const double a = -M_PI / 2 + M_PI * i / 5, rr = i % 2 ? r * 0.55 : r * 0.95;
                if (i == 0) cr->move_to(cx + rr * std::cos(a), cy + rr * std::sin(a));
                else cr->line_to(cx + rr * std::cos(a), cy + rr * std::sin(a));
            }
            cr->close_path();
            break;
        }
    }
}

MapBadge::MapBadge(MapLayer layer, int size, int iconSize) : layer_(layer), size_(size), iconSize_(iconSize) {
    set_size_request(size, size);
    set_halign(Gtk::ALIGN_CENTER);
    set_valign(Gtk::ALIGN_CENTER);
    a11y::exclude(*this);
}

bool MapBadge::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    const double cx = get_allocated_width() / 2.0, cy = get_allocated_height() / 2.0;
    mapShapePath(cr, mapLayerShape(layer_), cx, cy, size_);
    sourceOf(cr, layerColour(layer_));
    cr->fill();
    sourceOf(cr, layerOnColour(layer_));
    drawIcon(cr, layer_, cx, cy, iconSize_);
    return true;
}

Cairo::RefPtr<Cairo::ImageSurface> MapGlyph::paint(const MapFeature& f, bool selected, int scale) {
    const MapMarkerSize size = mapMarkerSize(f);
    const std::string count = f.kind == MapFeatureKind::cluster ? mapClusterCountText(f.count.value_or(1)) : "";
    const LookKey key{static_cast<int>(f.kind), static_cast<int>(f.layer), size.box, selected, count, scale};
    auto& cache = looks();
    if (auto it = cache.find(key); it != cache.end()) return it->second;
    const int px = size.box * scale;
    auto surface = Cairo::ImageSurface::create(Cairo::FORMAT_ARGB32, px, px);
    cairo_surface_set_device_scale(surface->cobj(), scale, scale);
    auto cr = Cairo::Context::create(surface);
    const double c = size.box / 2.0;
    const ColorScheme& s = scheme();
    if (f.kind == MapFeatureKind::metro) {
        cr->arc(c, c, size.glyph / 2.0, 0, 2 * M_PI);
        sourceOf(cr, layerColour(f.layer), 0.28);
        cr->fill_preserve();
        sourceOf(cr, selected ? rgbOf(s.onSurface) : layerColour(f.layer));
        cr->set_line_width(2);
        cr->stroke();
        sourceOf(cr, rgbOf(s.onSurface));
        drawIcon(cr, f.layer, c, c, 20);
    } else {
        // The soft shadow: the shape's mask blurred, a pixel down.
        auto mask = Cairo::ImageSurface::create(Cairo::FORMAT_A8, px, px);
        cairo_surface_set_device_scale(mask->cobj(), scale, scale);
        {
            auto m = Cairo::Context::create(mask);
            mapShapePath(m, mapLayerShape(f.layer), c, c + 1, size.glyph);
            m->fill();
        }
        blurA8(mask, 2 * scale);
        cr->set_source_rgba(0, 0, 0, 0.25);
        cr->mask(mask, 0, 0);
        mapShapePath(cr, mapLayerShape(f.layer), c, c, size.glyph);
        sourceOf(cr, layerColour(f.layer));
        cr->fill_preserve();
        sourceOf(cr, selected ? rgbOf(s.onSurface) : rgbOf(s.surface));
        cr->set_line_width(selected ? 3 : 2);
        cr->stroke();
        sourceOf(cr, layerOnColour(f.layer));
        if (f.kind == MapFeatureKind::pin) drawIcon(cr, f.layer, c, c, 16);
        else drawText(cr, count, c, c);
    }
    surface->flush();
    cache.emplace(key, surface);
    return surface;
}

std::size_t MapGlyph::cachedLooks() { return looks().size(); }

MapGlyph::MapGlyph(MapFeature feature, bool selected)
    : Glib::ObjectBase("QuorvaneMapGlyph"), feature_(std::move(feature)), selected_(selected) {
    // Drawn in the marker's window: a window per marker would make every
    // frame of the map walk all of them.
    set_has_window(false);
    const MapMarkerSize size = mapMarkerSize(feature_);
    set_size_request(size.box, size.box);
    a11y::exclude(*this);
}

void MapGlyph::setSelected(bool selected) {
    if (selected_ == selected) return;
    selected_ = selected;
    queue_draw();
}

bool MapGlyph::on_draw(const Cairo::RefPtr<Cairo::Context>& cr) {
    paintLook(cr);
    return true;
}

void MapGlyph::paintLook(const Cairo::RefPtr<Cairo::Context>& cr) {
    const MapMarkerSize size = mapMarkerSize(feature_);
    const int scale = get_scale_factor();
    auto look = paint(feature_, selected_, scale);
    // At another scale the copy's device scale would have to follow.
    Cairo::RefPtr<Cairo::Surface> source = look;
    if (scale == 1) source = lookLike(look, cr->get_target());
    cr->set_source(source, (get_allocated_width() - size.box) / 2.0, (get_allocated_height() - size.box) / 2.0);
    cr->paint();
}

MapMarker::MapMarker(MapFeature feature, bool selected, std::string label,
                     std::function<void(const MapFeature&)> onTap)
    : feature_(std::move(feature)), selected_(selected) {
    set_relief(Gtk::RELIEF_NONE);
    get_style_context()->add_class("map-marker");
    set_can_focus(true);
    const MapMarkerSize size = mapMarkerSize(feature_);
    set_size_request(size.box, size.box);
    glyph_ = Gtk::make_managed<MapGlyph>(feature_, selected);
    add(*glyph_);
    a11y::setKey(*this, "map-marker-" + feature_.key);
    a11y::merge(*this, label);
    a11y::setSelection(*this, true, selected);
    signal_clicked().connect([this, onTap = std::move(onTap)] {
        if (onTap) onTap(feature_);
    });
}

bool MapMarker::paintPlain(const Cairo::RefPtr<Cairo::Context>& cr) {
    const auto busy = Gtk::STATE_FLAG_PRELIGHT | Gtk::STATE_FLAG_ACTIVE | Gtk::STATE_FLAG_FOCUSED |
                          Gtk::STATE_FLAG_INSENSITIVE | Gtk::STATE_FLAG_DROP_ACTIVE;
    if ((get_state_flags() & busy) != Gtk::StateFlags(0) || is_focus() || !glyph_->get_visible()) return false;
    // Both draw in the same window: the glyph's place within the button.
    const Gtk::Allocation own = get_allocation(), glyph = glyph_->get_allocation();
    cr->save();
    cr->translate(glyph.get_x() - own.get_x(), glyph.get_y() - own.get_y());
    glyph_->paintLook(cr);
    cr->restore();
    return true;
}

void MapMarker::setSelected(bool selected) {
    selected_ = selected;
    glyph_->setSelected(selected);
    a11y::setSelection(*this, true, selected);
}

}  // namespace quorvane
