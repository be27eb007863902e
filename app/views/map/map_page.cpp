#include "app/views/map/map_page.h"

#include <gio/gio.h>
#include <gtkmm/spinner.h>
#include <gtkmm/window.h>

#include <algorithm>
#include <cmath>

#include "app/api/api_config.h"
#include "app/api/vexo_instance.h"
#include "app/config/imaging/imaging_config.h"
#include "app/config/root/root_providers.h"
#include "app/config/router/records/invites.h"
#include "app/config/router/records/main.h"
#include "app/config/router/records/spaces.h"
#include "app/config/router/records/users.h"
#include "app/config/theme/color_scheme.h"
#include "app/providers/map/map_network_gate.h"
#include "app/providers/user/user_lookups.h"
#include "app/views/feed/feed_page.h"
#include "app/views/jobs/jobs_paths.h"
#include "app/views/main/main_page.h"
#include "app/views/map/map_analytics.h"
#include "app/views/map/map_card.h"
#include "app/views/map/map_list_view.h"
#include "app/views/map/map_regions.h"
#include "app/views/map/widgets/map_controls.h"
#include "app/views/map/widgets/map_marker.h"
#include "app/widgets/quorvane/accessibility.h"
#include "platform/async/best_effort.h"
#include "platform/base/ascii.h"
#include "platform/http/url.h"
#include "platform/prefs/preferences.h"
#include "platform/router/gtk/navigator.h"
#include "platform/router/router.h"
#include "platform/state/providers.h"
#include "platform/ui/frame_callbacks.h"
#include "platform/ui/map/map_view.h"
#include "platform/ui/provider_binding.h"

namespace quorvane {

namespace {

constexpr const char* kPublicTileDomain = "openstreetmap.org";
constexpr double kClusterOpensAt = 11;

double clampZoom(double z) { return std::clamp(z, 2.0, 18.0); }

bool endsWithDomain(const std::string& host, const std::string& domain) {
    if (host == domain) return true;
    return host.size() > domain.size() && host.compare(host.size() - domain.size(), domain.size(), domain) == 0 &&
           host[host.size() - domain.size() - 1] == '.';
}

std::string replaceAll(std::string s, const std::string& from, const std::string& to) {
    for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
        s.replace(at, from.size(), to);
    return s;
}

}  // namespace

std::string mapViewModeName(MapViewMode mode) { return mode == MapViewMode::list ? "list" : "map"; }

std::optional<MapViewMode> mapViewModeFromName(const std::optional<std::string>& name) {
    if (!name) return std::nullopt;
    if (*name == "map") return MapViewMode::map;
    if (*name == "list") return MapViewMode::list;
    return std::nullopt;
}

std::string mapEmptyReasonWire(MapEmptyReason reason) {
    switch (reason) {
        case MapEmptyReason::newUser: return "new_user";
        case MapEmptyReason::viewport: return "viewport";
        case MapEmptyReason::noLocation: return "no_location";
    }
    return "";
}

std::optional<MapViewMode> MapViewModeNotifier::build() {
    try {
        auto prefs = ref().read(sharedPreferencesProvider);
        if (!prefs) return std::nullopt;
        return mapViewModeFromName(prefs->getString(kKey));
    } catch (...) {
        return std::nullopt;
    }
}

void MapViewModeNotifier::set(MapViewMode mode) {
    setState(mode);
    // A failed write keeps the choice for this run only.
    platform::bestEffort("map view mode write", [&] {
        auto prefs = ref().read(sharedPreferencesProvider);
        if (prefs) prefs->setString(kKey, mapViewModeName(mode)).ignore();
    });
}

const platform::NotifierProvider<MapViewModeNotifier> mapViewModeProvider("mapViewModeProvider",
                                                                          platform::Lifetime::kept);

std::optional<std::string> mapTileUrlFor(const MapTileSettings& settings) {
    std::string t = platform::asciiTrim(settings.tileTemplate);
    if (t.empty() && settings.loopbackHttp) {
        auto api = platform::uriOrigin(settings.apiBaseUrl);
        if (api && platform::isLoopbackHost(api->host)) t = settings.apiBaseUrl + "/tiles/{z}/{x}/{y}.png";
    }
    if (t.empty()) return std::nullopt;
    const std::string escaped = replaceAll(replaceAll(t, "{", "%7B"), "}", "%7D");
    auto origin = platform::uriOrigin(escaped);
    if (!origin || origin->host.empty()) return std::nullopt;
    const std::size_t authorityStart = escaped.find("://") + 3;
    const std::size_t pathStart = escaped.find_first_of("/?#", authorityStart);
    const std::string authority = escaped.substr(authorityStart, pathStart == std::string::npos ? std::string::npos
                                                                                                 : pathStart - authorityStart);
    if (authority.find('@') != std::string::npos) return std::nullopt;
    if (endsWithDomain(platform::asciiLower(origin->host), kPublicTileDomain)) return std::nullopt;
    if (origin->scheme == "https") return t;
    // Loopback http only for the local backend's own tiles.
    if (origin->scheme == "http" && settings.loopbackHttp && platform::isLoopbackHost(origin->host) &&
        pathStart != std::string::npos && escaped.substr(pathStart) == "/tiles/%7Bz%7D/%7Bx%7D/%7By%7D.png")
        return t;
    return std::nullopt;
}

#ifndef QUORVANE_NETWORK_MAP_TILE_URL_TEMPLATE
#define QUORVANE_NETWORK_MAP_TILE_URL_TEMPLATE ""
#endif

MapTileSettings mapTileSettingsOf(const ApiConfig& config) {
    return {QUORVANE_NETWORK_MAP_TILE_URL_TEMPLATE, config.apiBaseUrl, imagingConfig().loopbackHttp};
}

bool mapScreenReaderEnabled() {
    GError* error = nullptr;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &error);
    if (!bus) {
        if (error) g_error_free(error);
        return false;
    }
    GVariant* reply = g_dbus_connection_call_sync(bus, "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties",
                                                  "Get", g_variant_new("(ss)", "org.a11y.Status", "ScreenReaderEnabled"),
                                                  G_VARIANT_TYPE("(v)"), G_DBUS_CALL_FLAGS_NONE, 500, nullptr, &error);
    g_object_unref(bus);
    if (!reply) {
        if (error) g_error_free(error);
        return false;
    }
    GVariant* inner = nullptr;
    g_variant_get(reply, "(v)", &inner);
    const bool on = inner && g_variant_is_of_type(inner, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(inner);
    if (inner) g_variant_unref(inner);
    g_variant_unref(reply);
    return on;
}

// ---------------------------------------------------------------------------

NetworkMapScreen::NetworkMapScreen(platform::ProviderContainer& container)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), container_(container), body_(Gtk::ORIENTATION_VERTICAL),
      bottom_(Gtk::ORIENTATION_VERTICAL) {
    set_name("network-map-screen");
    add_events(Gdk::KEY_PRESS_MASK);
    tiles_ = mapTileUrlFor(mapTileSettingsOf(platform::read(container_, apiConfigProvider)));
    screenReader_ = mapScreenReaderEnabled();
    bottom_.set_halign(Gtk::ALIGN_CENTER);
    bottom_.set_valign(Gtk::ALIGN_END);
    bottom_.set_margin_start(12);
    bottom_.set_margin_end(12);
    bottom_.set_margin_bottom(12);
    bottom_.set_size_request(std::min(520, 520), -1);
    over_.add(body_);
    over_.add_overlay(bottom_);
    over_.set_overlay_pass_through(bottom_, false);

    MapControls::Params cp;
    cp.state = state();
    cp.mode = mode();
    auto alive = lifetime_.token();
    cp.onMode = [this, alive](MapViewMode m) {
        if (alive) _setMode(m);
    };
    cp.onToggle = [this, alive](MapLayer layer) {
        if (!alive) return;
        const bool on = !state().isEnabled(layer);
        platform::read(container_, mapAnalyticsProvider)->layerToggled(layer, on);
        controller()->toggle(layer);
    };
    cp.onRetryLayer = [this, alive](MapLayer layer) {
        if (alive) controller()->retry({layer}).ignore();
    };
    cp.onRetry = [this, alive] {
        if (alive) controller()->load().ignore();
    };
    controls_ = Gtk::make_managed<MapControls>(std::move(cp));
    pack_start(*controls_, Gtk::PACK_SHRINK);
    pack_start(over_, Gtk::PACK_EXPAND_WIDGET);

    platform::ProviderBinding::watch(*this, container_, networkMapControllerProvider, [this, alive](const auto&) {
        if (alive) onState();
    });
    platform::ProviderBinding::watch(*this, container_, mapViewModeProvider, [this, alive](const auto&) {
        if (alive) buildBody();
    });
    buildBody();
    show_all();
    // After the first frame: the list's first load, the view event, no region.
    platform::addPostFrameCallback(platform::Task([this, alive] {
        if (!alive) return;
        if (mode() == MapViewMode::list) controller()->load().ignore();
        const NetworkMapState s = state();
        platform::read(container_, mapAnalyticsProvider)->viewed(mapViewModeName(mode()), static_cast<int>(s.enabled.size()));
        if (!s.region) _empty(MapEmptyReason::noLocation);
    }));
}

NetworkMapScreen::~NetworkMapScreen() {
    lifetime_.end();
    back_.close();
}

void NetworkMapScreen::on_map() {
    Gtk::Box::on_map();
    if (back_.isActive()) return;
    if (platform::Router* router = platform::routerOf(*this)) {
        auto alive = lifetime_.token();
        // A card open: Back closes it instead of leaving.
        back_ = router->backDispatcher().takePriority([this, alive] {
            if (!alive || stack_.empty() || !get_mapped()) return false;
            _closeCard();
            return true;
        });
    }
}

std::shared_ptr<NetworkMapController> NetworkMapScreen::controller() const {
    return platform::notifier(container_, networkMapControllerProvider);
}

NetworkMapState NetworkMapScreen::state() const { return platform::read(container_, networkMapControllerProvider); }

MapViewMode NetworkMapScreen::mode() const {
    if (auto stored = platform::read(container_, mapViewModeProvider)) return *stored;
    return screenReader_ ? MapViewMode::list : MapViewMode::map;
}

double NetworkMapScreen::zoom() const {
    if (zoom_) return *zoom_;
    return state().viewport.zoom;
}

MapMarker* NetworkMapScreen::marker(const std::string& key) const {
    auto it = markers_.find(key);
    return it == markers_.end() ? nullptr : it->second;
}

void NetworkMapScreen::onState() {
    const NetworkMapState s = state();
    controls_->update(s, mode());
    if (mode() == MapViewMode::map) placeMarkers();
    else buildBody();
    showOverlay();
}

void NetworkMapScreen::buildBody() {
    for (Gtk::Widget* c : body_.get_children()) gtk_widget_destroy(GTK_WIDGET(c->gobj()));
    map_ = nullptr;
    list_ = nullptr;
    markers_.clear();
    const NetworkMapState s = state();
    auto alive = lifetime_.token();
    controls_->update(s, mode());
    if (mode() == MapViewMode::list) {
        mapReady_ = false;
        MapListView::Params lp;
        lp.features = s.visible();
        lp.centre = s.viewport.center();
        lp.onTap = [this, alive](const MapFeature& f) {
            if (alive) _onFeature(f);
        };
        if (s.viewportEmpty())
            lp.head = Gtk::make_managed<MapEmptyMessage>(
                s.region, [this, alive] { if (alive) _moveTo(state().viewport.center(), zoom() - 2); },
                [this, alive] { if (alive) _goToRegion(); });
        list_ = Gtk::make_managed<MapListView>(std::move(lp));
        body_.pack_start(*list_, Gtk::PACK_EXPAND_WIDGET);
    } else {
        platform::map::MapView::Params mp;
        mp.tileUrlTemplate = tiles_.value_or("");
        const MapPoint c = centre_.value_or(s.viewport.center());
        mp.camera = {{c.latitude, c.longitude}, zoom_.value_or(s.region ? 6 : 4)};
        mp.minZoom = 2;
        mp.maxZoom = 18;
        const Color low = ColorScheme::light().surfaceContainerLow;
        Gdk::RGBA bg;
        bg.set_rgba(low.red() / 255.0, low.green() / 255.0, low.blue() / 255.0, 1);
        mp.background = bg;
        if (tiles_) mp.attribution = "Map tiles";
        mp.onBackgroundTap = [this, alive] {
            if (alive && !stack_.empty()) _closeCard();
        };
        mp.onCameraChanged = [this, alive] {
            if (alive) _reportCamera(false);
        };
        mp.onReady = [this, alive] {
            if (!alive) return;
            mapReady_ = true;
            _reportCamera(true);
        };
        map_ = Gtk::make_managed<platform::map::MapView>(std::move(mp));
        // The map's window comes after the overlay's: the card stays on top.
        // Shown, a window goes to the top of its siblings: the map's goes
        // back under the overlay's, so the card stays on top.
        map_->signal_map().connect(
            [this, alive] {
                if (!alive || !map_) return;
                if (auto w = map_->get_window()) w->lower();
            },
            true);
        a11y::setKey(*map_, "network-map");
        a11y::setName(*map_, "Network map");
        body_.pack_start(*map_, Gtk::PACK_EXPAND_WIDGET);
        placeMarkers();
    }
    body_.show_all();
    showOverlay();
}

void NetworkMapScreen::placeMarkers() {
    if (!map_) return;
    map_->clearMarkers();
    markers_.clear();
    const NetworkMapState s = state();
    const double z = zoom_.value_or(s.region ? 6 : 4);
    const MapPoint centre = s.viewport.center();
    const std::optional<std::string> selected = stack_.empty() ? std::nullopt : std::optional(stack_.front().key);
    auto alive = lifetime_.token();
    for (const MapFeature& f : s.visible()) {
        const double miles = milesBetween(centre, f.position);
        auto* m = Gtk::make_managed<MapMarker>(f, selected == f.key,
                                               mapFeatureSemantics(f, miles, z < kClusterOpensAt).value_or(f.key),
                                               [this, alive](const MapFeature& tapped) {
                                                   if (alive) _onFeature(tapped);
                                               });
        map_->addMarker(*m, {f.position.latitude, f.position.longitude});
        markers_[f.key] = m;
    }
}

void NetworkMapScreen::showOverlay() {
    // Shown before its children change: a resize asked while hidden is
    // remembered but never run, and the card would stay a pixel high.
    bottom_.show();
    for (Gtk::Widget* c : bottom_.get_children()) gtk_widget_destroy(GTK_WIDGET(c->gobj()));
    card_ = nullptr;
    const NetworkMapState s = state();
    const bool empty = s.viewportEmpty();
    const auto member = platform::read(container_, currentUserProvider);
    const bool newUser = !empty && s.hasLoaded && s.isEnabled(MapLayer::colleagues) && followedPeopleCount(member) == 0;
    auto alive = lifetime_.token();
    if (stack_.empty()) {
        if (empty || newUser)
            platform::addPostFrameCallback(platform::Task([this, alive, empty, newUser] {
                if (!alive) return;
                if (empty) _empty(MapEmptyReason::viewport);
                if (newUser) _empty(MapEmptyReason::newUser);
            }));
    }
    if (!stack_.empty()) {
        MapCard::Params cp;
        cp.ref = stack_.back();
        cp.back = stack_.size() > 1;
        cp.onClose = [this, alive] {
            if (alive) _closeCard();
        };
        cp.onOpenItem = [this, alive](const std::string& key) {
            if (alive) _openItem(key);
        };
        cp.onAction = [this, alive](const MapPinDetail& d, const MapAction& a) {
            if (alive) _perform(d, a);
        };
        card_ = Gtk::make_managed<MapCard>(container_, std::move(cp));
        card_->set_size_request(std::min(520, std::max(280, get_allocated_width() - 24)), -1);
        bottom_.pack_start(*card_, Gtk::PACK_SHRINK);
    } else if (mode() == MapViewMode::map && empty) {
        bottom_.pack_start(*Gtk::make_managed<MapEmptyMessage>(
                               s.region, [this, alive] { if (alive) _moveTo(state().viewport.center(), zoom() - 2); },
                               [this, alive] { if (alive) _goToRegion(); }),
                           Gtk::PACK_SHRINK);
    } else if (newUser) {
        bottom_.pack_start(*Gtk::make_managed<MapNewUserPrompt>([this, alive] {
                               if (alive) _openColleagues();
                           }),
                           Gtk::PACK_SHRINK);
    }
    bottom_.show_all();
    if (bottom_.get_children().empty()) bottom_.hide();
    else if (auto w = bottom_.get_parent_window()) w->raise();
}

void NetworkMapScreen::_reportCamera(bool ready) {
    if (!map_) return;
    const auto& camera = map_->camera();
    centre_ = MapPoint{camera.centre.latitude, camera.centre.longitude};
    zoom_ = camera.zoom;
    const platform::map::Bounds b = map_->visibleBounds();
    MapViewport v{b.west, b.south, b.east, b.north, static_cast<int>(std::lround(clampZoom(camera.zoom)))};
    auto alive = lifetime_.token();
    platform::EventLoop::current().postMicrotask(platform::Task([this, alive, v, ready] {
        if (!alive) return;
        if (ready) controller()->onMapReady(v);
        else controller()->onViewportChanged(v);
    }));
}

void NetworkMapScreen::_moveTo(MapPoint point, double z) {
    z = clampZoom(z);
    controller()->onViewportChanged(viewportFor(point, z));
    centre_ = point;
    zoom_ = z;
    if (mode() == MapViewMode::map && mapReady_ && map_) map_->setCamera({{point.latitude, point.longitude}, z});
}

void NetworkMapScreen::_goToRegion() {
    if (auto region = state().region) _moveTo(region->center(), 6);
}

void NetworkMapScreen::_onFeature(const MapFeature& f) {
    const MapCardKind kind = f.kind == MapFeatureKind::cluster ? MapCardKind::cluster
                             : f.kind == MapFeatureKind::metro ? MapCardKind::metro
                                                                : MapCardKind::pin;
    platform::read(container_, mapAnalyticsProvider)->pinTapped(f.layer, kind);
    if (f.kind == MapFeatureKind::cluster && zoom() < kClusterOpensAt && mode() == MapViewMode::map) {
        _moveTo(f.position, zoom() + 2);
        return;
    }
    stack_.clear();
    stack_.push_back(MapPinRef{f.layer, f.key, state().viewport.center()});
    lastKey_ = f.key;
    lastLayer_ = f.layer;
    for (auto& [key, m] : markers_) m->setSelected(key == f.key);
    showOverlay();
}

void NetworkMapScreen::_openItem(const std::string& itemKey) {
    std::optional<MapLayer> layer = stack_.empty() ? lastLayer_ : std::optional(stack_.back().layer);
    if (!layer) return;
    stack_.push_back(MapPinRef{*layer, itemKey, state().viewport.center()});
    showOverlay();
}

void NetworkMapScreen::_closeCard() {
    if (stack_.empty()) return;
    stack_.pop_back();
    showOverlay();
    if (!stack_.empty()) return;
    for (auto& [key, m] : markers_) m->setSelected(false);
    auto alive = lifetime_.token();
    const std::optional<std::string> key = lastKey_;
    platform::addPostFrameCallback(platform::Task([this, alive, key] {
        if (!alive || !key) return;
        if (MapMarker* m = marker(*key)) m->grab_focus();
        else if (list_)
            if (Gtk::Widget* row = list_->row(*key)) row->grab_focus();
    }));
}

void NetworkMapScreen::_perform(const MapPinDetail& detail, const MapAction& action) {
    platform::read(container_, mapAnalyticsProvider)->actionTapped(detail.layer, action.type);
    platform::Router* router = platform::routerOf(*this);
    if (!router) return;
    switch (action.type) {
        case MapActionType::openSpace: {
            SpaceDetailPageRoute r;
            r.spaceId = action.spaceId.value_or("");
            r.push(*router).ignore();
            return;
        }
        case MapActionType::viewJob: router->push(JobsPaths::detail(action.jobId.value_or(""))).ignore(); return;
        case MapActionType::referPatient: return;
        case MapActionType::manageMeeting:
            router->push("/spaces/" + platform::encodeUriComponent(action.spaceId.value_or("")) + "/ce-offerings/" +
                         platform::encodeUriComponent(action.offeringId.value_or("")))
                .ignore();
            return;
        case MapActionType::inviteColleague: CreateInvitePageRoute{}.push(*router).ignore(); return;
        case MapActionType::findPeople: _openColleagues(); return;
    }
}

void NetworkMapScreen::_openColleagues() {
    platform::Router* router = platform::routerOf(*this);
    if (!router) return;
    auto* top = dynamic_cast<Gtk::Window*>(get_toplevel());
    const int width = top ? top->get_width() : get_allocated_width();
    if (width >= kPhoneLayoutBelow) {
        MainPageRoute r;
        r.tab = "colleagues";
        r.go(*router);
    } else {
        ColleaguesPageRoute{}.push(*router).ignore();
    }
}

void NetworkMapScreen::_setMode(MapViewMode m) {
    const auto stored = platform::read(container_, mapViewModeProvider);
    if (stored == m || (!stored && m == mode())) return;
    platform::read(container_, mapAnalyticsProvider)->viewSwitched(mapViewModeName(m));
    platform::notifier(container_, mapViewModeProvider)->set(m);
    if (m == MapViewMode::list) {
        mapReady_ = false;
        if (!state().hasLoaded) controller()->load().ignore();
    }
}

void NetworkMapScreen::_empty(MapEmptyReason reason) {
    if (!reported_.insert(reason).second) return;
    platform::read(container_, mapAnalyticsProvider)->emptyShown(mapEmptyReasonWire(reason));
}

bool NetworkMapScreen::on_key_press_event(GdkEventKey* event) {
    if (event->keyval == GDK_KEY_Escape && !stack_.empty()) {
        _closeCard();
        return true;
    }
    return Gtk::Box::on_key_press_event(event);
}

// ---------------------------------------------------------------------------

MapPage::MapPage(platform::ProviderContainer& container, int tabIndex)
    : Gtk::Box(Gtk::ORIENTATION_VERTICAL), container_(container), tabIndex_(tabIndex) {
    set_name("map-page");
}

MapPage::~MapPage() { lifetime_.end(); }

void MapPage::on_map() {
    Gtk::Box::on_map();
    buildWhenSelected();
}

void MapPage::buildWhenSelected() {
    if (built_) return;
    auto alive = lifetime_.token();
    const std::optional<int> selected = MainTabScope::selectedIndexOf(*this);
    if (selected && *selected != tabIndex_) {
        // The tab stack may say so only once this frame is done.
        if (get_mapped())
            platform::addPostFrameCallback(platform::Task([this, alive] {
                if (alive && get_mapped()) buildWhenSelected();
            }));
        return;
    }
    built_ = true;
    platform::ProviderBinding::watch(*this, container_, mapNetworkGateProvider, [this, alive](MapGate) {
        if (alive) showGate();
    });
}

void MapPage::showGate() {
    const MapGate gate = platform::read(container_, mapNetworkGateProvider);
    if (gate == MapGate::on && screen_) return;
    for (Gtk::Widget* c : get_children()) gtk_widget_destroy(GTK_WIDGET(c->gobj()));
    screen_ = nullptr;
    if (gate == MapGate::pending) {
        auto* spinner = Gtk::make_managed<Gtk::Spinner>();
        spinner->set_name("map-page-pending");
        spinner->set_halign(Gtk::ALIGN_CENTER);
        spinner->set_valign(Gtk::ALIGN_CENTER);
        spinner->start();
        a11y::setName(*spinner, "Loading the map");
        pack_start(*spinner, Gtk::PACK_EXPAND_WIDGET);
    } else if (gate == MapGate::on) {
        screen_ = Gtk::make_managed<NetworkMapScreen>(container_);
        pack_start(*screen_, Gtk::PACK_EXPAND_WIDGET);
    }
    show_all();
}

}  // namespace quorvane
