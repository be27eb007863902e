#include "app/views/profile/widgets/career/career_map_view.h"

#include <glibmm/markup.h>
#include <gtkmm/button.h>
#include <gtkmm/drawingarea.h>
#include <gtkmm/frame.h>
#include <gtkmm/label.h>

#include <cmath>

#include "app/api/api_config.h"
#include "app/api/vexo_instance.h"
#include "app/widgets/quorvane/accessibility.h"
#include "platform/state/providers.h"
#include "platform/ui/map/map_view.h"

namespace quorvane {

namespace {

Gdk::RGBA mapThemed(Gtk::Widget& w, const char* name, double r, double g, double b) {
    Gdk::RGBA c;
    if (!w.get_style_context()->lookup_color(name, c)) c.set_rgba(r, g, b, 1);
    return c;
}

// Filled for current, hollow for past; a selected pin is 6 larger.
class PinDot : public Gtk::DrawingArea {
public:
    PinDot(bool isCurrent, bool isSelected, int box) : current_(isCurrent), selected_(isSelected) {
        set_size_request(box, box);
        a11y::exclude(*this);
    }
    void setSelected(bool s) {
        selected_ = s;
        queue_draw();
    }

protected:
    bool on_draw(const Cairo::RefPtr<Cairo::Context>& cr) override {
        const double cx = get_allocated_width() / 2.0, cy = get_allocated_height() / 2.0;
        const double d = (current_ ? 20 : 14) + (selected_ ? 6 : 0);
        const double ring = current_ ? 3 : 2.5;
        const Gdk::RGBA primary = mapThemed(*this, "primary", 0.2, 0.4, 0.8);
        const Gdk::RGBA surface = mapThemed(*this, "surface", 1, 1, 1);
        cr->set_source_rgba(0, 0, 0, 0.18);
        cr->arc(cx, cy + 1.5, d / 2 + 1.5, 0, 2 * M_PI);
        cr->fill();
        const Gdk::RGBA& fill = current_ ? primary : surface;
        const Gdk::RGBA& edge = current_ ? surface : primary;
        cr->set_source_rgba(edge.get_red(), edge.get_green(), edge.get_blue(), 1);
        cr->arc(cx, cy, d / 2, 0, 2 * M_PI);
        cr->fill();
        cr->set_source_rgba(fill.get_red(), fill.get_green(), fill.get_blue(), 1);
        cr->arc(cx, cy, d / 2 - ring, 0, 2 * M_PI);
        cr->fill();
        return true;
    }

private:
    bool current_, selected_;
};

Gtk::Label* mapSmall(const std::string& s, bool secondary) {
    auto* l = Gtk::make_managed<Gtk::Label>();
    l->set_markup("<small>" + Glib::Markup::escape_text(s) + "</small>");
    l->set_xalign(0);
    l->set_line_wrap(true);
    if (secondary) l->get_style_context()->add_class("dim-label");
    return l;
}

Gtk::Widget* mapLegendItem(bool current, const char* text) {
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
    row->pack_start(*Gtk::make_managed<PinDot>(current, false, 24), Gtk::PACK_SHRINK);
    row->pack_start(*mapSmall(text, false), Gtk::PACK_SHRINK);
    return row;
}

}  // namespace

const platform::Provider<std::string> careerMapTileTemplateProvider(
    "careerMapTileTemplateProvider",
    [](platform::Ref ref) { return mapTileUrlTemplateOf(ref.watch(apiConfigProvider)); });

std::string careerUnmappedLine(std::size_t count) {
    if (count == 0) return {};
    return std::to_string(count) + " " + (count == 1 ? "place has" : "places have") + " no map location";
}

CareerMapView::CareerMapView(platform::ProviderContainer& container, std::vector<CareerTimelineEntry> entries,
                             CareerPlaces places, bool canEdit)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 8), pins_(careerMapPins(entries, places, !canEdit)) {
    set_name("career-map");
    if (pins_.pins.empty()) {
        auto* panel = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
        panel->set_name("career-map-empty");
        panel->get_style_context()->add_class("tinted-panel");
        panel->set_border_width(16);
        panel->pack_start(*mapSmall("No mapped locations yet. Practices appear here once their address is on file.", true),
                          Gtk::PACK_SHRINK);
        pack_start(*panel, Gtk::PACK_SHRINK);
        show_all();
        return;
    }
    platform::map::MapView::Params p;
    p.tileUrlTemplate = platform::read(container, careerMapTileTemplateProvider);
    const auto& first = pins_.pins.front();
    p.camera = {{first.latitude, first.longitude}, 10};
    if (pins_.pins.size() >= 2) {
        std::vector<platform::map::LatLng> points;
        for (const auto& pin : pins_.pins) points.push_back({pin.latitude, pin.longitude});
        p.fitPoints = std::move(points);
        p.fitMargin = kFitMargin;
        p.fitMinZoom = 0;
        p.fitMaxZoom = 11;
    }
    p.attribution = "OpenStreetMap contributors";
    p.onBackgroundTap = [this] { select(std::nullopt); };
    map_ = Gtk::make_managed<platform::map::MapView>(std::move(p));
    map_->set_size_request(-1, kMapHeight);
    a11y::setName(*map_, "Career map");
    for (const auto& pin : pins_.pins) {
        auto* marker = Gtk::make_managed<Gtk::Button>();
        marker->set_relief(Gtk::RELIEF_NONE);
        marker->set_size_request(48, 48);
        marker->get_style_context()->add_class("map-marker");
        marker->set_name("career-map-pin");
        marker->add(*Gtk::make_managed<PinDot>(pin.isCurrent, false, 48));
        a11y::setName(*marker, pin.name);
        const std::string id = pin.placeId;
        marker->signal_clicked().connect([this, id] { select(id); });
        map_->addMarker(*marker, {pin.latitude, pin.longitude});
        markers_.emplace_back(id, marker);
    }
    auto* frame = Gtk::make_managed<Gtk::Frame>();
    frame->get_style_context()->add_class("career-map-frame");
    frame->add(*map_);
    pack_start(*frame, Gtk::PACK_SHRINK);
    below_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL);
    pack_start(*below_, Gtk::PACK_SHRINK);
    renderBelow();
    show_all();
}

void CareerMapView::select(std::optional<std::string> placeId) {
    if (placeId == selected_) return;
    selected_ = std::move(placeId);
    for (auto& [id, marker] : markers_) {
        auto* button = static_cast<Gtk::Button*>(marker);
        if (auto* dot = dynamic_cast<PinDot*>(button->get_child())) dot->setSelected(selected_ && *selected_ == id);
        a11y::setSelection(*marker, true, selected_ && *selected_ == id);
    }
    renderBelow();
}

void CareerMapView::renderBelow() {
    for (Gtk::Widget* child : below_->get_children()) below_->remove(*child);
    const CareerMapPin* pin = nullptr;
    for (const auto& p : pins_.pins)
        if (selected_ && p.placeId == *selected_) {
            pin = &p;
            break;
        }
    if (pin) {
        auto* card = Gtk::make_managed<Gtk::Frame>();
        card->set_name("career-map-card");
        auto* column = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
        column->set_border_width(12);
        auto* name = Gtk::make_managed<Gtk::Label>();
        name->set_markup("<span weight='600'>" + Glib::Markup::escape_text(pin->name) + "</span>");
        name->set_xalign(0);
        column->pack_start(*name, Gtk::PACK_SHRINK);
        if (pin->cityLabel) column->pack_start(*mapSmall(*pin->cityLabel, true), Gtk::PACK_SHRINK);
        auto* lines = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_VERTICAL, 2);
        lines->set_margin_top(4);
        for (const auto& line : pin->lines) lines->pack_start(*mapSmall(line, false), Gtk::PACK_SHRINK);
        column->pack_start(*lines, Gtk::PACK_SHRINK);
        card->add(*column);
        below_->pack_start(*card, Gtk::PACK_SHRINK);
    } else {
        auto* legend = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 16);
        legend->set_name("career-map-legend");
        legend->pack_start(*mapLegendItem(true, "Current"), Gtk::PACK_SHRINK);
        legend->pack_start(*mapLegendItem(false, "Past"), Gtk::PACK_SHRINK);
        if (pins_.unmappedCount > 0) legend->pack_start(*mapSmall(careerUnmappedLine(pins_.unmappedCount), true), Gtk::PACK_SHRINK);
        below_->pack_start(*legend, Gtk::PACK_SHRINK);
    }
    below_->show_all();
}

}  // namespace quorvane
