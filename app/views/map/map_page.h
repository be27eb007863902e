#pragma once
// The network map's tab: built once its tab has been selected, then the map
// screen while the switch is on. The screen feeds the controller with the
// camera's viewport, keeps a stack of open cards, carries out their actions
// and remembers the member's choice of map or list on the device.
#include <gtkmm/box.h>
#include <gtkmm/overlay.h>

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/views/map/map_controller.h"
#include "platform/async/lifetime.h"
#include "platform/router/back_dispatcher.h"
#include "platform/state/notifier_provider.h"

namespace platform {
class ProviderContainer;
namespace map {
class MapView;
}
}  // namespace platform

namespace quorvane {

class MapControls;
class MapListView;
class MapCard;
class MapMarker;
struct ApiConfig;

enum class MapViewMode { map, list };
// "map" or "list".
std::string mapViewModeName(MapViewMode mode);
// Exactly "map" or "list"; anything else (also "List") gives none.
std::optional<MapViewMode> mapViewModeFromName(const std::optional<std::string>& name);

enum class MapEmptyReason { newUser, viewport, noLocation };
// "new_user", "viewport", "no_location".
std::string mapEmptyReasonWire(MapEmptyReason reason);

// The member's stored choice, none until one was made. Kept for the life
// of the container; a failed read is no choice, a failed write is ignored.
class MapViewModeNotifier : public platform::Notifier<std::optional<MapViewMode>> {
public:
    static constexpr const char* kKey = "map_view_mode";
    std::optional<MapViewMode> build() override;
    void set(MapViewMode mode);
};
extern const platform::NotifierProvider<MapViewModeNotifier> mapViewModeProvider;

struct MapTileSettings {
    std::string tileTemplate;
    std::string apiBaseUrl;
    // The dev and test flavours: the local backend's tiles over loopback http.
    bool loopbackHttp = false;
};
// The tile template to draw, or none (no tile layer): https with a host
// that is not the public tile project's; in the dev and test flavours also
// the local backend's own "/tiles/{z}/{x}/{y}.png" over loopback http,
// which is also their default.
std::optional<std::string> mapTileUrlFor(const MapTileSettings& settings);
// This build's settings.
MapTileSettings mapTileSettingsOf(const ApiConfig& config);

// Whether assistive technology asks for a list: the accessibility bus's
// "ScreenReaderEnabled"; false when it cannot be read.
bool mapScreenReaderEnabled();

class NetworkMapScreen : public Gtk::Box {
public:
    explicit NetworkMapScreen(platform::ProviderContainer& container);
    ~NetworkMapScreen() override;

    static std::string markerKey(const std::string& featureKey) { return "map-marker-" + featureKey; }
    static std::string chipKey(MapLayer layer) { return "map-chip-" + std::string(mapLayerWire(layer)); }
    static std::string retryKey(MapLayer layer) { return "map-chip-retry-" + std::string(mapLayerWire(layer)); }

    MapViewMode mode() const;
    const std::vector<MapPinRef>& cards() const { return stack_; }
    platform::map::MapView* mapView() const { return map_; }
    MapListView* listView() const { return list_; }
    MapCard* card() const { return card_; }
    MapMarker* marker(const std::string& featureKey) const;
    // The zoom used for cluster taps: the camera's, else the start view's.
    double zoom() const;

    void _moveTo(MapPoint point, double zoom);
    void _onFeature(const MapFeature& feature);
    void _openItem(const std::string& itemKey);
    void _closeCard();
    void _perform(const MapPinDetail& detail, const MapAction& action);
    void _openColleagues();
    void _setMode(MapViewMode mode);

protected:
    bool on_key_press_event(GdkEventKey* event) override;
    void on_map() override;

private:
    void _reportCamera(bool ready);
    void _goToRegion();
    void _empty(MapEmptyReason reason);
    void onState();
    void buildBody();
    void placeMarkers();
    void showOverlay();
    NetworkMapState state() const;
    std::shared_ptr<NetworkMapController> controller() const;

    platform::ProviderContainer& container_;
    // The controls above; under them the map or list with the overlays.
    Gtk::Overlay over_;
    Gtk::Box body_;
    Gtk::Box bottom_;
    MapControls* controls_ = nullptr;
    platform::map::MapView* map_ = nullptr;
    MapListView* list_ = nullptr;
    MapCard* card_ = nullptr;
    bool mapReady_ = false;
    std::optional<MapPoint> centre_;
    std::optional<double> zoom_;
    std::vector<MapPinRef> stack_;
    std::optional<MapLayer> lastLayer_;
    std::optional<std::string> lastKey_;
    std::map<std::string, MapMarker*> markers_;
    std::set<MapEmptyReason> reported_;
    std::optional<std::string> tiles_;
    bool screenReader_ = false;
    bool started_ = false;
    platform::BackDispatcher::Registration back_;
    platform::WidgetLifetime lifetime_;
};

// The tab page: nothing until its tab is first selected, then a spinner,
// the screen or nothing by the switch.
class MapPage : public Gtk::Box {
public:
    MapPage(platform::ProviderContainer& container, int tabIndex);
    ~MapPage() override;
    bool built() const { return built_; }
    NetworkMapScreen* screen() const { return screen_; }

protected:
    void on_map() override;

private:
    void buildWhenSelected();
    void showGate();

    platform::ProviderContainer& container_;
    int tabIndex_;
    bool built_ = false;
    NetworkMapScreen* screen_ = nullptr;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
