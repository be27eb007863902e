#include "app/views/map/widgets/map_controls.h"

#include <gtkmm/button.h>
#include <gtkmm/label.h>
#include <gtkmm/progressbar.h>
#include <gtkmm/scrolledwindow.h>

#include "app/views/map/map_card.h"
#include "app/views/map/map_page.h"
#include "app/views/map/widgets/map_marker.h"
#include "app/widgets/quorvane/accessibility.h"
#include "app/widgets/quorvane/m_icon.h"
#include "platform/time/date_format.h"
#include "platform/ui/selection_controls.h"

namespace quorvane {

namespace {

std::optional<std::int64_t> chipCount(MapLayer layer, const NetworkMapState& s) {
    if (!s.isEnabled(layer)) return std::nullopt;
    auto it = s.counts.find(layer);
    return it == s.counts.end() ? std::nullopt : it->second;
}

Gtk::Label* plain(const std::string& text, const char* styleClass = nullptr) {
    auto* l = Gtk::make_managed<Gtk::Label>(text);
    l->set_xalign(0);
    l->set_line_wrap(true);
    if (styleClass) l->get_style_context()->add_class(styleClass);
    return l;
}

Gtk::Button* outlined(const std::string& label, const std::string& key, std::function<void()> onTap) {
    auto* b = Gtk::make_managed<Gtk::Button>(label);
    b->set_size_request(48, 48);
    b->get_style_context()->add_class("map-action-outlined");
    a11y::setKey(*b, key);
    b->signal_clicked().connect([onTap = std::move(onTap)] {
        if (onTap) onTap();
    });
    return b;
}

}  // namespace

std::string mapChipAccessibleName(MapLayer layer, const NetworkMapState& s) {
    const bool on = s.isEnabled(layer);
    const bool failed = on && s.failed.count(layer);
    std::string name(mapLayerLabel(layer));
    if (failed) {
        name += ", could not load";
    } else if (auto n = chipCount(layer, s)) {
        name += ", " + (*n == 1 ? std::string("1 result") : std::to_string(*n) + " results");
    }
    return name + (on ? ", selected" : ", not selected");
}

MapStatusLine mapStatusLineOf(const NetworkMapState& s) {
    if (s.isLoading()) return MapStatusLine::loading;
    if (s.offline) return MapStatusLine::offline;
    if (s.truncated) return MapStatusLine::truncated;
    return MapStatusLine::none;
}

std::string mapOfflineText(const NetworkMapState& s) {
    if (!s.fetchedAt) return "Could not load the map.";
    return "Offline. Updated " + platform::formatDateSkeleton(s.fetchedAt->toLocal(), "jm");
}

MapControls::MapControls(Params params) : Gtk::Box(Gtk::ORIENTATION_VERTICAL), params_(std::move(params)) {
    get_style_context()->add_class("map-controls");
    rebuild();
}

void MapControls::update(const NetworkMapState& state, MapViewMode mode) {
    params_.state = state;
    params_.mode = mode;
    rebuild();
}

void MapControls::rebuild() {
    // Keeps the focused chip's place: the bar is drawn anew after each change.
    std::string focusedKey;
    if (auto* top = dynamic_cast<Gtk::Window*>(get_toplevel()))
        if (Gtk::Widget* f = top->get_focus(); f && f->is_ancestor(*this)) focusedKey = f->get_name();
    for (Gtk::Widget* c : get_children()) gtk_widget_destroy(GTK_WIDGET(c->gobj()));
    platform::SegmentedControl::Params sp;
    sp.segments = {{"map", "Map", "", "Map"}, {"list", "List", "", "List"}};
    sp.selected = mapViewModeName(params_.mode);
    sp.accessibleName = "Map or list";
    sp.showCheckmark = false;
    auto onMode = params_.onMode;
    sp.onChanged = [onMode](const std::string& id) {
        if (auto mode = mapViewModeFromName(id); mode && onMode) onMode(*mode);
    };
    auto* view = Gtk::make_managed<platform::SegmentedControl>(sp);
    a11y::setKey(*view, "map-view-switch");
    view->set_halign(Gtk::ALIGN_START);
    view->set_margin_start(12);
    view->set_margin_top(8);
    pack_start(*view, Gtk::PACK_SHRINK);
    switch_ = view;

    auto* scroller = Gtk::make_managed<Gtk::ScrolledWindow>();
    scroller->set_policy(Gtk::POLICY_AUTOMATIC, Gtk::POLICY_NEVER);
    scroller->set_size_request(-1, 56);
    chips_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL);
    chips_->set_margin_start(12);
    scroller->add(*chips_);
    pack_start(*scroller, Gtk::PACK_SHRINK);
    const NetworkMapState& s = params_.state;
    for (MapLayer layer : mapLayers()) {
        const bool on = s.isEnabled(layer);
        const bool failed = on && s.failed.count(layer);
        auto* chip = Gtk::make_managed<Gtk::ToggleButton>();
        chip->set_active(on);
        chip->get_style_context()->add_class("map-chip");
        chip->set_valign(Gtk::ALIGN_CENTER);
        auto* inner = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 6);
        inner->pack_start(*Gtk::make_managed<MapBadge>(layer, 22, 13), Gtk::PACK_SHRINK);
        // One line each: the row scrolls sideways instead.
        auto* name = plain(std::string(mapLayerLabel(layer)));
        name->set_line_wrap(false);
        inner->pack_start(*name, Gtk::PACK_SHRINK);
        if (auto n = chipCount(layer, s); n && !failed) {
            auto* count = plain(std::to_string(*n), "map-chip-count");
            count->set_line_wrap(false);
            inner->pack_start(*count, Gtk::PACK_SHRINK);
        }
        chip->add(*inner);
        a11y::setKey(*chip, NetworkMapScreen::chipKey(layer));
        a11y::merge(*chip, mapChipAccessibleName(layer, s));
        a11y::setSelection(*chip, true, on);
        auto onToggle = params_.onToggle;
        chip->signal_toggled().connect([onToggle, layer] {
            if (onToggle) onToggle(layer);
        });
        chips_->pack_start(*chip, Gtk::PACK_SHRINK);
        chip->set_margin_end(8);
        if (failed) {
            auto* retry = Gtk::make_managed<Gtk::Button>();
            retry->set_relief(Gtk::RELIEF_NONE);
            retry->set_size_request(48, 48);
            retry->add(*Gtk::make_managed<MIcon>("refresh", 20));
            retry->get_style_context()->add_class("map-error");
            const std::string tip = "Retry " + std::string(mapLayerLabel(layer));
            retry->set_tooltip_text(tip);
            a11y::setName(*retry, tip);
            a11y::setKey(*retry, NetworkMapScreen::retryKey(layer));
            auto onRetry = params_.onRetryLayer;
            retry->signal_clicked().connect([onRetry, layer] {
                if (onRetry) onRetry(layer);
            });
            chips_->pack_start(*retry, Gtk::PACK_SHRINK);
        }
    }

    status_ = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    status_->set_margin_start(12);
    status_->set_margin_end(12);
    switch (mapStatusLineOf(s)) {
        case MapStatusLine::loading: {
            auto* bar = Gtk::make_managed<Gtk::ProgressBar>();
            bar->set_size_request(-1, 2);
            bar->pulse();
            bar->get_style_context()->add_class("map-progress");
            status_->pack_start(*bar, Gtk::PACK_EXPAND_WIDGET);
            break;
        }
        case MapStatusLine::offline: {
            a11y::setKey(*status_, "map-offline");
            status_->set_size_request(-1, 48);
            auto* icon = Gtk::make_managed<MIcon>("cloud_off_outlined", 20);
            icon->get_style_context()->add_class("map-error");
            status_->pack_start(*icon, Gtk::PACK_SHRINK);
            auto* text = plain(mapOfflineText(s));
            status_->pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
            auto* retry = Gtk::make_managed<Gtk::Button>("Retry");
            retry->set_relief(Gtk::RELIEF_NONE);
            retry->set_size_request(48, 48);
            auto onRetry = params_.onRetry;
            retry->signal_clicked().connect([onRetry] {
                if (onRetry) onRetry();
            });
            status_->pack_start(*retry, Gtk::PACK_SHRINK);
            a11y::setLiveRegion(*status_);
            break;
        }
        case MapStatusLine::truncated:
            status_->pack_start(*plain("Zoom in to see everything here.", "map-dim"), Gtk::PACK_SHRINK);
            break;
        case MapStatusLine::none: break;
    }
    pack_start(*status_, Gtk::PACK_SHRINK);
    show_all();
    if (!focusedKey.empty())
        for (Gtk::Widget* c : chips_->get_children())
            if (c->get_name() == focusedKey) c->grab_focus();
}

MapEmptyMessage::MapEmptyMessage(std::optional<MapRegion> region, std::function<void()> onZoomOut,
                                 std::function<void()> onGoToRegion)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL, 6) {
    mapSurfaceShape(*this);
    get_style_context()->add_class("map-overlay");
    a11y::setKey(*this, "map-empty");
    set_border_width(16);
    pack_start(*plain("Nothing in this area yet.", "map-card-title"), Gtk::PACK_SHRINK);
    pack_start(*plain("Jobs, practices, study clubs and meetings show up here as they are added.", "map-dim"),
               Gtk::PACK_SHRINK);
    auto* row = Gtk::make_managed<Gtk::Box>(Gtk::ORIENTATION_HORIZONTAL, 8);
    row->pack_start(*outlined("Zoom out", "map-zoom-out", std::move(onZoomOut)), Gtk::PACK_SHRINK);
    if (region)
        row->pack_start(*outlined("Go to " + std::string(region->name), "map-go-region", std::move(onGoToRegion)),
                        Gtk::PACK_SHRINK);
    pack_start(*row, Gtk::PACK_SHRINK);
    a11y::setLiveRegion(*this);
    show_all();
}

MapNewUserPrompt::MapNewUserPrompt(std::function<void()> onFindColleagues)
    : Gtk::Box(Gtk::ORIENTATION_HORIZONTAL, 8) {
    mapSurfaceShape(*this);
    get_style_context()->add_class("map-overlay");
    a11y::setKey(*this, "map-new-user");
    set_border_width(16);
    auto* text = plain("Follow colleagues to see where your network is.");
    a11y::setLiveRegion(*text);
    pack_start(*text, Gtk::PACK_EXPAND_WIDGET);
    auto* find = Gtk::make_managed<Gtk::Button>("Find colleagues");
    find->set_size_request(48, 48);
    find->get_style_context()->add_class("suggested-action");
    a11y::setKey(*find, "map-find-colleagues");
    find->signal_clicked().connect([onFindColleagues = std::move(onFindColleagues)] {
        if (onFindColleagues) onFindColleagues();
    });
    pack_start(*find, Gtk::PACK_SHRINK);
    show_all();
}

}  // namespace quorvane
