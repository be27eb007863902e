#pragma once
// The calibration entry of the rail and the me hub: offered only to a member
// who has rounds, with the number of rounds still waiting for their grades.
#include <gtkmm/box.h>

#include <optional>
#include <vector>

#include "app/views/main/nav/nav_rail_entries.h"
#include "platform/async/lifetime.h"
#include "platform/state/provider_container.h"

namespace quorvane {

// None when the member has no rounds (or the list is still loading),
// otherwise the rounds that need the member's grades.
std::optional<int> calibrationOpenCount(platform::ProviderContainer& container);
// "Calibration", or "Calibration (2)" with rounds waiting.
std::string calibrationRailLabel(int openCount);

class CalibrationRailItem : public Gtk::Box {
public:
    // The container is the one the rail runs under, found once the item is placed.
    explicit CalibrationRailItem(RailItemInputs inputs);
    ~CalibrationRailItem() override;

protected:
    // Shown only with rounds: the rail shows every item it places.
    void on_show() override;

private:
    void attach();
    void render();
    bool hasItem_ = false;
    RailItemInputs inputs_;
    platform::ProviderContainer* container_ = nullptr;
    std::vector<platform::ProviderSubscription> watches_;
    platform::WidgetLifetime lifetime_;
};

// What the rail builds for its Calibration slot.
RailItemFactory calibrationRailItemFactory();

}  // namespace quorvane
