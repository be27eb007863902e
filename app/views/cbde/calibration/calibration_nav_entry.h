#pragma once
// The navigation's calibration entry: the rail's item, with the number of
// rounds still waiting for the member's grades, and the count the me hub
// shows. Both read the member's own rounds; while they load there are none.
#include <gtkmm/box.h>

#include <optional>
#include <string>
#include <vector>

#include "app/views/main/nav/nav_rail_entries.h"
#include "platform/async/lifetime.h"
#include "platform/state/provider_container.h"

namespace quorvane {

// None when the member has no rounds, else how many need the member's action.
std::optional<int> calibrationOpenCount(platform::ProviderContainer& container);

// "Calibration", or "Calibration (2)" while two rounds wait for the member.
std::string calibrationRailLabel(int openCount);

class CalibrationRailItem : public Gtk::Box {
public:
    // The container is the one the rail runs under, found once the item is placed.
    explicit CalibrationRailItem(RailItemInputs inputs);
    ~CalibrationRailItem() override;

private:
    void attach();
    void render();
    RailItemInputs inputs_;
    platform::ProviderContainer* container_ = nullptr;
    std::vector<platform::ProviderSubscription> watches_;
    platform::WidgetLifetime lifetime_;
};

// What the rail builds for its calibration slot.
RailItemFactory calibrationRailItemFactory();

}  // namespace quorvane
