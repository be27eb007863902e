#pragma once
// The detail card the network map lays over its bottom for one feature:
// a placeholder while it loads, a failure with "Retry", or the detail with
// its lines, items and actions. It navigates nowhere itself.
#include <gtkmm/box.h>

#include <functional>
#include <optional>
#include <string>

#include "app/views/map/map_controller.h"
#include "app/views/map/models/network_map.h"
#include "platform/async/lifetime.h"
#include "platform/state/async_value.h"

namespace platform {
class ProviderContainer;
}

namespace quorvane {

// The overlays' shape: corner radius 16 and a 1-pixel outline-variant border.
void mapSurfaceShape(Gtk::Widget& widget);
// "under a mile away" below 0.5, else the whole miles and " away".
std::string mapDistanceText(double miles);
// The card's heading and subtitle for a detail.
std::string mapCardHeading(const MapPinDetail& detail);
std::optional<std::string> mapCardSubtitle(const MapPinDetail& detail);
// "Open space", "View job", ...
std::string mapActionLabel(MapActionType type);

class MapCard : public Gtk::Box {
public:
    struct Params {
        MapPinRef ref;
        std::function<void()> onClose;
        std::function<void(const std::string&)> onOpenItem;
        std::function<void(const MapPinDetail&, const MapAction&)> onAction;
        // Other cards lie below this one.
        bool back = false;
    };
    MapCard(platform::ProviderContainer& container, Params params);
    ~MapCard() override;

    // "skeleton", "failed" or "content".
    const std::string& shownState() const { return shown_; }
    const MapPinRef& ref() const { return params_.ref; }

private:
    void show(const platform::AsyncValue<MapPinDetail>& value);
    void showContent(const MapPinDetail& detail);
    Gtk::Widget* closeButton();
    void focusAfterFrame(Gtk::Widget& target);

    platform::ProviderContainer& container_;
    Params params_;
    Gtk::Box body_;
    std::string shown_;
    // What takes the focus: the current state's first element, replaced
    // with the state, so the focus follows from the skeleton to the content.
    Gtk::Widget* focusTarget_ = nullptr;
    bool focusWanted_ = true;
    platform::WidgetLifetime lifetime_;
};

}  // namespace quorvane
