#pragma once
// The Map mode of the Career section: a pin per place where a displayed
// position was held, current ones filled, and the card of the pin tapped.
#include <gtkmm/box.h>

#include <optional>
#include <string>
#include <vector>

#include "app/views/profile/widgets/career/career_map_pins.h"
#include "platform/state/provider_types.h"

namespace platform {
class ProviderContainer;
namespace map {
class MapView;
}
}

namespace quorvane {

// The tile URL template the career map draws from.
extern const platform::Provider<std::string> careerMapTileTemplateProvider;

// "2 places have no map location"; empty for none.
std::string careerUnmappedLine(std::size_t count);

class CareerMapView : public Gtk::Box {
public:
    static constexpr int kMapHeight = 260;
    static constexpr int kFitMargin = 36;

    CareerMapView(platform::ProviderContainer& container, std::vector<CareerTimelineEntry> entries,
                  CareerPlaces places, bool canEdit);

    const std::optional<std::string>& selectedPlaceId() const { return selected_; }
    platform::map::MapView* map() const { return map_; }

private:
    void select(std::optional<std::string> placeId);
    void renderBelow();

    CareerMapPins pins_;
    std::optional<std::string> selected_;
    platform::map::MapView* map_ = nullptr;
    Gtk::Box* below_ = nullptr;
    std::vector<std::pair<std::string, Gtk::Widget*>> markers_;
};

}  // namespace quorvane
